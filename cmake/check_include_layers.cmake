# cmake -DSOURCE_DIR=<repository> [-DEXTRA=<file> -DEXTRA_AS=<path>] -P check_include_layers.cmake
# Reads every #include of app/, core/, host/ and engine/ and fails on one that points from a unit
# to a unit its row below does not name. A unit is a folder: app/<name>, app/ui/<name>, core/<name>,
# or the top of app/, host/ and engine/. Tests and their support files may include anything.
# EXTRA names one more file to check as if it stood at EXTRA_AS (the check's own test uses it).
cmake_minimum_required(VERSION 3.25)

# "<unit>: <unit> <unit> ..." — what each unit may include besides itself.
set(allowed
  "engine:"
  "host: engine"
  "core/wire:"
  "core/base: core/wire"
  "core/crypto: core/base core/wire"
  "core/store: core/base core/crypto core/wire"
  "core/archive: core/base core/crypto core/wire"
  "core/mls: core/base core/crypto core/wire"
  "core/api: core/archive core/base core/crypto core/mls core/store core/wire"
  "core/include:"
  "core:"
  # The application, lowest first; the shell and the entry point sit on top of everything.
  "app/core:"
  "app/network: app/core"
  "app/bridge: app/core"
  "app/server: app/core app/bridge"
  "app/crypto: app/core app/bridge app/server"
  "app/model: app/core app/bridge"
  "app/chats: app/core app/bridge app/server app/crypto app/model"
  "app/messaging: app/core app/bridge app/server app/crypto app/model app/chats"
  "app/platform: engine app/core app/server app/chats"
  "app/session: app/core app/bridge app/server app/crypto app/model app/chats app/messaging app/platform"
  "app/ui/style: app/core"
  "app/ui/widgets: app/core app/ui/style"
  "app/ui/entry: app/core app/server app/ui/style app/ui/widgets"
  "app/ui/people: app/core app/server app/crypto app/chats app/ui/style app/ui/widgets"
  "app/ui/groups: app/core app/bridge app/server app/crypto app/model app/chats app/messaging app/ui/style app/ui/widgets"
  "app/ui/islands: app/core app/chats app/ui/style app/ui/widgets"
  "app/ui/topics: app/core app/model app/chats app/ui/style app/ui/widgets"
  "app/ui/chat: app/core app/server app/crypto app/model app/chats app/messaging app/ui/style app/ui/widgets app/ui/topics"
  "app/ui/home: app/core app/bridge app/server app/crypto app/model app/chats app/messaging app/platform app/session app/ui/style app/ui/widgets app/ui/people app/ui/groups app/ui/islands app/ui/chat"
  "app/shell: engine app/core app/bridge app/server app/crypto app/model app/chats app/messaging app/platform app/session app/ui/style app/ui/widgets app/ui/entry app/ui/home"
  "app: engine app/core app/bridge app/server app/messaging app/platform app/ui/widgets app/ui/entry app/ui/home app/shell")

set(rules "")
foreach(row IN LISTS allowed)
  string(REGEX MATCH "^([^:]+):(.*)$" _ "${row}")
  string(REPLACE "/" "_" key "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" targets)
  string(REPLACE " " ";" targets "${targets}")
  set(may_${key} ${targets})
  list(APPEND rules ${CMAKE_MATCH_1})
endforeach()

# The unit of a path inside the repository.
function(unit_of path out)
  if(path MATCHES "^app/ui/([^/]+)/")
    set(${out} "app/ui/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^(app|core)/([^/]+)/")
    set(${out} "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}" PARENT_SCOPE)
  elseif(path MATCHES "^(app|core|host|engine)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

file(GLOB core_folders RELATIVE ${SOURCE_DIR}/core LIST_DIRECTORIES true ${SOURCE_DIR}/core/*)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/core/*.h ${SOURCE_DIR}/core/*.cpp
  ${SOURCE_DIR}/host/*.h ${SOURCE_DIR}/host/*.cpp ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
if(EXTRA)
  list(APPEND files ${EXTRA_AS})
endif()

set(problems "")
set(checked 0)
foreach(file IN LISTS files)
  if(file MATCHES "(_test\\.cpp|_test_support\\.(h|cpp))$" OR file MATCHES "/testing/"
     OR file MATCHES "/node_modules/")
    continue()
  endif()
  unit_of("${file}" from)
  if(NOT from IN_LIST rules)
    string(APPEND problems "\n${file}: its folder ${from} has no row in the table")
    continue()
  endif()
  string(REPLACE "/" "_" key "${from}")
  set(path ${SOURCE_DIR}/${file})
  if(EXTRA AND file STREQUAL EXTRA_AS)
    set(path ${EXTRA})
  endif()
  file(STRINGS ${path} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "^#include \"([^\"]+)\"" _ "${line}")
    set(included "${CMAKE_MATCH_1}")
    set(to "")
    if(included MATCHES "^(app|host|engine)/")
      unit_of("${included}" to)
    elseif(from MATCHES "^core" AND included MATCHES "^([^/]+)/")
      if(CMAKE_MATCH_1 IN_LIST core_folders)
        set(to "core/${CMAKE_MATCH_1}")
      endif()
    endif()
    if(to STREQUAL "" OR to STREQUAL from OR to IN_LIST may_${key})
      continue()
    endif()
    string(APPEND problems "\n${file}: ${from} may not include ${included} (${to})")
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()
message(STATUS "include layers: ${checked} files checked")
if(problems)
  message(FATAL_ERROR "includes against the layers:${problems}")
endif()
