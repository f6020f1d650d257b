# Component stand-ins of the platform layer: identifiers, HRESULTs, BSTRs,
# automation objects from a process table, the URL cache and AfxParseURL.
list(APPEND PLATFORM_SOURCES
  com/com.cpp
  com/automation.cpp
  com/url_cache.cpp
  mfc/AfxParseURL.cpp)
list(APPEND PLATFORM_TESTS
  tests/com_test.cpp)
