// The message form's window (see message_form_dialog.h).
#include "agents/mapi/message_form_dialog.h"

#include "agents/mapi/mapi_strings.h"
#include "platform/windows/window.h"

namespace mapi {

namespace {

constexpr DWORD kReadOnly = 0x0800;   // ES_READONLY
constexpr DWORD kMultiLine = 0x0004;  // ES_MULTILINE
constexpr DWORD kVScroll = 0x200000;  // WS_VSCROLL
constexpr UINT kFirstLabel = 2000;

struct Layout {
  UINT id;
  const char* class_name;
  unsigned text;   // its string's id; 0: none
  bool read_form;  // on a shown message's form
  bool composed;   // on a composed message's form
  RECT rect;
};

constexpr Layout kLayout[] = {
    {0, "Static", kStrFormFrom, true, false, {10, 12, 70, 32}},
    {MessageFormDialog::kFrom, "Edit", 0, true, false, {80, 10, 600, 32}},
    {0, "Static", kStrFormTo, true, true, {10, 42, 70, 62}},
    {MessageFormDialog::kTo, "Edit", 0, true, true, {80, 40, 600, 62}},
    {0, "Static", kStrFormCc, true, true, {10, 72, 70, 92}},
    {MessageFormDialog::kCc, "Edit", 0, true, true, {80, 70, 600, 92}},
    {0, "Static", kStrFormDate, true, false, {10, 102, 70, 122}},
    {MessageFormDialog::kDate, "Edit", 0, true, false, {80, 100, 600, 122}},
    {0, "Static", kStrFormSubject, true, true, {10, 132, 70, 152}},
    {MessageFormDialog::kSubject, "Edit", 0, true, true, {80, 130, 600, 152}},
    {MessageFormDialog::kText, "Edit", 0, true, true, {10, 162, 600, 400}},
    {0, "Static", kStrFormAttachments, true, true, {10, 410, 100, 430}},
    {MessageFormDialog::kAttachments, "ListBox", 0, true, true, {110, 410, 600, 460}},
    {MessageFormDialog::kStatus, "Static", 0, true, true, {10, 470, 600, 490}},
    {MessageFormDialog::kReply, "Button", kStrFormReply, true, false, {10, 500, 100, 525}},
    {MessageFormDialog::kForward, "Button", kStrFormForward, true, false, {110, 500, 200, 525}},
    {MessageFormDialog::kOpenInMail,
     "Button",
     kStrFormOpenInMail,
     true,
     false,
     {210, 500, 400, 525}},
    {MessageFormDialog::kSend, "Button", kStrFormSend, false, true, {10, 500, 100, 525}},
    {MessageFormDialog::kClose, "Button", kStrFormClose, true, true, {510, 500, 600, 525}},
};

bool OnForm(const Layout& l, bool composed) { return composed ? l.composed : l.read_form; }

}  // namespace

MessageFormDialog::MessageFormDialog(bool composed, FormFields fields,
                                     std::function<void(UINT)> on_button)
    : DialogModel(kTemplate,
                  fields.subject.empty() ? MapiString(kStrFormNoSubject) : fields.subject),
      composed_(composed),
      fields_(std::move(fields)),
      on_button_(std::move(on_button)) {
  UINT label = kFirstLabel;
  for (const Layout& l : kLayout) {
    const UINT id = l.id != 0 ? l.id : label++;
    if (!OnForm(l, composed_)) continue;
    DWORD style = 0;
    if (l.id == kText) {
      style = kMultiLine | kVScroll | (composed_ ? 0 : kReadOnly);
    } else if (std::string(l.class_name) == "Edit" && !composed_) {
      style = kReadOnly;
    }
    AddControl(id, l.class_name, l.text != 0 ? MapiString(l.text) : "", style);
  }
}

BOOL MessageFormDialog::OnInitDialog() {
  MoveWindow(hwnd(), 100, 60, 620, 570, TRUE);
  UINT label = kFirstLabel;
  for (const Layout& l : kLayout) {
    const UINT id = l.id != 0 ? l.id : label++;
    if (!OnForm(l, composed_)) continue;
    MoveWindow(GetDlgItem(id), l.rect.left, l.rect.top, l.rect.right - l.rect.left,
               l.rect.bottom - l.rect.top, TRUE);
  }
  SetDlgItemText(kFrom, fields_.from);
  SetDlgItemText(kTo, fields_.to);
  SetDlgItemText(kCc, fields_.cc);
  SetDlgItemText(kDate, fields_.date);
  SetDlgItemText(kSubject, fields_.subject);
  SetDlgItemText(kText, fields_.text);
  for (const std::string& name : fields_.attachments) AddItem(kAttachments, name);
  return TRUE;
}

BOOL MessageFormDialog::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = static_cast<UINT>(wparam & 0xFFFF);
  const UINT code = static_cast<UINT>(wparam >> 16);
  if (code == 0 && (id == kReply || id == kForward || id == kOpenInMail || id == kSend)) {
    on_button_(id);
    return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

FormFields MessageFormDialog::Edited() const {
  FormFields out = fields_;
  out.to = GetDlgItemText(kTo);
  out.cc = GetDlgItemText(kCc);
  out.subject = GetDlgItemText(kSubject);
  out.text = GetDlgItemText(kText);
  return out;
}

}  // namespace mapi
