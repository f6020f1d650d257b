// Type, then OK at once, over every text field the settings windows show:
// the options sheet with the shipped plug-ins' pages and the product's
// agents' pages on its documents page, and the indexer's own settings
// dialogs. The fields are found by walking each
// window's page as the view renders it, so a field added later is covered
// without a line here. Each field in turn gets a value of its kind through
// the view's press (what a browser posts: the typed field, then the OK
// button), and the window's own procedure, at the moment it hears OK, finds
// that value in the field: what the OK handler reads is what was typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agents/file/COptionsDlg.h"
#include "agents/file/CPropPage.h"
#include "common/CAgent.h"
#include "common/reg_helpers.h"
#include "dispatcher/CDispatcherApp.h"
#include "indexer/APropSheet.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/brindo_setup.h"
#include "indexer/indexer_settings.h"
#include "indexer/options_host.h"
#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/message_box.h"
#include "platform/controls/property_sheet.h"
#include "platform/net/tcp.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace indexer {
namespace {

using lumora::testing::Eventually;

constexpr char kDispatcherKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Dispatcher";

class Host : public OptionsHost {
 public:
  HWND OptionsParent() const override { return 0; }
  std::string IndexFolder() const override { return folder; }
  ScheduleRecord CurrentSchedule() const override { return ScheduleRecord::Default(); }
  Notification CurrentNotification() const override { return {}; }
  bool RunsExist() const override { return false; }
  CAgent* AgentTable() override { return &agents; }
  BrindoIFVectors* AgentCallbacks() override { return &callbacks; }
  void ApplySchedule(const ScheduleRecord&) override {}
  void ApplyNotification(const Notification&) override {}
  void ApplyIndexFolder(const std::string&) override {}
  void UpdateLoadedAgents() override {}

  std::string folder;
  CAgent agents;
  BrindoIFVectors callbacks{[](uint32_t, OBJECT_HANDLE*) { return 0u; }};
};

// The whole reply to `request`; "" when the view closed without one.
std::string Exchange(uint16_t port, const std::string& request) {
  auto conn = lumora::TcpConnection::Connect("127.0.0.1", port, 5000);
  if (!conn) return "";
  conn->SetTimeouts(10000, 10000);
  conn->WriteAll(request);
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = conn->ReadSome(buf, sizeof buf)) > 0;) reply.append(buf, size_t(n));
  return reply;
}

