// CRunDlg: the launcher's one dialog (102). It does its work from a message
// it posts to itself when it opens, then closes: open an object through its
// agent, or carry out a request file (applib/request_file_codec.h).
//
// A request file is carried out only when it is a file of the product's
// own "other" folder (ATempFileNamer::DefaultFolder), where the dispatcher
// writes them; any other, or a link placed there, is dropped unread.
//
// A request for the bar (type 0 or 1) is honoured only when its text links
// to the local server ("http://127.0.0.1:PORT/?" or
// "http://localhost:PORT/?"): a file from anywhere must not choose what the
// shell opens. Such a text goes to the bar window ("Lumora Trovix") through
// the value TIVRunRequest and WM_APP+22, under the mutex
// "Trovix_Run_Exe_Mutex" that makes the write, the message and the bar's
// read one step; without a bar window the shell (xdg-open) opens it.
#pragma once

#include <string>

#include "common/CAgent.h"
#include "platform/controls/dialog.h"
#include "platform/controls/string_table.h"
#include "platform/mfc/CString.h"

inline constexpr UINT kRunWork = 0x8009;  // WM_APP+9
inline constexpr UINT kRunStop = 0x8008;  // WM_APP+8
inline constexpr WPARAM kRunWorkParam = 0xC0009;
inline constexpr WPARAM kRunStopParam = 0xC0008;
inline constexpr UINT kBarRunRequest = 0x8016;  // WM_APP+22
inline constexpr UINT kRunStatusControl = 1000;
inline constexpr char kBarWindowTitle[] = "Lumora Trovix";
inline constexpr char kRunMutexName[] = "Trovix_Run_Exe_Mutex";
inline constexpr char kZentabarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";

// The launcher's string table; RunLauncher attaches the language library
// "TIV_RUN<code>.so" (language_library.h) while it runs.
lumora::StringTable& RunStrings();
// The launcher's texts by string id (2 to 6), the language library's first.
CString RunString(unsigned id);

// Whether `text` is a link to the local server.
bool LinksToLocalServer(const CString& text);

class CRunDlg : public lumora::DialogModel {
 public:
  explicit CRunDlg(std::string argument);

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Work();
  void DoRequestFile();
  void OpenObject(const CString& object_string);
  void SendToBar(HWND bar, uint32_t type, const CString& text);

  std::string argument_;
  // The agent loader; the launcher runs one dialog, so it lives as long as
  // the process's work.
  CAgent agents_;
};
