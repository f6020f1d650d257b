# Component stand-ins: identifiers, HRESULTs, BSTRs, automation objects from
# a process table, and the URL cache.
lumora_room(com BELOW files kernel)
list(APPEND PLATFORM_SOURCES
  com/automation.cpp
  com/com.cpp
  com/url_cache.cpp)
