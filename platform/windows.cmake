# Windows and messages: window records, per-thread queues, timers, the
# process's clock, endpoints of published windows, and the headless models
# of dialogs, property sheets, menus and message boxes.
list(APPEND PLATFORM_SOURCES dde.cpp
  clock.cpp
  message.cpp
  message_wait.cpp
  message_names.cpp
  message_param.cpp
  window.cpp
  window_endpoint.cpp
  window_wire.cpp
  dialog.cpp
  edit_control.cpp
  message_box.cpp
  property_sheet.cpp
  menu.cpp
  notify_icon.cpp
  person.cpp
  help.cpp
  keyboard.cpp
  animation.cpp
  sound.cpp
  folder_picker.cpp
  hook.cpp
  tree_control.cpp
  locale_time.cpp
  tooltip.cpp
  accelerator.cpp
  paint.cpp
  context_help.cpp
  cursor.cpp)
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
lumora_fuzz(window_wire_fuzz SOURCES fuzz/window_wire_fuzz.cpp window_wire.cpp coding.cpp)
# The user's clipboard and the rich-edit paste that reads it.
list(APPEND PLATFORM_SOURCES clipboard.cpp)
list(APPEND PLATFORM_TESTS tests/clipboard_test.cpp)
