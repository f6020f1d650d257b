// CQueryHistory: the bar's simple queries, most recent first, at most
// kMaxEntries, no two equal (exact comparison), kept across restarts in the
// registry value SimpleHistory (REG_BINARY) of the bar key under
// HKEY_LOCAL_MACHINE, and mirrored in the query combo box (control 1013)
// once one is attached.
//
// SimpleHistory holds the class library's archive form of a string list
// (platform/mfc/CArchive.h), little-endian:
//   count      WORD n when n < 0xFFFF, else WORD 0xFFFF, DWORD n
//   n strings  most recent first, each a length then the bytes, no NUL:
//                n < 0xFF:    BYTE n
//                n < 0xFFFE:  BYTE 0xFF, WORD n
//                otherwise:   BYTE 0xFF, WORD 0xFFFF, DWORD n
// The value is outside input: one larger than kMaxValueBytes, of another
// type, or cut short leaves the history empty; a decoded list
// keeps its first kMaxEntries distinct entries.
//
// User-interface thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class CQueryHistory {
 public:
  static constexpr size_t kMaxEntries = 32;
  static constexpr DWORD kMaxValueBytes = 64 * 1024;
  // The drop-down list is made as wide as the longest entry, capped, plus
  // room for the scroll bar.
  static constexpr LONG kMaxTextWidth = 750;
  static constexpr LONG kDropExtra = 30;
  static constexpr char kBarKey[] =
      "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";
  static constexpr char kValueName[] = "SimpleHistory";

  // Reads SimpleHistory; any failure leaves the history empty.
  void Load();
  // Writes the whole history as SimpleHistory, creating the key; failures
  // are silent (the history is only a convenience).
  void Save() const;

  // The combo box that mirrors the history: it gets the entries, most
  // recent at the top, and its drop-down is widened for the longest.
  void Attach(HWND combo);

  // Adds a simple query: empty is refused (false); an equal entry moves to
  // the top instead of being added twice; past kMaxEntries the oldest
  // leaves. The combo shows the query as its selected first item.
  bool Add(const CString& query);
  bool Contains(const CString& query) const;

  const std::deque<CString>& entries() const { return entries_; }
  // The combo's drop-down width: the combo's own until an entry needs more
  // (0 before a combo is attached).
  LONG dropped_width() const { return dropped_width_; }

  static std::string Encode(const std::deque<CString>& entries);
  // nullopt when the bytes are too many or end inside the list.
  static std::optional<std::deque<CString>> Decode(std::string_view bytes);

 private:
  void FillCombo();
  void WidenFor(const CString& text);

  std::deque<CString> entries_;
  HWND combo_ = 0;
  LONG dropped_width_ = 0;
};
