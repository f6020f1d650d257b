# Windows and messages: window records, per-thread queues, timers, the
# process's clock, endpoints of published windows, and the headless models
# of dialogs, property sheets, menus and message boxes.
list(APPEND PLATFORM_SOURCES windows/dde.cpp
  kernel/clock.cpp
  windows/message.cpp
  windows/message_wait.cpp
  windows/message_names.cpp
  windows/message_param.cpp
  windows/window.cpp
  windows/window_endpoint.cpp
  windows/window_wire.cpp
  controls/dialog.cpp
  controls/edit_control.cpp
  controls/message_box.cpp
  controls/property_sheet.cpp
  controls/menu.cpp
  controls/notify_icon.cpp
  windows/person.cpp
  controls/help.cpp
  windows/keyboard.cpp
  controls/animation.cpp
  controls/sound.cpp
  controls/folder_picker.cpp
  windows/hook.cpp
  controls/tree_control.cpp
  controls/locale_time.cpp
  controls/tooltip.cpp
  windows/accelerator.cpp
  windows/paint.cpp
  controls/context_help.cpp
  windows/cursor.cpp)
list(APPEND PLATFORM_TESTS
  tests/clock_test.cpp
  tests/message_test.cpp
  tests/message_wait_test.cpp
  tests/window_test.cpp
  tests/tree_control_test.cpp
  tests/window_wire_test.cpp
  tests/dialog_test.cpp
  tests/message_box_test.cpp
  tests/property_sheet_test.cpp
  tests/menu_test.cpp
  tests/sound_test.cpp
  tests/animation_test.cpp
  tests/help_test.cpp
  tests/controls_test.cpp
  tests/string_ids_test.cpp
  tests/hook_test.cpp
  tests/tooltip_test.cpp
  tests/window_look_test.cpp)
list(APPEND PLATFORM_TESTS tests/window_endpoint_test.cpp tests/dde_test.cpp)
if(LUMORA_TESTS)
  # The second process of the cross-process tests.
  add_executable(window_peer tests/window_peer.cpp)
  target_link_libraries(window_peer PRIVATE lumora_platform_obj)
endif()

# libFuzzer target over the window endpoint frames; needs clang.
lumora_fuzz(window_wire_fuzz SOURCES fuzz/window_wire_fuzz.cpp windows/window_wire.cpp coding.cpp)
# The user's clipboard and the rich-edit paste that reads it.
list(APPEND PLATFORM_SOURCES windows/clipboard.cpp)
list(APPEND PLATFORM_TESTS tests/clipboard_test.cpp)
