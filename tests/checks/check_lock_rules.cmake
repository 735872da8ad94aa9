# With CLANG (clang++), PLATFORM (the platform's source folder) and INCLUDES (;-separated): clang's
# thread-safety analysis refuses a field touched without its lock and accepts it under the lock, and
# every platform source that uses the analysed Mutex passes the analysis.
set(flags -std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety -I${PLATFORM})
foreach(dir ${INCLUDES})
  list(APPEND flags -isystem ${dir})
endforeach()

execute_process(COMMAND ${CLANG} ${flags} -DHOLD_THE_LOCK ${FIXTURE}
  RESULT_VARIABLE held ERROR_VARIABLE held_errors)
if(NOT held EQUAL 0)
  message(FATAL_ERROR "the fixture does not compile with its lock held:\n${held_errors}")
endif()
execute_process(COMMAND ${CLANG} ${flags} ${FIXTURE}
  RESULT_VARIABLE unheld ERROR_VARIABLE unheld_errors)
if(unheld EQUAL 0 OR NOT unheld_errors MATCHES "requires holding mutex")
  message(FATAL_ERROR "a field touched without its lock was not refused:\n${unheld_errors}")
endif()

file(GLOB_RECURSE sources ${PLATFORM}/*.cpp)
set(failures "")
foreach(source ${sources})
  file(STRINGS ${source} uses REGEX "#include \"kernel/(Mutex|MutexLocker)\\.h\"")
  if(uses)
    execute_process(COMMAND ${CLANG} ${flags} ${source} RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      string(APPEND failures "\n${errors}")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "the platform breaks its lock rules:${failures}")
endif()
