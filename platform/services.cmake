# The platform layer's services: settings store, named kernel objects and
# shared memory, processes, sockets, libraries and files.
list(APPEND PLATFORM_SOURCES
  child_reaper.cpp
  command_line.cpp
  fd.cpp
  head_gatherer.cpp
  html_escape.cpp
  http_request.cpp
  kernel_object.cpp
  last_error.cpp
  mapped_file.cpp
  port_record.cpp
  process.cpp
  quit_signals.cpp
  registry.cpp
  shared_library.cpp
  string_table.cpp
  shared_memory.cpp
  shell_open.cpp
  show_copy.cpp
  stdio_file.cpp
  sync.cpp
  tcp.cpp)
list(APPEND PLATFORM_TESTS
  tests/command_line_test.cpp
  tests/fd_test.cpp
  tests/head_gatherer_test.cpp
  tests/http_request_test.cpp
  tests/mapped_file_test.cpp
  tests/port_record_test.cpp
  tests/process_test.cpp
  tests/registry_test.cpp
  tests/shared_library_test.cpp
  tests/shared_memory_test.cpp
  tests/shell_open_test.cpp
  tests/stdio_file_test.cpp
  tests/sync_test.cpp
  tests/tcp_test.cpp)

# A small program that the platform tests start as a child process, and a
# plug-in that they load.
if(LUMORA_TESTS)
  add_executable(lumora_helper ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_helper.cpp)
  target_link_libraries(lumora_helper PRIVATE lumora_platform)
  add_library(lumora_test_plugin MODULE ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_plugin.cpp)
  set_target_properties(lumora_test_plugin PROPERTIES PREFIX "")
endif()
# The local servers' requests, as any local program may send them.
lumora_fuzz(http_request_fuzz SOURCES fuzz/http_request_fuzz.cpp http_request.cpp html_escape.cpp
  view/known_list.cpp)
