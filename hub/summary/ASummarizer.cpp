// The summarize command's work apart from the browser; see ASummarizer.h.
#include "hub/summary/ASummarizer.h"

#include <vector>

#include "applib/CCgiText.h"
#include "hub/commands/AHtmlTokenReader.h"
#include "hub/commands/CFileSource.h"
#include "hub/commands/CommandHost.h"
#include "hub/commands/command_strings.h"
#include "hub/summary/OutputStyleZenta.h"
#include "platform/controls/message_box.h"
#include "platform/files/stdio_file.h"
#include "toolbar/settings/AZBConfigInfoData.h"

ASummarizer::ASummarizer() = default;
ASummarizer::~ASummarizer() = default;

void ASummarizer::Show(const CString& text) { MessageBox(window_, text, nullptr, MB_OK); }

CString ASummarizer::HeadingURL(const CString& page_url) {
  CString url = page_url;
  if (!url.IsEmpty() && url[url.GetLength() - 1] == '/') url = url.Left(url.GetLength() - 1);
  return CCgiText::GetDecodedText(url);
}

void ASummarizer::SetSentences(int n) {
  sentences_ = n > 0 ? n : 1;
  percent_ = 0;
}

void ASummarizer::SetPercent(int p) {
  sentences_ = 0;
  percent_ = p < 1 ? 1 : (p > 100 ? 100 : p);
}

bool ASummarizer::SummarizeToFile(const char* page_file, const char* output_path,
                                  bool use_bar_settings) {
  if (!use_bar_settings) return Summarize(page_file, sentences_, percent_, output_path);
  if (gZBConfigInfoData.GetSummarize() == 0) {
    return Summarize(page_file, gZBConfigInfoData.GetSentences(), 0, output_path);
  }
  return Summarize(page_file, 0, gZBConfigInfoData.GetPercent(), output_path);
}

bool ASummarizer::Summarize(const char* page_file, int sentences, int percent,
                            const char* output_path) {
  if (page_file == nullptr || *page_file == '\0' || output_path == nullptr ||
      *output_path == '\0') {
    Show(CommandString(IDS_NOT_SUMMARIZED));
    return false;
  }
  if (sentences != 0) {
    SetSentences(sentences);
  } else {
    SetPercent(percent);
  }
  if (!EnsureEngine()) return false;
  // No output file: fail instead of writing the page where nobody reads it.
  lumora::UniqueFile stream = lumora::OpenFile(output_path, "w");
  if (!stream) {
    Show(CommandString(IDS_NOT_SUMMARIZED));
    return false;
  }
  output_ = std::make_unique<OutputCharAscii>(stream.get());
  bool ok = WriteSummaryPage(page_file);
  // The writer goes before its stream: none is left holding a closed one.
  output_.reset();
  if (!stream.Close()) ok = false;
  return ok;
}

bool ASummarizer::EnsureEngine() {
  if (options_ == nullptr) {
    auto options = std::make_unique<ASummaryOptions>();
    if (!options->IsReady()) {
      Show(CommandString(IDS_NOT_SUMMARIZED));
      return false;
    }
    CString app;
    CommandsHost().GetAppPath(app);
    options->SetDirectory(app + "/");
    options_ = std::move(options);
  }
  if (engine_ == nullptr) {
    engine_ = std::make_unique<ASummaryEngine>(
        options_->StemmerFile(), options_->DictionaryFile(), options_->TokenizerFile(),
        options_->SummaryFile(), options_->PhraseFile(), static_cast<int>(options_->LastOption()));
  }
  if (engine_->IsReady()) return true;
  Show(CommandString(IDS_NOT_SUMMARIZED));
  return false;
}

bool ASummarizer::WriteSummaryPage(const char* page_file) {
  CString title;
  GetTitle(page_file, title);
  auto source = std::make_unique<ReadFunctionSourceComplex>();
  if (!source->Open(page_file, true)) source.reset();
  OutputStrZenta writer(output_.get(), source.get());
  OutputStyleZenta style(page_file, &writer);
  style.SetURL(page_url_);
  style.SetTitle(title);
  style.Begin();
  if (source != nullptr) {
    if (engine_->Summarize(ReadFunction, source.get(), static_cast<int>(options_->Flags())) != 0) {
      style.Error(CommandString(IDS_NOT_SUMMARIZED));
    } else {
      WriteSentences(style);
    }
  } else {
    style.Error(CommandString(IDS_NOT_SUMMARIZED));
  }
  style.End();
  return true;
}

bool ASummarizer::WriteSentences(OutputStyleAbstract& style) {
  const int total = engine_->SentenceCount();
  if (total <= 0) {
    style.Error(JoinCommandStrings(IDS_NO_SENTENCES, IDS_NOT_SUMMARIZED));
    return true;
  }
  int n = sentences_ + 1;  // one more for the title sentence
  if (percent_ > 0) {
    const int p = static_cast<int>(static_cast<int64_t>(total - 1) * percent_ / 100);
    if (p + 1 > sentences_) n = p + 1;
  }
  if (n > total) n = total;
  std::vector<xlt_extract> records(static_cast<size_t>(n));
  const int count = engine_->ExtractSentences(records.data(), n);
  if (count >= 0) {
    style.WriteSentences("in document order", count, records.data(), total);
  } else {
    style.Error(CommandString(IDS_NOT_SUMMARIZED));
  }
  return true;
}

bool ASummarizer::GetTitle(const char* page_file, CString& title) {
  title.Empty();
  CFileSource source;
  if (!source.Open(page_file)) return false;
  AHtmlTokenReader reader(&source);
  enum { kLooking, kInside, kInsideText, kDone } state = kLooking;
  CString token;
  for (int kind; state != kDone && (kind = reader.NextToken(token)) != AHtmlTokenReader::kEnd;) {
    if (kind == AHtmlTokenReader::kTag) {
      CString name = token;
      name.MakeLower();
      if (state == kLooking && name.Find("title") == 0) {
        state = kInside;
      } else if (state != kLooking && name.Find("/title") >= 0) {
        state = kDone;
      }
    } else if (state != kLooking) {
      title += token;
      state = kInsideText;
    }
  }
  return state == kDone;
}

int ASummarizer::GetKeyPhrases(const char* path, int wanted, CStringArray& phrases) {
  if (!EnsureEngine()) return 0;
  if (path == nullptr || *path == '\0') return 0;
  auto source = std::make_unique<ReadFunctionSourceComplex>();
  if (!source->Open(path, true)) return 0;
  const int rc =
      engine_->Summarize(ReadFunction, source.get(), static_cast<int>(options_->Flags()));
  source.reset();
  if (rc != 0) return 0;
  const int count = engine_->ExtractKeyPhrases(wanted, phrases);
  return count < 0 ? 0 : count;
}
