# For coverage feedback the message code itself must carry the fuzzer's instrumentation, which the
# shared platform library does not; the target compiles its own copy, which takes precedence over
# the library's.
if(FUZZ)
  target_sources(${target} PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../../platform/app/BMessage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../platform/app/FlatFormat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../platform/app/FlatReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../../platform/app/FlatWriter.cpp)
endif()
