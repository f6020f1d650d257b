# The platform layer's services: settings store, named kernel objects and
# shared memory, processes, sockets, libraries and files.
list(APPEND PLATFORM_SOURCES
  kernel/child_reaper.cpp
  kernel/command_line.cpp
  files/fd.cpp
  net/head_gatherer.cpp
  net/html_escape.cpp
  net/http_request.cpp
  kernel/kernel_object.cpp
  kernel/last_error.cpp
  files/mapped_file.cpp
  net/port_record.cpp
  kernel/process.cpp
  kernel/quit_signals.cpp
  shell/registry.cpp
  kernel/shared_library.cpp
  controls/string_table.cpp
  kernel/shared_memory.cpp
  shell/shell_open.cpp
  shell/show_copy.cpp
  files/stdio_file.cpp
  kernel/sync.cpp
  net/tcp.cpp)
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
lumora_fuzz(http_request_fuzz SOURCES fuzz/http_request_fuzz.cpp net/http_request.cpp net/html_escape.cpp
  view/known_list.cpp)
