// MessageBox: scripted or default answers, a box that waits while a person
// watches, and the sink.
#include "platform/controls/message_box.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"
#include "platform/windows/person.h"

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

// The name of a box's icon, or nullptr for none.
const char* IconName(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return "error";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONWARNING:
      return "warning";
    case MB_ICONINFORMATION:
      return "information";
    default:
      return nullptr;
  }
}

const char* ButtonText(INT answer) {
  switch (answer) {
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "&Abort";
    case IDRETRY:
      return "&Retry";
    case IDIGNORE:
      return "&Ignore";
    case IDYES:
      return "&Yes";
    case IDNO:
      return "&No";
    default:
      return "OK";
  }
}

// The box as a dialog a person answers: its text, then one button per
// answer, each with the answer as its id. Escape (IDCANCEL) ends only a box
// that has a Cancel button, or the OK of a box with nothing else.
class MessageBoxDialog : public DialogModel {
 public:
  explicit MessageBoxDialog(const MessageBoxRecord& r) : DialogModel(0, r.caption), type_(r.type) {
    if (const char* icon = IconName(type_)) {
      AddControl(kMessageBoxIconId, "Static", icon, SS_ICON);
    }
    AddControl(kMessageBoxTextId, "Static", r.text.c_str());
    const INT default_answer = DefaultMessageBoxAnswer(type_);
    for (INT b : Buttons(type_)) {
      AddControl(static_cast<UINT>(b), "Button", ButtonText(b),
                 b == default_answer ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
    SetDefaultAnswer(DefaultMessageBoxAnswer(type_));
  }

 protected:
  BOOL OnCommand(WPARAM wparam, LPARAM) override {
    const INT id = LOWORD(wparam);
    const std::vector<INT> buttons = Buttons(type_);
    for (INT b : buttons) {
      if (b == id) {
        EndDialog(id);
        return TRUE;
      }
    }
    if (id == IDCANCEL && buttons.size() == 1) EndDialog(buttons[0]);
    return TRUE;
  }

 private:
  UINT type_;
};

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
  bool answered = false;
  if (answerer) {
    if (std::optional<INT> a = answerer(r)) {
      for (INT b : lumora::Buttons(type)) {
        if (b == *a) {
          r.answer = b;
          answered = true;
        }
      }
    }
  }
  if (!answered && lumora::PersonWatching()) {
    lumora::MessageBoxDialog box(r);
    const INT a = box.DoModal(owner);
    if (a > 0) r.answer = a;
  }
  if (sink) {
    sink(r);
  } else {
    lumora::WriteToStderr(r);
  }
  return r.answer;
}