std::string UrlEncode(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += char(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

std::string TextOf(HWND hwnd) {
  std::string text(size_t(GetWindowTextLength(hwnd)) + 1, '\0');
  text.resize(size_t(GetWindowText(hwnd, text.data(), INT(text.size()))));
  return text;
}

// Every window under `parent`, children before their siblings' children.
void Descendants(HWND parent, std::vector<HWND>* out) {
  for (HWND child : lumora::ListWindows(parent)) {
    out->push_back(child);
    Descendants(child, out);
  }
}

// A window shown for one try: the settings window (its page `page` shown,
// for a sheet), and the texts of its fields when its procedure heard OK.
struct Shown {
  std::atomic<HWND> window{0};
  std::atomic<HWND> page_window{0};  // the sheet's page shown; the window itself for a dialog
  std::atomic<int> pages{1};
  std::atomic<bool> ok_heard{false};
  std::mutex mu;
  std::map<HWND, std::string> at_ok;  // guarded by mu
};

// On the window's own thread: shows page `page` of a sheet, and has the
// window note its fields' texts as it hears OK, before its handlers run.
void Watch(lumora::DialogModel& d, int page, const std::shared_ptr<Shown>& shown) {
  HWND page_window = d.hwnd();
  if (auto* sheet = dynamic_cast<lumora::PropertySheetModel*>(&d)) {
    shown->pages = int(sheet->page_count());
    if (page < int(sheet->page_count()) && sheet->SetActivePage(page)) {
      page_window = sheet->page(size_t(page))->hwnd();
    }
  }
  auto previous = std::make_shared<lumora::WindowHandler>();
  *previous = lumora::SetWindowHandler(
      d.hwnd(), [shown, previous](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND && LOWORD(w) == IDOK) {
          std::vector<HWND> all;
          Descendants(h, &all);
          std::lock_guard<std::mutex> lock(shown->mu);
          for (HWND c : all) shown->at_ok[c] = TextOf(c);
          shown->ok_heard = true;
        }
        return *previous ? (*previous)(h, m, w, l) : DefWindowProc(h, m, w, l);
      });
  shown->page_window = page_window;
  shown->window = d.hwnd();
}

// A settings window: how the program opens it (modal, on the calling
// thread), which of the dialogs that opens is it, and what a person does
// in a dialog on the way there (none: answers it).
struct Window {
  const char* name;
  std::function<void()> open;
  std::function<bool(lumora::DialogModel&)> is_it;
  std::function<bool(lumora::DialogModel&)> on_the_way = nullptr;
};

// A text field on a window's page: its handle, its control id and why a
// person cannot type in it ("" when they can).
struct Field {
  HWND hwnd;
  std::string id;
  std::string unusable;
};

class TypedFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::testing::TestRoot();
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot() + "/data"));
    host_.folder = lumora::testing::TestRoot() + "/index";
    ASSERT_TRUE(brindo::RegisterPropertyPagePlugins());
    // The product's agents, whose pages show on the documents page.
    const struct {
      const char* name;
      const char* library;
      uint32_t type;
    } kAgents[] = {
        {"File", "TIV_FILE.so", 1}, {"MAPI", "TIV_MAPI.so", 2}, {"MHEudora", "TIV_MHMAIL.so", 3}};
    for (const auto& agent : kAgents) {
      const std::string key = std::string(kAgentsKey) + "\\" + agent.name;
      SetRegValue(key.c_str(), "DLL", CString(agent.library));
      SetRegValue(key.c_str(), "Type", agent.type);
      SetRegValue(key.c_str(), "Enable", 1u);
      SetRegValue((key + "\\Roots\\0").c_str(), "Path", CString(lumora::testing::TestRoot()));
    }
    host_.agents.Load(&host_.callbacks, TIVClientIndexer);
    // The dispatcher's pages come from the process that serves searches.
    ASSERT_TRUE(DispatcherApp().TakeRunMutex());
    APropSheet::LastActivePage() = 0;
    lumora::SetMessageBoxSink([](const lumora::MessageBoxRecord&) {});
    lumora::view::ViewOptions options;
    options.first_port = 0;
    options.presence_ms = 600000;  // the person stays for the whole test
    server_ = std::make_unique<lumora::view::ViewServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    host_header_ = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
    server_->Expect();
  }
  void TearDown() override {
    server_->Stop();
    lumora::SetMessageBoxSink(nullptr);
  }

  // Opens `window` on a thread of its own at page `page`, runs `act` on
  // it, then closes it if OK did not.
  void WithWindow(const Window& window, int page,
                  const std::function<void(const std::shared_ptr<Shown>&)>& act) {
    auto shown = std::make_shared<Shown>();
    // What the window opens (a page's refusal of a value) is answered as
    // it comes, since a person watches and it would wait for them.
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (window.is_it(d)) {
        Watch(d, page, shown);
      } else if (!window.on_the_way || !window.on_the_way(d)) {
        d.EndDialog(IDOK);
      }
    });
    std::thread ui(window.open);
    if (Eventually([&] { return shown->window != 0; })) act(shown);
    const HWND w = shown->window;
    if (w != 0 && IsWindow(w)) PostMessage(w, WM_COMMAND, IDCANCEL, 0);
    ui.join();
  }

  // The view's page of `window`: its token and the text fields shown on
  // it under `within`.
  std::string PageOf(HWND window, HWND within, std::vector<Field>* fields) {
    const std::string page = Exchange(server_->port(), "GET /w/" + std::to_string(window) +
                                                           " HTTP/1.1\r\n" + host_header_ + "\r\n");
    static const std::regex kInput("<input type=\"text\" name=\"v([0-9]+)\"[^>]*>");
    for (std::sregex_iterator it(page.begin(), page.end(), kInput), end; it != end; ++it) {
      const HWND hwnd = HWND(std::stoul((*it)[1].str()));
      if (hwnd != within && !IsChild(within, hwnd)) continue;
      const std::string tag = (*it)[0].str();
      const char* unusable = !IsWindowVisible(hwnd)                       ? "hidden"
                             : tag.find(" disabled") != std::string::npos ? "disabled"
                             : tag.find(" readonly") != std::string::npos ? "read-only"
                                                                          : "";
      // A field of a page inside the page (an agent's) is named by both.
      const HWND parent = GetParent(hwnd);
      std::string in;
      if (parent != within) {
        const std::vector<HWND> children = lumora::ListWindows(within);
        in =
            "child " +
            std::to_string(std::find(children.begin(), children.end(), parent) - children.begin()) +
            "/";
      }
      fields->push_back({hwnd, in + std::to_string(GetDlgCtrlID(hwnd)), unusable});
    }
    std::smatch m;
    return std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\"")) ? m[1].str()
                                                                                      : "";
  }

  // The page's `action` carrying `typed` in `field` (none when 0), as the
  // page's form posts it.
  int Press(const std::string& token, const std::string& action, HWND field = 0,
            const std::string& typed = {}) {
    const std::string f = std::to_string(field);
    const std::string body = "t=" + token +
                             (field == 0 ? ""
                                         : "&v" + f + "=" + UrlEncode(typed) + "&o" + f + "=" +
                                               UrlEncode(TextOf(field))) +
                             "&do=" + UrlEncode(action);
    const std::string reply =
        Exchange(server_->port(), "POST /act HTTP/1.1\r\n" + host_header_ +
                                      "Sec-Fetch-Site: same-origin\r\n"
                                      "Content-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
    return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
  }

  Host host_;
  std::unique_ptr<lumora::view::ViewServer> server_;
  std::string host_header_;
};

