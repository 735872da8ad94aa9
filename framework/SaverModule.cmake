# saverhost_module_library(<target> <sources...>)
# The MODULE library <target>.so that saverhost loads with dlopen: every symbol hidden except the
# six entry points (and what the module marks visible itself). Shared by this tree's
# add_blanket_module() and the installed package's saverhost_add_module(), which add the framework,
# the run paths and the install rule.
function(saverhost_module_library target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if("${SANITIZE}" STREQUAL "")
    # A symbol the module forgot (instantiate_module, say) fails the link, not the dlopen.
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
  endif()
endfunction()
