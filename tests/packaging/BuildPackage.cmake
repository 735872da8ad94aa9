# Makes the packages of the build whose CPack configuration is CONFIG into SCRATCH, as
# `cmake --build build --target package` does into the build folder, and unpacks both into
# SCRATCH/root, as they lie once installed.
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
run(${CPACK} --config ${CONFIG} -B ${SCRATCH})
file(GLOB packages ${SCRATCH}/*.deb)
foreach(package ${packages})
  run(dpkg-deb -x ${package} ${SCRATCH}/root)
endforeach()
