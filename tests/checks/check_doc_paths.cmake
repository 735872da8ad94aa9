# Checks that every file a document names in backticks as a path (`host/display/Frame.h`,
# `platform/storage/OutputFile.*`) is in the tree, so that a walk through the code stays true as
# files move. SOURCE is the tree, DOC the document.
file(READ ${DOC} text)
string(REGEX MATCHALL "`[a-z-]+/[A-Za-z0-9_./*-]+`" named "${text}")
set(missing "")
foreach(token ${named})
  string(REGEX REPLACE "^`(.*)`$" "\\1" path "${token}")
  file(GLOB found ${SOURCE}/${path})
  if(NOT found)
    string(APPEND missing "\n  ${path}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${DOC} names files that are not there:${missing}")
endif()
