// The start-up program's texts and its message boxes.
#pragma once

#include <string>

#include "platform/win_types.h"

inline constexpr char kStartupAppName[] = "Lumora Trovix Startup";

// String-table texts 1 to 4.
const char* StartupString(unsigned id);
std::string InitialiseErrorText(int code);
std::string LockedText(const std::string& file);
std::string NotInstalledText(const std::string& file);

// A message box captioned with the program's name; its answer.
INT StartupMessage(const std::string& text, UINT type);
