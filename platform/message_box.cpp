// MessageBox without a person: scripted or default answers, and the sink.
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace lumora {

namespace {

std::mutex g_mu;
MessageBoxSink* g_sink = new MessageBoxSink;              // guarded by g_mu
MessageBoxAnswerer* g_answerer = new MessageBoxAnswerer;  // guarded by g_mu

// The buttons of a box, in their order on the box.
std::vector<INT> Buttons(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

void WriteToStderr(const MessageBoxRecord& r) {
  fprintf(stderr, "MessageBox [%s] %s -> %d\n", r.caption.c_str(), r.text.c_str(), r.answer);
}

}  // namespace

void SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard<std::mutex> l(g_mu);
  *g_sink = std::move(sink);
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
  std::lock_guard<std::mutex> l(g_mu);
  *g_answerer = std::move(answerer);
}

INT DefaultMessageBoxAnswer(UINT type) {
  const std::vector<INT> buttons = Buttons(type);
  const size_t index = (type >> 8) & 0xF;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

}  // namespace lumora

INT MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  lumora::MessageBoxRecord r;
  r.owner = owner;
  r.text = text != nullptr ? text : "";
  // A null caption is shown as "Error" on Win32.
  r.caption = caption != nullptr ? caption : "Error";
  r.type = type;
  lumora::MessageBoxAnswerer answerer;
  lumora::MessageBoxSink sink;
  {
    std::lock_guard<std::mutex> l(lumora::g_mu);
    answerer = *lumora::g_answerer;
    sink = *lumora::g_sink;
  }
  r.answer = lumora::DefaultMessageBoxAnswer(type);
  if (answerer) {
    if (std::optional<INT> a = answerer(r)) {
      for (INT b : lumora::Buttons(type)) {
        if (b == *a) r.answer = b;
      }
    }
  }
  if (sink) {
    sink(r);
  } else {
    lumora::WriteToStderr(r);
  }
  return r.answer;
}
