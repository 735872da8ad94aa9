# Makes the packages of the build whose CPack configuration is CONFIG into SCRATCH, as
# `cmake --build build --target package` does into the build folder, and unpacks both into
# SCRATCH/root, as they lie once installed.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChecked.cmake)

file(REMOVE_RECURSE ${SCRATCH})
run(${CPACK} --config ${CONFIG} -B ${SCRATCH})
file(GLOB packages ${SCRATCH}/*.deb)
foreach(package ${packages})
  run(dpkg-deb -x ${package} ${SCRATCH}/root)
endforeach()
