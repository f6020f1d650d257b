// Showing found objects (see show_object.h).
#include "agents/mapi/agent/show_object.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "agents/mapi/agent/CFindObjectHandle.h"
#include "agents/mapi/agent/agent_log.h"
#include "platform/dir_walk.h"
#include "platform/fd.h"
#include "platform/message.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "platform/tempfile.h"

namespace mapi_agent {

namespace {

constexpr char kFormText[] =  // string 1030
    "Unable to load the required form to display this Exchange object. It may still be possible "
    "to QuickView the message contents.";
constexpr char kCreateText[] = "Unable to create the file %s";  // string 1031
constexpr char kRunCaption[] = "Run Message Attachment";        // string 1032
constexpr char kDisplayCaption[] = "Display Message";           // string 1033
constexpr char kOpenFailText[] =
    "Unable to run the application associated with this message attachment";
constexpr char kOpenCaption[] = "Open Attachment";
constexpr ULONG kPiece = 256;
// Of an attachment, this much is looked at to tell a program.
constexpr size_t kHeadBytes = 64;

// A new private folder for one showing; "" when it cannot be made.
std::string NewShowFolder() {
  const std::string base = MailViewFolder();
  if (base.empty() || !lumora::MakeDirs(base) || !lumora::IsPrivateToUser(base))
    return std::string();
  return lumora::MakeTempDir(base, "show-");
}

// A new file `name` (mode 0600) inside the new, empty folder `folder`.
std::optional<lumora::TempFile> NewFileIn(const std::string& folder, const std::string& name) {
  auto temp = lumora::MakeTempFile(folder, ".part-");
  if (!temp) return std::nullopt;
  std::error_code ec;
  const std::string path = folder + "/" + name;
  // The folder is ours and was empty: nothing of that name is there to
  // be replaced.
  if (std::filesystem::exists(path, ec) || ec) return std::nullopt;
  std::filesystem::rename(temp->path, path, ec);
  if (ec) {
    lumora::RemoveOwnFile(temp->path);
    return std::nullopt;
  }
  temp->path = path;
  return temp;
}

HRESULT DisplayMessage(IMessage* message) {
  std::string bytes;
  HRESULT hr = HrGetMessageRfc822(message, &bytes);
  std::string folder;
  std::optional<lumora::TempFile> file;
  if (SUCCEEDED(hr) && !(folder = NewShowFolder()).empty() &&
      (file = NewFileIn(folder, "message.eml")) &&
      lumora::WriteFull(file->fd.get(), bytes.data(), bytes.size()) ==
          static_cast<ssize_t>(bytes.size())) {
    file->fd.reset();
    if (lumora::ShellOpen(file->path)) return S_OK;
    hr = E_FAIL;
  } else if (SUCCEEDED(hr)) {
    hr = E_FAIL;
  }
  MA_LOG("DisplayMessage failed: 0x%x", hr);
  MessageBox(0, kFormText, kDisplayCaption, MB_OK | MB_ICONEXCLAMATION);
  return hr;
}

std::optional<std::string> OneText(IMAPIProp* object, ULONG tag) {
  SPropValue* value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return std::nullopt;
  std::optional<std::string> out;
  if (value->Value.lpszA != nullptr) out = value->Value.lpszA;
  MAPIFreeBuffer(value);
  return out;
}

void Box(const char* format, const std::string& path, const char* caption, UINT type) {
  std::string text(format);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  MessageBox(0, text.c_str(), caption, type);
}

// Writes the attachment's data through the progress dialog and opens it.
HRESULT RunByValue(IAttach* attach) {
  MapiRef<IStream> data;
  HRESULT hr = attach->OpenProperty(PR_ATTACH_DATA_BIN, &IID_IStream, 0, 0, data.put_unknown());
  if (FAILED(hr)) {
    MA_LOG("IAttach::OpenProperty(PR_ATTACH_DATA_BIN) returned 0x%x", hr);
    return hr;
  }
  auto name = OneText(attach, PR_ATTACH_LONG_FILENAME);
  if (!name) name = OneText(attach, PR_ATTACH_FILENAME);
  if (!name) {
    MA_LOG("Unable to get the filename of the attachment");
    return S_OK;
  }
  const std::string safe = SafeAttachmentName(*name);
  const std::string folder = NewShowFolder();
  auto file = folder.empty() ? std::nullopt : NewFileIn(folder, safe);
  if (!file) {
    Box(kCreateText, folder.empty() ? safe : folder + "/" + safe, kRunCaption,
        MB_OK | MB_ICONEXCLAMATION);
    return S_OK;
  }
  STATSTG stat{};
  const uint32_t total = SUCCEEDED(data->Stat(&stat, STATFLAG_NONAME))
                             ? static_cast<uint32_t>(std::min<uint64_t>(stat.cbSize, UINT32_MAX))
                             : 0;
  Cdlfile progress(total);
  progress.Create();
  std::string head;
  bool failed = false;
  for (;;) {
    char piece[kPiece];
    ULONG read = 0;
    if (FAILED(data->Read(piece, kPiece, &read))) break;
    if (read > 0 && lumora::WriteFull(file->fd.get(), piece, read) != static_cast<ssize_t>(read)) {
      failed = true;
      break;
    }
    if (head.size() < kHeadBytes)
      head.append(piece, std::min<size_t>(read, kHeadBytes - head.size()));
    progress.Advance(read);
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (read < kPiece || progress.cancelled()) break;
  }
  const bool cancelled = progress.cancelled();
  file->fd.reset();
  if (failed) {
    Box(kCreateText, file->path, kRunCaption, MB_OK | MB_ICONEXCLAMATION);
    return S_OK;
  }
  if (cancelled) return S_OK;
  if (IsRunnable(safe, head)) {
    Box("The attachment is a program, script or launcher and was not opened. It was saved as %s",
        file->path, kOpenCaption, MB_OK | MB_ICONEXCLAMATION);
    return S_OK;
  }
  if (!lumora::ShellOpen(file->path)) MessageBox(0, kOpenFailText, kOpenCaption, MB_OK);
  return S_OK;
}

HRESULT RunAttachment(CFindObjectHandle* worker, IMAPISession* session,
                      const ObjectIdentity& identity) {
  MapiRef<IMessage> message;
  HRESULT hr = worker->GetMessageInterface(session, identity.entryId, message.put());
  if (hr != S_OK) return hr;
  if (FAILED(hr = DisplayMessage(message.get()))) return hr;
  MapiRef<IAttach> attach;
  hr = worker->GetAttachmentInterface(session, identity.entryId, identity.extra, attach.put());
  if (FAILED(hr)) {
    MA_LOG("FindObjectHandle::GetAttachmentInterface returned 0x%x", hr);
    return hr;
  }
  SPropValue* method = nullptr;
  if (FAILED(hr = HrGetOneProp(attach.get(), PR_ATTACH_METHOD, &method))) {
    MA_LOG("HrGetOneProp(PR_ATTACH_METHOD) returned %x", hr);
    return hr;
  }
  const LONG m = method->Value.l;
  MAPIFreeBuffer(method);
  if (m == ATTACH_EMBEDDED_MSG) {
    MapiRef<IMessage> embedded;
    hr = attach->OpenProperty(PR_ATTACH_DATA_OBJ, &IID_IMessage, 0, 0, embedded.put_unknown());
    if (FAILED(hr)) {
      MA_LOG("IAttach::OpenProperty returned 0x%x", hr);
      return hr;
    }
    DisplayMessage(embedded.get());
    return S_OK;
  }
  if (m == ATTACH_BY_VALUE) return RunByValue(attach.get());
  return S_OK;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

Cdlfile::Cdlfile(uint32_t total) : DialogModel(140, "Display Message Attachment"), total_(total) {
  AddControl(0xFFFF, "Static", "Writing Attachment to Disk");
  AddControl(kProgress, "msctls_progress32");
  AddControl(IDCANCEL, "Button", "Cancel");
}

void Cdlfile::Advance(uint32_t bytes) {
  written_ += bytes;
  lumora::RangeState range = Range(kProgress);
  range.min = 0;
  range.max = 100;
  range.pos = total_ == 0 ? 0 : static_cast<INT>(uint64_t{written_} * 100 / total_);
  SetRange(kProgress, range);
}

std::string MailViewFolder() {
  // The opener is handed paths under this folder; an absolute one can never
  // be read as an option, whatever the attachment is called.
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::absolute(lumora::RuntimeDir() + "/mail-view", ec);
  return ec ? std::string() : folder.string();
}

std::string SafeAttachmentName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return "attachment";
  // A control character in a file name can end a line of the opener's
  // output or its log, or pass as a separator to a program that reads the
  // name; it is shown as '_', so the rest of the name stays recognisable.
  for (char& c : base) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  return base;
}

bool IsRunnable(const std::string& name, const std::string& head) {
  static const char* const kExtensions[] = {
      "desktop", "sh",       "bash", "zsh", "csh", "ksh", "fish", "py",  "pl",  "rb",
      "php",     "js",       "jar",  "exe", "com", "bat", "cmd",  "msi", "scr", "pif",
      "vbs",     "appimage", "run",  "bin", "so",  "deb", "rpm",  "ps1", "lnk", "elf"};
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    const std::string extension = Lower(name.substr(dot + 1));
    for (const char* e : kExtensions) {
      if (extension == e) return true;
    }
  }
  static const char kElf[] = {0x7f, 'E', 'L', 'F', 0};
  static const char* const kMagic[] = {"#!", kElf, "MZ", "[Desktop Entry]"};
  for (const char* magic : kMagic) {
    if (head.compare(0, std::char_traits<char>::length(magic), magic) == 0) return true;
  }
  return false;
}

int32_t ShowIdentity(CFindObjectHandle* worker, const ObjectIdentity& identity) {
  MapiRef<IMAPISession> session;
  HRESULT hr = worker->GetSession(identity.name, session.put());
  if (FAILED(hr)) return 2;
  if (identity.kind == kKindMessage) {
    MapiRef<IMessage> message;
    hr = worker->GetMessageInterface(session.get(), identity.entryId, message.put());
    if (hr == S_OK) hr = DisplayMessage(message.get());
  } else if (identity.kind == kKindAttachment) {
    hr = RunAttachment(worker, session.get(), identity);
  } else {
    return 13;
  }
  return hr;
}

}  // namespace mapi_agent
