// The running server's control window as other threads and programs find
// it: its titles and the messages it answers.
#pragma once

// Its title while the server runs and otherwise.
inline constexpr char kRunningDispatcherTitle[] = "Running Dispatcher Update Window";
inline constexpr char kStoppedDispatcherTitle[] = "Dispatcher Update Window";

// Messages of the running server's control window.
inline constexpr unsigned WM_DISPATCHER_SET_LANGUAGE = 2025;
inline constexpr unsigned WM_DISPATCHER_SAVE_TREE = 2026;
// Opens the help file's contents on the window's thread.
inline constexpr unsigned WM_DISPATCHER_OPEN_HELP = 2027;
