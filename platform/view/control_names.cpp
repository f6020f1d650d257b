// The names of the window view's controls; see control_names.h.
#include "platform/view/control_names.h"

#include "platform/controls/controls.h"
#include "platform/net/html_escape.h"

namespace lumora::view {

std::string FieldName(char what, HWND hwnd) { return what + std::to_string(hwnd); }

std::string MnemonicHtml(const std::string& text, std::string* key) {
  std::string out;
  bool marked = false;  // only the first mark is the key
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&' || i + 1 == text.size()) {
      out += HtmlEscape(text.substr(i, 1));
      continue;
    }
    ++i;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&' || marked || c < 0x21) {
      // "&&" is an ampersand; a later mark or a marked space or control
      // character marks no key and is shown as it stands.
      out += HtmlEscape(text.substr(i, 1));
      continue;
    }
    marked = true;
    if (key != nullptr) *key = std::string(1, static_cast<char>(c));
    out += "<u>" + HtmlEscape(std::string(1, static_cast<char>(c))) + "</u>";
  }
  return out;
}

std::string ControlKind(const std::string& class_name, DWORD style) {
  if (class_name == "Static") return "static";
  if (class_name == "Edit") return "edit";
  if (class_name == "Button") {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return "check box";
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return "radio";
      case BS_GROUPBOX:
        return "group";
      default:
        return "button";
    }
  }
  if (class_name == "ListBox") return "list";
  if (class_name == kCheckListClass || class_name == "SysListView32") return "check list";
  if (class_name == "ComboBox") return "combo";
  if (class_name == "SysTreeView32") return "tree";
  if (class_name == "SysTabControl32") return "tab";
  if (class_name == "msctls_updown32") return "spin";
  if (class_name == "msctls_trackbar32") return "slider";
  if (class_name == "msctls_progress32") return "progress";
  if (class_name == "SysAnimate32") return "animation";
  if (class_name == "#32770") return "dialog";
  return class_name;
}

}  // namespace lumora::view
