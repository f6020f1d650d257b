// CCustomExtIStream: the text a converter plug-in made of an attachment,
// reference-counted, dying with its last reference; one stream serves one
// opened object.
#pragma once

#include <atomic>
#include <string>

#include "agents/mapi/mapi_interfaces.h"
#include "platform/files/fd.h"

class CCustomExtension;

namespace mapi_agent {

class CCustomExtIStream final : public IStream {
 public:
  // Copies *stream into a private temporary file of the host's folder, has
  // the host convert it and, on success, replaces *stream by a new stream
  // over the text (the source copy itself when the converter wrote nothing)
  // and returns true. On failure *stream is unchanged but may have been read
  // from; the caller starts it again.
  static bool Redirect(IStream** stream, const std::string& extension, CCustomExtension* host);

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Seek(int64_t move, ULONG origin, uint64_t* new_position) override;
  HRESULT Stat(STATSTG* stat, ULONG flags) override;

 private:
  CCustomExtIStream() = default;
  ~CCustomExtIStream();
  std::atomic<ULONG> references_{1};
  lumora::UniqueFd text_;
  std::string source_path_;
  std::string text_path_;
  uint64_t position_ = 0;
};

}  // namespace mapi_agent
