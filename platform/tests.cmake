# The platform layer's tests: one program over the layer's objects, the
# programs its cross-process tests start, the plug-in they load, and the
# programs of the kit installation and the push engine.
list(APPEND PLATFORM_TESTS
  tests/CArchive_test.cpp
  tests/CTime_test.cpp
  tests/animation_test.cpp
  tests/clipboard_test.cpp
  tests/clock_test.cpp
  tests/coding_test.cpp
  tests/com_test.cpp
  tests/command_line_test.cpp
  tests/controls_test.cpp
  tests/cp1252_test.cpp
  tests/crash_mark_test.cpp
  tests/dde_test.cpp
  tests/desktop_entries_test.cpp
  tests/desktop_test.cpp
  tests/dialog_test.cpp
  tests/edit_control_test.cpp
  tests/dir_walk_test.cpp
  tests/fd_test.cpp
  tests/fs_test.cpp
  tests/head_gatherer_test.cpp
  tests/help_test.cpp
  tests/hook_test.cpp
  tests/http_request_test.cpp
  tests/kit_test.cpp
  tests/made_folders_test.cpp
  tests/mapped_file_test.cpp
  tests/shared_file_view_test.cpp
  tests/menu_test.cpp
  tests/message_box_test.cpp
  tests/message_test.cpp
  tests/message_wait_test.cpp
  tests/own_addresses_test.cpp
  tests/paths_test.cpp
  tests/port_record_test.cpp
  tests/process_test.cpp
  tests/plain_names_test.cpp
  tests/profile_ini_test.cpp
  tests/property_sheet_test.cpp
  tests/registry_test.cpp
  tests/rpc_marshal_test.cpp
  tests/rpc_runtime_test.cpp
  tests/shared_library_test.cpp
  tests/shared_memory_test.cpp
  tests/shell_open_test.cpp
  tests/show_copy_test.cpp
  tests/signing_key_test.cpp
  tests/sound_test.cpp
  tests/stdio_file_test.cpp
  tests/string_ids_test.cpp
  tests/sync_test.cpp
  tests/system_image_list_test.cpp
  tests/tcp_test.cpp
  tests/text_case_test.cpp
  tests/time_zone_test.cpp
  tests/tooltip_test.cpp
  tests/tree_control_test.cpp
  tests/tree_remove_test.cpp
  tests/unique_handle_test.cpp
  tests/unix_socket_test.cpp
  tests/user_name_test.cpp
  tests/window_endpoint_test.cpp
  tests/window_look_test.cpp
  tests/window_test.cpp
  tests/window_wire_test.cpp)

lumora_test(platform_tests
  SOURCES ${PLATFORM_TESTS}
  LINKS lumora_platform_obj)

if(LUMORA_TESTS)
  # A small program that the tests start as a child process, a plug-in that
  # they load, and the second process of the cross-process window tests.
  add_executable(lumora_helper tests/test_helper.cpp)
  target_link_libraries(lumora_helper PRIVATE lumora_platform)
  add_library(lumora_test_plugin MODULE tests/test_plugin.cpp)
  set_target_properties(lumora_test_plugin PROPERTIES PREFIX "")
  add_executable(window_peer tests/window_peer.cpp)
  target_link_libraries(window_peer PRIVATE lumora_platform_obj)
  # Built with the tests that start and load them (view_peer: view.cmake).
  add_dependencies(platform_tests lumora_helper lumora_test_plugin window_peer view_peer)
endif()

lumora_test(push_engine_tests SOURCES tests/push_engine_test.cpp LINKS lumora_tide_obj)
lumora_test(kit_install_tests SOURCES tests/kit_install_test.cpp LINKS lumora_platform)
if(TARGET kit_install_tests)
  # Installs a kit and kills itself with SIGKILL at a given step.
  add_executable(kit_install_child tests/kit_install_child.cpp)
  target_link_libraries(kit_install_child PRIVATE lumora_platform)
  add_dependencies(kit_install_tests kit_install_child)
endif()
