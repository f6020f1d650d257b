# Windows and messages: window records, per-thread queues, timers, endpoints
# of published windows, DDE, hooks, the keyboard and a person's input, the
# context-help mode, quit signals as quit messages, the desktop, the
# clipboard, painting and drawing as geometry (recording device contexts,
# bitmaps, image lists).
lumora_room(windows BELOW files kernel mfc rpc settings)
list(APPEND PLATFORM_SOURCES
  windows/accelerator.cpp
  windows/clipboard.cpp
  windows/context_help.cpp
  windows/cursor.cpp
  windows/dde.cpp
  windows/def_window_proc.cpp
  windows/desktop.cpp
  windows/desktop_state.cpp
  windows/gdi.cpp
  windows/hook.cpp
  windows/keyboard.cpp
  windows/message.cpp
  windows/message_names.cpp
  windows/message_param.cpp
  windows/message_wait.cpp
  windows/paint.cpp
  windows/person.cpp
  windows/quit_signals.cpp
  windows/window.cpp
  windows/window_endpoint.cpp
  windows/window_wire.cpp)
