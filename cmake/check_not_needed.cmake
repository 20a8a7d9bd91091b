# cmake -DLIBRARY=<shared library> -DREADELF=<readelf> -DNAMES=<soname>,<soname>... -P
#   check_not_needed.cmake
# Fails when the library's dynamic section names one of NAMES as a library it needs.
execute_process(COMMAND ${READELF} -d ${LIBRARY}
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}: ${errors}")
endif()

# Lines read "<tag> (NEEDED) Shared library: [<soname>]".
string(REPLACE "\n" ";" lines "${listing}")
set(needed "")
foreach(line IN LISTS lines)
  if(line MATCHES "\\(NEEDED\\) +Shared library: \\[(.+)\\]")
    list(APPEND needed "${CMAKE_MATCH_1}")
  endif()
endforeach()
# Every shared library needs at least the C library: none read means the listing was not
# understood, not that the library is clean.
if(NOT needed)
  message(FATAL_ERROR "${LIBRARY}: no NEEDED entries read from:\n${listing}")
endif()
list(JOIN needed " " shown)
message(STATUS "${LIBRARY} needs: ${shown}")

string(REPLACE "," ";" forbidden "${NAMES}")
set(found "")
foreach(name IN LISTS forbidden)
  list(FIND needed "${name}" index)
  if(index GREATER_EQUAL 0)
    list(APPEND found "${name}")
  endif()
endforeach()
if(found)
  list(JOIN found " " found)
  message(FATAL_ERROR "${LIBRARY} needs what it must not: ${found}")
endif()
