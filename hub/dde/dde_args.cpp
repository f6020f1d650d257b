// The text codec of the browsers' remote-control verbs; see dde_args.h.
#include "hub/dde/dde_args.h"

#include <cstdio>
#include <cstdlib>

#include "platform/coding.h"
#include "platform/text_case.h"

namespace {

std::vector<std::string_view> Codes(std::string_view format) {
  std::vector<std::string_view> codes;
  size_t start = 0;
  for (;;) {
    const size_t comma = format.find(',', start);
    codes.push_back(format.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return codes;
}

// The end of the argument that starts at `i`: past a quoted part to its
// closing quote, then to the next ',' or the end.
size_t ArgEnd(std::string_view text, size_t i) {
  if (i < text.size() && text[i] == '"') {
    ++i;
    while (i < text.size() && text[i] != '"') i += (text[i] == '\\' && i + 1 < text.size()) ? 2 : 1;
    if (i < text.size()) ++i;
  }
  const size_t comma = text.find(',', i);
  return comma == std::string_view::npos ? text.size() : comma;
}

}  // namespace

std::string EncodeDdeArgs(std::string_view format, const std::vector<DdeArg>& values, bool hex) {
  const auto codes = Codes(format);
  std::string out;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out.push_back(',');
    if (i >= values.size()) continue;
    const DdeArg& v = values[i];
    if (codes[i] == "DW") {
      char buf[32];
      if (hex) {
        std::snprintf(buf, sizeof(buf), "%#lx", static_cast<unsigned long>(v.number));
      } else {
        std::snprintf(buf, sizeof(buf), "%lu", static_cast<unsigned long>(v.number));
      }
      out += buf;
    } else if (codes[i] == "BL") {
      out += v.number != 0 ? "TRUE" : "FALSE";
    } else if (codes[i] == "QCS") {
      if (!v.text) continue;
      out.push_back('"');
      for (char c : *v.text) {
        if (c == '"') out.push_back('\\');
        out.push_back(c);
      }
      out.push_back('"');
    } else if (v.text) {
      out += *v.text;
    }
  }
  return out;
}

std::optional<std::string> DdeRawArg(std::string_view text, int n) {
  size_t i = 0;
  for (int k = 1; k < n; ++k) {
    i = ArgEnd(text, i);
    if (i >= text.size()) return std::nullopt;
    ++i;  // the ','
  }
  if (i >= text.size() || text[i] == ',') return std::nullopt;
  if (text[i] == '"') {
    size_t j = i + 1;
    while (j < text.size() && text[j] != '"') j += (text[j] == '\\' && j + 1 < text.size()) ? 2 : 1;
    if (j == i + 1) return std::nullopt;
    return std::string(text.substr(i + 1, std::min(j, text.size()) - i - 1));
  }
  return std::string(text.substr(i, ArgEnd(text, i) - i));
}

uint32_t DdeArgDW(std::string_view text, int n) {
  const auto raw = DdeRawArg(text, n);
  unsigned long v = 0;
  if (!raw || std::sscanf(raw->c_str(), "%lu", &v) != 1) return 0;
  return static_cast<uint32_t>(v);
}

std::string DdeArgQCS(std::string_view text, int n) {
  const auto raw = DdeRawArg(text, n);
  if (!raw) return "";
  std::string out;
  for (size_t i = 0; i < raw->size(); ++i) {
    if ((*raw)[i] == '\\' && i + 1 < raw->size() && (*raw)[i + 1] == '"') ++i;
    out.push_back((*raw)[i]);
  }
  return out;
}

std::string DdeArgCS(std::string_view text, int n) { return DdeRawArg(text, n).value_or(""); }

bool DdeArgBL(std::string_view text, int n) {
  const auto raw = DdeRawArg(text, n);
  return raw && lumora::AsciiEqualNoCase(*raw, "TRUE");
}

std::optional<std::string> MakeDdeReplyData(std::string_view format,
                                            const std::vector<DdeArg>& values, bool hex) {
  const std::string text = EncodeDdeArgs(format, values, hex);
  if (text.empty()) return std::nullopt;
  std::string data;
  if (format == "DW") {
    lumora::PutFixed32(&data, static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0)));
  } else if (format == "BL") {
    lumora::PutFixed16(&data, text == "TRUE" ? 1 : 0);
  } else {
    data = text;
    data.push_back('\0');
  }
  return data;
}

std::string DdeReplyText(std::string_view data) {
  char buffer[256];
  if (data.size() > 255) {
    data.copy(buffer, 254);
    buffer[254] = '"';
    buffer[255] = '\0';
  } else {
    data.copy(buffer, data.size());
    buffer[data.size()] = '\0';
  }
  return buffer;
}

uint32_t DdeReplyDW(std::string_view data) {
  return data.size() < 4 ? 0 : lumora::DecodeFixed32(data.data());
}

std::vector<uint32_t> DdeWindowList(std::string_view data) {
  std::vector<uint32_t> ids;
  for (size_t i = 0; i + 4 <= data.size(); i += 4) {
    const uint32_t id = lumora::DecodeFixed32(data.data() + i);
    if (id == 0) break;
    ids.push_back(id);
  }
  return ids;
}

const char* DdeErrorName(UINT code) {
  static const char* const kNames[] = {"ADVACKTIMEOUT",       "BUSY",
                                       "DATAACKTIMEOUT",      "DLL_NOT_INITIALIZED",
                                       "DLL_USAGE",           "EXECACKTIMEOUT",
                                       "INVALIDPARAMETER",    "LOW_MEMORY",
                                       "DMLERR_MEMORY_ERROR", "DMLERR_NOTPROCESSED",
                                       "NO_CONV_ESTABLISHED", "POKEACKTIMEOUT",
                                       "POSTMSG_FAILED",      "REENTRANCY",
                                       "SERVER_DIED",         "SYS_ERROR",
                                       "UNADVACKTIMEOUT",     "UNFOUND_QUEUE_ID"};
  if (code == 0) return "";
  if (code >= 0x4000 && code <= 0x4011) return kNames[code - 0x4000];
  return "Unknown Error";
}
