// RTF to plain Windows-1252 text.
#include "converters/quill/rtf_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/cp1252.h"
#include "platform/hex_digit.h"

namespace quill {

namespace {

// Deeper nesting is counted but shares its enclosing group's state.
constexpr size_t kMaxDepth = 1024;

struct Group {
  bool skip = false;  // inside a destination that is not text
  int uc = 1;         // fallback characters after \uN
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kWords[] = {
      "fonttbl",    "colortbl",
      "stylesheet", "info",
      "pict",       "object",
      "header",     "footer",
      "headerl",    "headerr",
      "headerf",    "footerl",
      "footerr",    "footerf",
      "listtable",  "listoverridetable",
      "rsidtbl",    "generator",
      "xmlnstbl",   "latentstyles",
      "themedata",  "colorschememapping",
      "datastore",  "filetbl",
      "revtbl",     "fldinst",
      "objdata",    "pgdsctbl",
  };
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

class RtfScanner {
 public:
  explicit RtfScanner(std::string_view in) : in_(in) { groups_.push_back(Group{}); }

  std::string Run() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_++];
      if (c == '{') {
        Open();
      } else if (c == '}') {
        CloseGroup();
      } else if (c == '\\') {
        Control();
      } else if (c == '\r' || c == '\n') {
        // Line ends in RTF source carry no meaning.
      } else {
        Emit(static_cast<uint8_t>(c));
      }
    }
    return std::move(out_);
  }

 private:
  Group& top() { return groups_.back(); }

  void Open() {
    if (groups_.size() < kMaxDepth) {
      groups_.push_back(top());
    } else {
      ++overflow_;
    }
  }

  void CloseGroup() {
    if (overflow_ > 0) {
      --overflow_;
    } else if (groups_.size() > 1) {
      groups_.pop_back();
    }
  }

  // One output byte of the body, unless it is a fallback character of \uN.
  void Emit(uint8_t byte) {
    if (top().skip) return;
    if (pending_skip_ > 0) {
      --pending_skip_;
      return;
    }
    out_.push_back(static_cast<char>(byte));
  }

  void EmitText(std::string_view s) {
    if (top().skip) return;
    pending_skip_ = 0;
    out_.append(s);
  }

  void Control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      Symbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool has_param = false;
    int64_t param = 0;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    size_t digits = 0;
    while (pos_ < in_.size() && IsDigit(in_[pos_])) {
      if (digits < 10) param = param * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    has_param = digits > 0;
    if (negative) param = -param;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    Word(word, has_param, param);
  }

  void Symbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Emit(static_cast<uint8_t>(c));
        break;
      case '~':
        Emit(0xA0);
        break;
      case '_':
        Emit('-');
        break;
      case '*':
        top().skip = true;
        break;
      case '\'': {
        if (in_.size() - pos_ >= 2) {
          const int hi = lumora::HexDigitValue(in_[pos_]);
          const int lo = lumora::HexDigitValue(in_[pos_ + 1]);
          if (hi >= 0 && lo >= 0) {
            pos_ += 2;
            Emit(static_cast<uint8_t>(hi * 16 + lo));
          }
        }
        break;
      }
      case '\r':
      case '\n':
        EmitText("\r\n");
        break;
      default:  // "\-" optional hyphen and unknown symbols
        break;
    }
  }

  void Word(std::string_view word, bool has_param, int64_t param) {
    if (IsSkippedDestination(word)) {
      top().skip = true;
    } else if (word == "bin") {
      // Raw bytes follow; never text.
      const auto n = static_cast<size_t>(std::max<int64_t>(param, 0));
      pos_ += std::min(n, in_.size() - pos_);
    } else if (word == "par" || word == "line" || word == "sect" || word == "page" ||
               word == "row") {
      EmitText("\r\n");
    } else if (word == "tab" || word == "cell") {
      EmitText("\t");
    } else if (word == "uc") {
      top().uc = static_cast<int>(std::clamp<int64_t>(param, 0, 16));
    } else if (word == "u" && has_param) {
      const int64_t cp = param < 0 ? param + 65536 : param;
      if (!top().skip) {
        pending_skip_ = 0;
        lumora::AppendCp1252(&out_, static_cast<uint32_t>(std::clamp<int64_t>(cp, 0, 0xFFFF)));
        pending_skip_ = top().uc;
      }
    } else if (word == "emdash") {
      EmitText("\x97");
    } else if (word == "endash") {
      EmitText("\x96");
    } else if (word == "bullet") {
      EmitText("\x95");
    } else if (word == "lquote") {
      EmitText("\x91");
    } else if (word == "rquote") {
      EmitText("\x92");
    } else if (word == "ldblquote") {
      EmitText("\x93");
    } else if (word == "rdblquote") {
      EmitText("\x94");
    }
  }

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<Group> groups_;
  size_t overflow_ = 0;
  int pending_skip_ = 0;
  std::string out_;
};

}  // namespace

bool IsRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

std::string RtfToText(std::string_view rtf) { return RtfScanner(rtf).Run(); }

}  // namespace quill
