# saverhost_module_library(<target> <sources...>)
# The MODULE library <target>.so that saverhost loads with dlopen: every symbol hidden except the
# six entry points (and what the module marks visible itself), and no symbol left undefined. Used
# by the package's saverhost_add_module() and by saverhost's own build for its add-ons, which add
# the framework, the run paths and the install rule.
function(saverhost_module_library target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # A symbol the module forgot (instantiate_module, say) fails the link, not the dlopen. Clang
  # leaves a sanitizer's run-time out of shared objects, to be found in the program that loads
  # them, so there its symbols are undefined here by design.
  if("${SANITIZE}" STREQUAL "" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
  endif()
endfunction()
