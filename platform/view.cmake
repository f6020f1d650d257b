# The window view: an HTTP listener on 127.0.0.1 that shows this program's
# windows (dialogs, property sheets, message boxes, the tray and its menu)
# as pages and sends a person's actions back as the controls' messages.
lumora_room(view BELOW controls files kernel mfc net windows)
list(APPEND PLATFORM_SOURCES
  view/control_names.cpp
  view/control_renderers.cpp
  view/held_streams.cpp
  view/known_list.cpp
  view/show_or_hand_over.cpp
  view/view_server.cpp
  view/window_actions.cpp
  view/window_pages.cpp)
list(APPEND PLATFORM_TESTS
  view/tests/view_browser_test.cpp
  view/tests/view_server_test.cpp
  view/tests/window_actions_test.cpp
  view/tests/window_pages_test.cpp)
if(LUMORA_TESTS)
  # The other process of the view's cross-process tests.
  add_executable(view_peer view/tests/view_peer.cpp)
  target_link_libraries(view_peer PRIVATE lumora_platform_obj)
endif()
