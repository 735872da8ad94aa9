# install_man_page(<source>.<section>.in COMPONENT <component>)
# Configures the page (the @NAME@ words: the version, the install folders), compresses it as man
# reads it and Debian wants it, and installs it into man<section>.
function(install_man_page source)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPONENT" "")
  get_filename_component(page ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" page "${page}")
  string(REGEX REPLACE ".*\\." "" section "${page}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
  configure_file(${source} ${file} @ONLY)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  add_custom_target(man_page_${page} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
    COMPONENT ${arg_COMPONENT})
endfunction()
