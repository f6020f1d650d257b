# The headless models of dialogs and their controls, property sheets,
# menus, message boxes, the tray icon and help; string resources.
lumora_room(controls BELOW kernel windows)
list(APPEND PLATFORM_SOURCES
  controls/animation.cpp
  controls/control_answers.cpp
  controls/dialog.cpp
  controls/edit_control.cpp
  controls/folder_picker.cpp
  controls/help.cpp
  controls/locale_time.cpp
  controls/menu.cpp
  controls/message_box.cpp
  controls/notify_icon.cpp
  controls/property_sheet.cpp
  controls/sound.cpp
  controls/string_table.cpp
  controls/tooltip.cpp
  controls/tree_control.cpp)
