// Decoding of search header and result records; see CKEMDecoder.h.
#include "dispatcher/CKEMDecoder.h"

#include <ctime>

#include "dispatcher/CRequestParser.h"

int CKEMDecoder::DecodeHeader(const CString& line) {
  int eq = line.Find('=');
  if (eq < 0) return 0;
  CString key = line.Left(eq);
  CString value = line.Mid(eq + 1);
  char first = key.IsEmpty() ? '\0' : key[0];
  if (first == 'K') {
    keywords_.push_back(CKeyword{value, CString(), true});
  } else if (first == 'c') {
    if (!keywords_.empty()) keywords_.back().count = value;
  } else if (first == 'u') {
    if (!keywords_.empty()) keywords_.back().used = !value.IsEmpty() && value[0] == 'y';
  } else {
    header_[key.str()] = value;
  }
  return 1;
}

CString CKEMDecoder::HeaderValue(const char* key) const {
  auto it = header_.find(key);
  return it == header_.end() ? CString() : it->second;
}

int CKEMDecoder::BeginResult(int number) {
  auto result = std::make_unique<CResult>(kind_, number);
  current_ = result.get();
  if (keep_)
    results_.push_back(std::move(result));
  else
    owned_current_ = std::move(result);
  return 1;
}

CString CKEMDecoder::FormatDate(long long time) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return CString();
  CString text;
  text.Format("%d-%s-%d", tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900);
  return text;
}

void CKEMDecoder::SetLocalLocation(CResult& result, const CString& value) {
  CString lower = value;
  lower.MakeLower();
  // A URL of any scheme but file: "scheme://".
  int colon = lower.Find("://");
  bool url = colon > 0 && lower.Left(colon) != "file";
  for (int i = 0; url && i < colon; ++i) {
    char c = lower[i];
    url = (c >= 'a' && c <= 'z') ||
          (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
  }
  if (url) {
    result.browsable = true;
    result.location = value;
    return;
  }
  int dot = lower.ReverseFind('.');
  CString ext = dot >= 0 ? lower.Mid(dot + 1) : CString();
  if (ext == "htm" || ext == "html") {
    result.location = value.Find("file://") >= 0 ? value : CString("file://") + value;
    result.browsable = true;
    return;
  }
  result.location = value;
  result.browsable = false;
}

int CKEMDecoder::DecodeRecord(const CString& line) {
  int eq = line.Find('=');
  if (eq <= 0) return 0;
  if (!current_) BeginResult(1);
  CResult& r = *current_;
  CString value = line.Mid(eq + 1);
  switch (line[0]) {
    case 'T':
      if (kind_ == CResult::kNews) break;
      if (kind_ == CResult::kLocal) value.TrimLeft();
      if (!value.IsEmpty()) r.title = value;
      break;
    case 'S':
      if (kind_ == CResult::kNews) r.title = value;
      break;
    case 'a':
      if (kind_ != CResult::kNews) r.abstract = value;
      break;
    case 'd':
      r.date = kind_ == CResult::kLocal ? FormatDate(LeadingNumber(value)) : value;
      break;
    case 'i':
      if (kind_ == CResult::kLocal)
        r.objectString = value;
      else if (kind_ == CResult::kNews)
        r.location = CString("news:") + value;
      break;
    case 'r':
      r.score = LeadingNumber(value);
      break;
    case 's':
      if (kind_ != CResult::kNews) r.size = LeadingNumber(value);
      break;
    case 'f':
      if (kind_ == CResult::kNews) r.from = value;
      break;
    case 'g':
      if (kind_ == CResult::kNews) {
        r.groups = value;
        r.presence |= CResult::kHasGroups;
      }
      break;
    case 'n':
      if (kind_ == CResult::kNews) {
        r.articleId = value;
        r.presence |= CResult::kHasArticleId;
        auto base = header_.find("N");
        if (base != header_.end()) {
          r.articleBase = base->second;
          r.presence |= CResult::kHasArticleBase;
        }
      }
      break;
    case 'u':
      if (kind_ == CResult::kLocal)
        SetLocalLocation(r, value);
      else if (kind_ == CResult::kWeb)
        r.location = value;
      break;
    default:
      break;
  }
  return 1;
}
