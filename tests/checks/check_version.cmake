# Checks that `saverhost --version`, the add-on's version resource as `saverhost info` prints it,
# and the credit line compiled into the add-on all read VERSION.
function(expect_contains what text expected)
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: expected\n  ${expected}\nin\n${text}")
  endif()
endfunction()

execute_process(COMMAND ${SAVERHOST} --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "saverhost ${VERSION}\n")
  message(FATAL_ERROR "saverhost --version (status ${status}): ${out}")
endif()

execute_process(COMMAND ${SAVERHOST} info ${ADDON} OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "saverhost info ${ADDON}: status ${status}")
endif()
expect_contains("the version resource" "${out}"
  "version ${VERSION}, variety 0, internal 0, short \"OrrenKorve ${VERSION}\", long \"OrrenKorve ${VERSION}, a Julia-set screen saver by Vera Quist, 2026\"")

# The credit line by its own bounds: from its first word to its NUL. The run of printable bytes
# that file(STRINGS) finds may begin earlier, with whatever the compiler put just before it.
file(STRINGS ${ADDON} credit_runs REGEX "OrrenKorve version ")
set(credit_lines "")
foreach(run IN LISTS credit_runs)
  string(FIND "${run}" "OrrenKorve version " at)
  string(SUBSTRING "${run}" ${at} -1 line)
  list(APPEND credit_lines "${line}")
endforeach()
list(FIND credit_lines "OrrenKorve version ${VERSION}, by Vera Quist" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the credit line in ${ADDON}: found ${credit_lines}")
endif()
