# Installs the build in BUILD_DIR into SCRATCH/prefix, then configures, builds and installs the
# example add-on in EXAMPLE against it, in SCRATCH/example, as a module author would. FLAGS: the
# sanitizer flags of the build, if any, for the example's compiler and linker.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChecked.cmake)

set(prefix ${SCRATCH}/prefix)
file(REMOVE_RECURSE ${SCRATCH})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${SCRATCH}/example -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_INSTALL_PREFIX=${prefix}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
  -DCMAKE_CXX_FLAGS=${FLAGS} -DCMAKE_MODULE_LINKER_FLAGS=${FLAGS} -DSANITIZE=${SANITIZE})
# Two jobs, as on a small machine.
run(${CMAKE_COMMAND} --build ${SCRATCH}/example -j 2)
run(${CMAKE_COMMAND} --install ${SCRATCH}/example)
