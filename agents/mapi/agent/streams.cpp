#include "agents/mapi/agent/streams.h"

#include <cerrno>
#include <cstring>

#include "agents/mapi/agent/agent_log.h"
#include "common/CCustomExtension.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"

namespace mapi_agent {

namespace {

constexpr size_t kCopyPiece = 1024;

FILETIME ToFileTime(const lumora::FileTime& t) {
  const uint64_t ticks = (static_cast<uint64_t>(t.seconds) + 11644473600ull) * 10000000ull +
                         static_cast<uint64_t>(t.nanoseconds) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

HRESULT SetName(STATSTG* stat, ULONG flags, const char* name) {
  stat->pwcsName = nullptr;
  if (flags == STATFLAG_NONAME) return S_OK;
  void* text = nullptr;
  if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(std::strlen(name) + 1), &text))) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  std::memcpy(text, name, std::strlen(name) + 1);
  stat->pwcsName = static_cast<char*>(text);
  return S_OK;
}

}  // namespace

bool CCustomExtIStream::Redirect(IStream** stream, const std::string& extension,
                                 CCustomExtension* host) {
  if (host == nullptr || host->temp_folder().empty()) return false;
  const std::string& folder = host->temp_folder();
  if (!lumora::MakeDirs(folder) || !lumora::IsPrivateToUser(folder)) return false;
  auto source = lumora::MakeTempFile(folder, "_");
  if (!source) {
    MA_LOG("CCustomExtIStream::Redirect cannot make a temporary file: %d", errno);
    return false;
  }
  MapiRef<CCustomExtIStream> out(new CCustomExtIStream());
  out->source_path_ = source->path;  // removed with `out` from here on
  char piece[kCopyPiece];
  while (true) {
    ULONG read = 0;
    if (FAILED((*stream)->Read(piece, sizeof piece, &read))) {
      MA_LOG("CCustomExtIStream::Redirect read failed");
      return false;  // a partial copy is never converted
    }
    if (read > 0 &&
        lumora::WriteFull(source->fd.get(), piece, read) != static_cast<ssize_t>(read)) {
      MA_LOG("CCustomExtIStream::Redirect WriteFile failed: %d", errno);
      return false;
    }
    if (read < sizeof piece) break;
  }
  source->fd.reset();
  const auto text = host->CreateTextVersion(extension, out->source_path_);
  if (text) out->text_path_ = *text;
  const std::string& path = text ? *text : out->source_path_;
  out->text_ = lumora::OpenReadOnly(path, lumora::kOpenNoFollow);
  if (out->text_.get() < 0) return false;
  (*stream)->Release();
  *stream = out.release();
  return true;
}

CCustomExtIStream::~CCustomExtIStream() {
  text_.reset();
  if (!source_path_.empty()) lumora::RemoveOwnFile(source_path_);
  if (!text_path_.empty()) lumora::RemoveOwnFile(text_path_);
}

ULONG CCustomExtIStream::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CCustomExtIStream::Read(void* buffer, ULONG count, ULONG* read) {
  const ssize_t n = lumora::ReadFull(text_.get(), buffer, count);
  if (n < 0) {
    MA_LOG("CCustomExtIStream::Read failed with error %d", errno);
    if (read != nullptr) *read = 0;
    return S_FALSE;
  }
  if (read != nullptr) *read = static_cast<ULONG>(n);
  return S_OK;
}

HRESULT CCustomExtIStream::Seek(int64_t move, ULONG origin, uint64_t* new_position) {
  if (text_.get() < 0) return STG_E_INVALIDHANDLE;
  const lumora::SeekFrom from = origin == STREAM_SEEK_SET   ? lumora::SeekFrom::kStart
                                : origin == STREAM_SEEK_CUR ? lumora::SeekFrom::kCurrent
                                                            : lumora::SeekFrom::kEnd;
  if (origin > STREAM_SEEK_END) return STG_E_SEEKERROR;
  const int64_t at = lumora::SeekFd(text_.get(), move, from);
  if (at < 0) {
    MA_LOG("CCustomExtIStream::Seek SetFilePointer failed with error %d", errno);
    return STG_E_SEEKERROR;
  }
  position_ = static_cast<uint64_t>(at);
  if (new_position != nullptr) *new_position = position_;
  return S_OK;
}

HRESULT CCustomExtIStream::Stat(STATSTG* stat, ULONG flags) {
  if (stat == nullptr) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  if (const auto info = text_.get() >= 0 ? lumora::StatFd(text_.get()) : std::nullopt) {
    stat->cbSize = info->size;
    stat->mtime = ToFileTime(info->modified);
    stat->ctime = ToFileTime(info->changed);
    stat->atime = ToFileTime(info->accessed);
  }
  stat->type = STGTY_STREAM;
  return SetName(stat, flags, "CustomExtensionStream");
}

}  // namespace mapi_agent