// What a person can choose on `page` that shows or enables fields: each
// radio button, and each tab of a tab control, as the press's action.
std::vector<std::string> Choices(HWND page) {
  std::vector<HWND> all;
  std::vector<std::string> choices;
  Descendants(page, &all);
  for (HWND hwnd : all) {
    const auto info = lumora::DescribeWindow(hwnd);
    const DWORD type = info ? info->style & BS_TYPEMASK : 0;
    if (info && info->class_name == "Button" &&
        (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) && info->enabled &&
        IsWindowVisible(hwnd)) {
      choices.push_back("a=click&w=" + std::to_string(hwnd));
    }
    if (info && info->class_name == "SysTabControl32" && info->enabled && IsWindowVisible(hwnd)) {
      for (size_t i = 0; i < info->items.size(); ++i) {
        choices.push_back("a=tab&w=" + std::to_string(hwnd) + "&i=" + std::to_string(i));
      }
    }
  }
  return choices;
}

// A value of the field's kind that differs from what it holds: a number
// for a field that holds one, else a text; within the field's limit.
std::string ValueFor(HWND field, int n) {
  const std::string old = TextOf(field);
  const bool number =
      !old.empty() && old.size() < 9 &&
      std::all_of(old.begin(), old.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  std::string value;
  if (number) {
    const long was = std::stol(old);
    value = std::to_string(std::to_string(was + 1).size() > old.size() ? was - 1 : was + 1);
  } else {
    value = "typed" + std::to_string(n) + (old == "typed" + std::to_string(n) ? "x" : "");
  }
  return lumora::TypedText(field, value);
}

TEST_F(TypedFieldsTest, EveryTextFieldHoldsWhatWasTypedWhenOkIsPressedAtOnce) {
  // The proxy's fields are offered only with a manual proxy.
  SetRegValue(kDispatcherKey, "ManualProxy", 1u);
  SetRegValue(kDispatcherKey, "ManualUseProxy", 1u);
  // File Types, as the file agent's page opens it.
  const auto open_file_types = [this] {
    lumora::DialogModel frame(0, "frame");
    if (!frame.Create()) return;
    for (uint32_t i = 0; i < host_.agents.GetCountTotal(); ++i) {
      const CAgentRecord& record = host_.agents[i];
      if (record.type != 1 || record.vectors == nullptr) continue;
      HWND page = 0;
      record.vectors->propPageInit(frame.hwnd(), record.rootKey, &page);
      SendMessage(page, WM_COMMAND, MAKEWPARAM(file_agent::CPropPage::kFileTypes, BN_CLICKED),
                  static_cast<LPARAM>(
                      GetDlgItem(page, static_cast<INT>(file_agent::CPropPage::kFileTypes))));
      record.vectors->propPageDestroy();
    }
  };
  const Window kWindows[] = {
      {"options sheet",
       [this] {
         APropSheet::LastActivePage() = 0;
         APropSheet(host_).DoModal();
       },
       [](lumora::DialogModel& d) { return dynamic_cast<APropSheet*>(&d) != nullptr; }},
      {"File Types", open_file_types,
       [](lumora::DialogModel& d) { return d.template_id() == file_agent::COptionsDlg::kDialog; }},
      {"New Type", open_file_types,
       [](lumora::DialogModel& d) { return d.template_id() == file_agent::CNewExt::kDialog; },
       [](lumora::DialogModel& d) {
         if (d.template_id() != file_agent::COptionsDlg::kDialog) return false;
         d.Click(file_agent::COptionsDlg::kNewType);
         d.EndDialog(IDCANCEL);
         return true;
       }},
      {"index time", [] { brindo::AIndexTimeDlg().DoModal(); },
       [](lumora::DialogModel& d) { return dynamic_cast<brindo::AIndexTimeDlg*>(&d) != nullptr; }},
      {"debug", [] { brindo::CDebugDlg(nullptr).DoModal(); },
       [](lumora::DialogModel& d) { return dynamic_cast<brindo::CDebugDlg*>(&d) != nullptr; }},
  };
  // Each page is walked as it opens and after each choice of its radio
  // buttons and tabs, which show and enable fields; a field is typed in
  // under the first choice that offers it.
  int covered = 0;
  std::set<std::string> tried;
  std::map<std::string, std::string> left_out;  // field -> why
  for (const Window& window : kWindows) {
    for (int page = 0, pages = 1; page < pages; ++page) {
      for (int choice = -1, choices = 0; choice < choices; ++choice) {
        // Opens the window at the page, chooses, and gives the page's
        // token and fields.
        auto open_at = [&](const std::shared_ptr<Shown>& shown, std::vector<Field>* fields) {
          const std::vector<std::string> offered = Choices(shown->page_window);
          if (choice < 0) {
            choices = int(offered.size());
          } else if (size_t(choice) < offered.size()) {
            std::vector<Field> ignored;
            EXPECT_EQ(Press(PageOf(shown->window, shown->page_window, &ignored), offered[choice]),
                      303);
          }
          return PageOf(shown->window, shown->page_window, fields);
        };
        std::vector<Field> fields;
        WithWindow(window, page, [&](const std::shared_ptr<Shown>& shown) {
          pages = shown->pages;
          open_at(shown, &fields);
        });
        for (const Field& f : fields) {
          const std::string name =
              std::string(window.name) + ", page " + std::to_string(page) + ", control " + f.id;
          if (tried.count(name) != 0) continue;
          if (!f.unusable.empty()) {
            left_out.emplace(name, f.unusable);
            continue;
          }
          tried.insert(name);
          left_out.erase(name);
          SCOPED_TRACE(name);
          WithWindow(window, page, [&](const std::shared_ptr<Shown>& shown) {
            std::vector<Field> now;
            const std::string token = open_at(shown, &now);
            const auto it =
                std::find_if(now.begin(), now.end(), [&](const Field& g) { return g.id == f.id; });
            ASSERT_NE(it, now.end());
            const HWND field = it->hwnd;
            const std::string typed = ValueFor(field, covered);
            ASSERT_NE(typed, TextOf(field));
            EXPECT_EQ(Press(token, "a=click&w=" + std::to_string(GetDlgItem(shown->window, IDOK)),
                            field, typed),
                      303);
            ASSERT_TRUE(Eventually([&] { return shown->ok_heard.load(); }));
            std::lock_guard<std::mutex> lock(shown->mu);
            EXPECT_EQ(shown->at_ok[field], typed);
            ++covered;
          });
        }
      }
    }
  }
  std::string note = "\n typed:";
  for (const std::string& name : tried) note += "\n  " + name;
  note += "\n left out:";
  for (const auto& [name, why] : left_out) note += "\n  " + name + " (" + why + ")";
  std::printf("text fields typed then OK: %d; never offered to a person: %zu%s\n", covered,
              left_out.size(), note.c_str());
  // The sheet's pages alone hold more than this; an empty walk fails.
  EXPECT_GE(covered, 10);
}

}  // namespace
}  // namespace indexer
