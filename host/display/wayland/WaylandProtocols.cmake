# wayland-scanner's client code for Wayland protocols: saverhost_wayland_protocols(TARGET SIDE XML...)
# makes a static library TARGET with the glue code of each protocol file and its header
# (<name>-client-protocol.h, or -server-protocol.h with SIDE server) on its include path.
# WAYLAND_PROTOCOLS_DIR is Debian's wayland-protocols folder, for the standard protocol files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET GLOBAL wayland-client)
pkg_check_modules(WAYLAND_CURSOR IMPORTED_TARGET GLOBAL wayland-cursor)
pkg_check_modules(WAYLAND_SERVER IMPORTED_TARGET GLOBAL wayland-server)
pkg_check_modules(WAYLAND_PROTOCOLS wayland-protocols)
pkg_get_variable(wayland_protocols_dir wayland-protocols pkgdatadir)
# For the tests' protocols too, which are configured in folders of their own.
set(WAYLAND_PROTOCOLS_DIR ${wayland_protocols_dir} CACHE INTERNAL "Debian's wayland-protocols")
pkg_get_variable(WAYLAND_SCANNER_FROM_PC wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS ${WAYLAND_SCANNER_FROM_PC})

set(SAVERHOST_WAYLAND_FOUND OFF)
if(WAYLAND_CLIENT_FOUND AND WAYLAND_CURSOR_FOUND AND WAYLAND_PROTOCOLS_FOUND AND WAYLAND_SCANNER)
  set(SAVERHOST_WAYLAND_FOUND ON)
endif()

function(saverhost_wayland_protocols target side)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(MAKE_DIRECTORY ${out})
  set(sources "")
  foreach(xml ${ARGN})
    get_filename_component(name ${xml} NAME_WE)
    set(header ${out}/${name}-${side}-protocol.h)
    set(code ${out}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header} ${code}
      COMMAND ${WAYLAND_SCANNER} ${side}-header ${xml} ${header}
      COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
      DEPENDS ${xml}
      COMMENT "wayland-scanner ${name}" VERBATIM)
    list(APPEND sources ${header} ${code})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC ${out})
  if(side STREQUAL "server")
    target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_SERVER)
  else()
    target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
  endif()
endfunction()
