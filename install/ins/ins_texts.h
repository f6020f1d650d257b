// The update installer's string table and its numbered inserts.
#pragma once

#include <string>

// Exit codes of TIV_INS (the dialog's result).
inline constexpr int kInsNothingInstalled = 0;
inline constexpr int kInsInstalled = 1;
inline constexpr int kInsFailed = 2;
inline constexpr int kInsNoEnvironment = 3;

// The text of string `id`; "" for an id the table lacks.
const char* InsString(unsigned id);

// `text` with its insert "%1!s!" or "%1!d!" replaced by `value`.
std::string InsFormat(const char* text, const std::string& value);
