# The metadata reader lives in saverhost's info folder and the container format in
# resource-format/; the fuzzer builds those sources itself (all but the command, which only prints).
file(GLOB resource_fuzzer_sources ${PROJECT_SOURCE_DIR}/host/info/*.cpp
  ${PROJECT_SOURCE_DIR}/resource-format/format/*.cpp)
list(FILTER resource_fuzzer_sources EXCLUDE REGEX "/InfoCommand\\.cpp$")
target_sources(${target} PRIVATE ${resource_fuzzer_sources})
target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/resource-format)
