// The reading and sink streams: one GMime stream class of ours.
#include "agents/mime/bytes_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace mime {

namespace {

struct BytesStream {
  GMimeStream parent;
  const char* data;  // reading: the bytes, `size` of them
  gint64 size;
  std::string* sink;  // writing
  gboolean out_of_memory;
};

struct BytesStreamClass {
  GMimeStreamClass parent_class;
};

GType BytesStreamType();

BytesStream* Of(GMimeStream* stream) { return reinterpret_cast<BytesStream*>(stream); }

bool IsBytesStream(GMimeStream* stream) {
  return stream != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(stream, BytesStreamType());
}

// Where a reading stream's bytes end for it: its upper bound, if any.
gint64 End(GMimeStream* stream) {
  const gint64 size = Of(stream)->size;
  return stream->bound_end == -1 ? size : std::min(stream->bound_end, size);
}

ssize_t Read(GMimeStream* stream, char* buffer, size_t length) {
  BytesStream* s = Of(stream);
  if (s->data == nullptr) {
    errno = EBADF;
    return -1;
  }
  const gint64 left = End(stream) - stream->position;
  if (left <= 0) return 0;
  const size_t n = static_cast<size_t>(std::min<gint64>(left, static_cast<gint64>(length)));
  std::memcpy(buffer, s->data + stream->position, n);
  stream->position += static_cast<gint64>(n);
  return static_cast<ssize_t>(n);
}

ssize_t Write(GMimeStream* stream, const char* buffer, size_t length) {
  BytesStream* s = Of(stream);
  if (s->sink == nullptr) {
    errno = EBADF;
    return -1;
  }
  // Called from C: nothing may be thrown through it.
  try {
    s->sink->append(buffer, length);
  } catch (const std::bad_alloc&) {
    s->out_of_memory = TRUE;
    errno = ENOMEM;
    return -1;
  }
  stream->position += static_cast<gint64>(length);
  return static_cast<ssize_t>(length);
}

int Nothing(GMimeStream*) { return 0; }

gboolean AtEnd(GMimeStream* stream) {
  return Of(stream)->sink == nullptr && stream->position >= End(stream);
}

int Reset(GMimeStream* stream) {
  if (Of(stream)->sink != nullptr) return stream->position == 0 ? 0 : -1;
  stream->position = stream->bound_start;
  return 0;
}

gint64 Seek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence) {
  if (Of(stream)->sink != nullptr) {
    errno = ESPIPE;
    return -1;
  }
  gint64 to;
  switch (whence) {
    case GMIME_STREAM_SEEK_SET:  // as GMime's streams take it: from the bytes' start
      to = offset;
      break;
    case GMIME_STREAM_SEEK_CUR:
      to = stream->position + offset;
      break;
    case GMIME_STREAM_SEEK_END:
      to = End(stream) + offset;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  if (to < stream->bound_start || to > End(stream)) {
    errno = EINVAL;
    return -1;
  }
  stream->position = to;
  return to;
}

gint64 Tell(GMimeStream* stream) { return stream->position; }

gint64 Length(GMimeStream* stream) {
  if (Of(stream)->sink != nullptr) return static_cast<gint64>(Of(stream)->sink->size());
  return std::max<gint64>(End(stream) - stream->bound_start, 0);
}

GMimeStream* NewBytesStream(const char* data, gint64 size, std::string* sink, gint64 start,
                            gint64 end) {
  auto* s = static_cast<BytesStream*>(g_object_new(BytesStreamType(), nullptr));
  s->data = data;
  s->size = size;
  s->sink = sink;
  GMimeStream* stream = GMIME_STREAM(s);
  g_mime_stream_construct(stream, start, end);
  return stream;
}

GMimeStream* Substream(GMimeStream* stream, gint64 start, gint64 end) {
  BytesStream* s = Of(stream);
  if (s->sink != nullptr) return nullptr;
  return NewBytesStream(s->data, s->size, nullptr, start, end);
}

void ClassInit(gpointer type_class, gpointer) {
  GMimeStreamClass* c = GMIME_STREAM_CLASS(type_class);
  c->read = Read;
  c->write = Write;
  c->flush = Nothing;
  c->close = Nothing;
  c->eos = AtEnd;
  c->reset = Reset;
  c->seek = Seek;
  c->tell = Tell;
  c->length = Length;
  c->substream = Substream;
}

// Each library this code is linked into registers a class of its own (two
// mail agents may share a process), named by where this copy lies; the
// library is kept loaded (UseGMime), so its class never outlives its code.
GType BytesStreamType() {
  static const GType type = [] {
    char name[48];
    std::snprintf(name, sizeof name, "LumoraBytesStream%zx",
                  reinterpret_cast<size_t>(&BytesStreamType));
    const GTypeInfo info = {sizeof(BytesStreamClass), nullptr, nullptr, ClassInit, nullptr, nullptr,
                            sizeof(BytesStream),      0,       nullptr, nullptr};
    return g_type_register_static(GMIME_TYPE_STREAM, name, &info, GTypeFlags(0));
  }();
  return type;
}

}  // namespace

GObjectPtr<GMimeStream> NewReadingStream(std::string_view bytes) {
  return GObjectPtr<GMimeStream>(NewBytesStream(bytes.data(), static_cast<gint64>(bytes.size()),
                                                nullptr, 0, static_cast<gint64>(bytes.size())));
}

std::string_view ReadStreamBytes(GMimeStream* stream) {
  if (!IsBytesStream(stream) || Of(stream)->data == nullptr) return {};
  const gint64 start = std::min(stream->bound_start, End(stream));
  return std::string_view(Of(stream)->data + start, static_cast<size_t>(End(stream) - start));
}

GObjectPtr<GMimeStream> NewSinkStream(std::string* sink) {
  return GObjectPtr<GMimeStream>(NewBytesStream(nullptr, 0, sink, 0, -1));
}

bool SinkOutOfMemory(GMimeStream* stream) {
  return IsBytesStream(stream) && Of(stream)->out_of_memory;
}

}  // namespace mime
