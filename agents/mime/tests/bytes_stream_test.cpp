// Streams over our own bytes: reads, seeks and substreams within their
// bounds, a sink that grows, and a parsed message whose parts are read
// where the message's bytes lie.
#include "agents/mime/bytes_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "agents/mime/mime_reader.h"

namespace mime {
namespace {

std::string ReadRest(GMimeStream* stream) {
  std::string out;
  char buffer[3];  // small, so that reads span pieces
  for (ssize_t n; (n = g_mime_stream_read(stream, buffer, sizeof buffer)) > 0;)
    out.append(buffer, n);
  return out;
}

TEST(BytesStream, ReadsSeeksAndSubstreamsStayWithinTheirBounds) {
  UseGMime();
  const std::string bytes = "abcdefgh";
  GObjectPtr<GMimeStream> whole = NewReadingStream(bytes);
  EXPECT_EQ(g_mime_stream_length(whole.get()), 8);
  EXPECT_EQ(ReadRest(whole.get()), "abcdefgh");
  EXPECT_TRUE(g_mime_stream_eos(whole.get()));

  GObjectPtr<GMimeStream> part(g_mime_stream_substream(whole.get(), 2, 6));
  ASSERT_TRUE(part);
  EXPECT_EQ(ReadStreamBytes(part.get()), "cdef");
  EXPECT_EQ(ReadStreamBytes(part.get()).data(), bytes.data() + 2);
  EXPECT_EQ(g_mime_stream_length(part.get()), 4);
  EXPECT_EQ(ReadRest(part.get()), "cdef");
  struct Case {
    gint64 offset;
    GMimeSeekWhence whence;
    gint64 result;  // -1: refused, the position kept
    const char* then_read;
  };
  const Case kCases[] = {
      // Positions are those of the whole bytes, as GMime's streams have them.
      {3, GMIME_STREAM_SEEK_SET, 3, "def"},   {-1, GMIME_STREAM_SEEK_END, 5, "f"},
      {-2, GMIME_STREAM_SEEK_CUR, 2, "cdef"}, {7, GMIME_STREAM_SEEK_SET, -1, "ef"},
      {1, GMIME_STREAM_SEEK_SET, -1, "ef"},   {1, GMIME_STREAM_SEEK_END, -1, "ef"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.whence));
    ASSERT_EQ(g_mime_stream_seek(part.get(), 4, GMIME_STREAM_SEEK_SET), 4);
    EXPECT_EQ(g_mime_stream_seek(part.get(), c.offset, c.whence), c.result);
    EXPECT_EQ(ReadRest(part.get()), c.then_read);
  }
  ASSERT_EQ(g_mime_stream_reset(part.get()), 0);
  EXPECT_EQ(ReadRest(part.get()), "cdef");

  std::string sink;
  GObjectPtr<GMimeStream> out = NewSinkStream(&sink);
  EXPECT_EQ(g_mime_stream_write(out.get(), "ab", 2), 2);
  EXPECT_EQ(g_mime_stream_write_string(out.get(), "cde"), 3);
  EXPECT_EQ(sink, "abcde");
  EXPECT_EQ(g_mime_stream_length(out.get()), 5);
  EXPECT_FALSE(SinkOutOfMemory(out.get()));
  EXPECT_EQ(ReadStreamBytes(out.get()).data(), nullptr);
}

// A part no transfer encoding changes is the message's own bytes; an
// encoded one is decoded beside them.
TEST(BytesStream, APartNoEncodingChangesIsReadWhereTheMessageLies) {
  const std::string message =
      "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
      "--b\nContent-Type: text/plain\n\nshown\n"
      "--b\nContent-Type: application/octet-stream\n\nraw bytes\n"
      "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
      "ZW5jb2RlZA==\n--b--\n";
  GObjectPtr<GMimeMessage> parsed = ParseMessage(message);
  ASSERT_TRUE(parsed);
  GMimeMultipart* parts = GMIME_MULTIPART(g_mime_message_get_mime_part(parsed.get()));
  ASSERT_EQ(g_mime_multipart_get_count(parts), 3);
  const auto content = [&](int i) {
    GMimeDataWrapper* wrapper =
        g_mime_part_get_content(GMIME_PART(g_mime_multipart_get_part(parts, i)));
    return ReadStreamBytes(g_mime_data_wrapper_get_stream(wrapper));
  };
  const std::string_view raw = content(1);
  EXPECT_EQ(raw, "raw bytes");
  EXPECT_GE(raw.data(), message.data());
  EXPECT_LE(raw.data() + raw.size(), message.data() + message.size());

  const auto read = ReadMimeMessage(message);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text, "shown");
  ASSERT_EQ(read->parts.size(), 2u);
  EXPECT_EQ(read->parts[0].bytes, "raw bytes");
  EXPECT_EQ(read->parts[1].bytes, "encoded");
}

}  // namespace
}  // namespace mime
