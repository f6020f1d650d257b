// Test support: headless Chromium driven over its debugging pipe (fd 3 in,
// fd 4 out; messages are JSON texts each ended by a zero byte), one page
// at a time: opened, read and clicked with script run in it, its requests
// held on their way and let go, and captured as a PNG. Pages opened before
// stay open and may be driven again. Header-only; the browser is
// /usr/bin/chromium.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_root.h"

extern char** environ;

namespace lumora::testing {

class PipeBrowser {
 public:
  static constexpr char kChromium[] = "/usr/bin/chromium";
  // Every wait of the browser and its pages: long enough for a browser
  // starting on a machine loaded to four times its cores and more. A test
  // whose step must fail fast waits for what it observes on its own.
  static constexpr int kTimeoutSeconds = 90;

  explicit PipeBrowser(const std::string& profile) {
    std::filesystem::create_directories(profile);
    int to_browser[2], from_browser[2];
    if (pipe2(to_browser, O_CLOEXEC) != 0 || pipe2(from_browser, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {kChromium,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--window-size=1000,1400",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + profile,
                                     "about:blank"};
    std::vector<char*> c_argv;
    for (auto& a : argv) c_argv.push_back(a.data());
    c_argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_browser[0], 3);
    posix_spawn_file_actions_adddup2(&actions, from_browser[1], 4);
    const std::string err = profile + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, kChromium, &actions, nullptr, c_argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(to_browser[0]);
    close(from_browser[1]);
    out_ = to_browser[1];
    in_ = from_browser[0];
  }
  ~PipeBrowser() {
    if (out_ >= 0) close(out_);  // the browser ends when its pipe closes
    if (pid_ > 0) {
      int status;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (in_ >= 0) close(in_);
  }
  PipeBrowser(const PipeBrowser&) = delete;
  PipeBrowser& operator=(const PipeBrowser&) = delete;

  // Opens a page at `url` and attaches to it; false when the browser does
  // not answer.
  bool Open(const std::string& url) {
    const std::string target =
        Field(Call("Target.createTarget", "{\"url\":" + Quote(url) + "}"), "targetId");
    if (target.empty()) return false;
    session_ =
        Field(Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
              "sessionId");
    targets_[session_] = target;
    return !session_.empty();
  }
  // Closes `page` (as page() gave it), as a person closes its tab; whether
  // the browser did.
  bool Close(const std::string& page) {
    const auto it = targets_.find(page);
    return it != targets_.end() &&
           Call("Target.closeTarget", "{\"targetId\":\"" + it->second + "\"}")
                   .find("\"success\":true") != std::string::npos;
  }
  // Attaches to the browser's shared worker, whose script Eval then runs
  // in once it is driven; its session, "" when there is none.
  std::string SharedWorker() {
    const std::string targets = Call("Target.getTargets", "{}");
    const size_t type = targets.find("\"type\":\"shared_worker\"");
    if (type == std::string::npos) return "";
    const size_t id = targets.rfind("\"targetId\":\"", type);
    if (id == std::string::npos) return "";
    const std::string target = Field(targets.substr(id), "targetId");
    return Field(
        Call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
        "sessionId");
  }
  // The page driven now, as Drive takes it back after another was opened.
  const std::string& page() const { return session_; }
  // Drives `page` again, which stayed open meanwhile.
  void Drive(const std::string& page) { session_ = page; }
  // Runs `script` in the page; its value as a string ("" for none).
  std::string Eval(const std::string& script) {
    return Field(Call("Runtime.evaluate",
                      "{\"expression\":" + Quote(script) + ",\"returnByValue\":true}", true),
                 "value");
  }
  // Gives the field the selector names the focus, its text selected so that
  // typing replaces it; whether it took the focus.
  bool FocusField(const std::string& selector) {
    return Act("(function(){var i=document.querySelector(" + Quote(selector) +
               ");if(!i)return '';i.focus();i.select();"
               "return document.activeElement===i?'yes':''})()") == "yes";
  }
  // Runs an action script in a loaded page; its result. An action script
  // answers "no" when the control it acts on is not there (or not enabled)
  // and acts on nothing then; a page that the view's refresh reloads
  // meanwhile runs no script and answers nothing. Either way the script is
  // run again until the wait ends, never after it has acted: a script that
  // acted leaves its answer in the site's session storage, so an answer
  // lost to the page it led to still counts. REQUIRES: `script` is one
  // expression.
  std::string Act(const std::string& script) {
    const std::string mark = Quote("lumora.test.act." + std::to_string(++acts_));
    const std::string marked = "(function(){var r=(" + script +
                               ");try{if(r&&r!=='no')sessionStorage.setItem(" + mark +
                               ",r)}catch(e){}return r})()";
    std::string result;
    Eventually(
        [&] {
          if (Eval("document.readyState") != "complete") return false;
          result = Eval(marked);
          if (result.empty()) {
            result = Eval("(function(){try{return sessionStorage.getItem(" + mark +
                          ")||''}catch(e){return ''}})()");
          }
          return !result.empty() && result != "no";
        },
        std::chrono::seconds(kTimeoutSeconds));
    return result;
  }
  // Waits until `script` gives "yes" in a loaded page.
  bool WaitFor(const std::string& script) {
    return Eventually(
        [&] {
          return Eval("document.readyState === 'complete' && (" + script + ") ? 'yes' : 'no'") ==
                 "yes";
        },
        std::chrono::seconds(kTimeoutSeconds));
  }
  // Types `text` into the focused field, as the keyboard would.
  void Type(const std::string& text) {
    Call("Input.insertText", "{\"text\":" + Quote(text) + "}", true);
  }
  // Types `text` into the field `selector` names in place of its text, as
  // the keyboard would; typing that a page drawn again meanwhile lost is
  // typed again. Whether the field, focused, holds the text. A field with
  // unsent typing keeps its page (the view reloads none under it).
  bool TypeInto(const std::string& selector, const std::string& text) {
    return Eventually(
        [&] {
          if (!FocusField(selector)) return false;
          Type(text);
          return Eval("(function(){var i=document.querySelector(" + Quote(selector) +
                      ");return i&&document.activeElement===i&&i.value===" + Quote(text) +
                      "?'yes':'no'})()") == "yes";
        },
        std::chrono::seconds(kTimeoutSeconds));
  }
  // Waits until the page at an address holding `part` has loaded.
  bool WaitForPage(const std::string& part) {
    return WaitFor("location.href.includes(" + Quote(part) + ")");
  }
  // Writes the loaded page as it is shown to `path` (PNG); false on
  // failure. A page that reloads meanwhile is taken again.
  bool Screenshot(const std::string& path) {
    std::string data;
    Eventually(
        [&] {
          if (Eval("document.readyState") != "complete") return false;
          data = Field(Call("Page.captureScreenshot",
                            "{\"format\":\"png\",\"captureBeyondViewport\":true}", true),
                       "data");
          return !data.empty();
        },
        std::chrono::seconds(kTimeoutSeconds));
    if (data.empty()) return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << Base64Decode(data);
    return true;
  }

  // Lays pages out `width` by `height` CSS pixels, as a screen of that
  // size would (below 600 wide, as a phone); kept across navigations.
  bool SetSize(int width, int height) {
    return !Call("Emulation.setDeviceMetricsOverride",
                 "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
                     ",\"deviceScaleFactor\":1,\"mobile\":" + (width < 600 ? "true" : "false") +
                     "}",
                 true)
                .empty();
  }
  // Presses and releases `key` ("Enter", "Tab", "ArrowRight", "ArrowLeft",
  // "Space") on the focused element, as the keyboard would.
  void Press(const std::string& key) {
    int code = 0;
    std::string text;
    if (key == "Enter") code = 13, text = "\\r";
    if (key == "Tab") code = 9;
    if (key == "ArrowLeft") code = 37;
    if (key == "ArrowRight") code = 39;
    if (key == "Space") code = 32, text = " ";
    const std::string name = key == "Space" ? " " : key;
    const std::string common = ",\"key\":" + Quote(name) + ",\"code\":" + Quote(key) +
                               ",\"windowsVirtualKeyCode\":" + std::to_string(code);
    Call("Input.dispatchKeyEvent",
         "{\"type\":\"keyDown\"" + common +
             (text.empty() ? std::string() : ",\"text\":\"" + text + "\"") + "}",
         true);
    Call("Input.dispatchKeyEvent", "{\"type\":\"keyUp\"" + common + "}", true);
  }
  // Clicks the middle of the first element `selector` finds with the mouse,
  // Ctrl held when `ctrl`, as a person's hand would, the button held down
  // `hold_ms`, once a loaded page shows it; false when none did within the
  // wait.
  bool MouseClick(const std::string& selector, bool ctrl, int hold_ms = 0) {
    const std::string at = Act("(function(){var e=document.querySelector(" + Quote(selector) +
                               ");if(!e)return 'no';e.scrollIntoView({block:'center'});"
                               "var r=e.getBoundingClientRect();return Math.round(r.left+"
                               "r.width/2)+','+Math.round(r.top+r.height/2)})()");
    const size_t comma = at.find(',');
    if (comma == std::string::npos) return false;
    const std::string where =
        ",\"x\":" + at.substr(0, comma) + ",\"y\":" + at.substr(comma + 1) +
        ",\"button\":\"left\",\"clickCount\":1,\"modifiers\":" + (ctrl ? "2" : "0");
    Call("Input.dispatchMouseEvent", "{\"type\":\"mousePressed\"" + where + "}", true);
    // A person's press, not a wait for the page.
    if (hold_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    Call("Input.dispatchMouseEvent", "{\"type\":\"mouseReleased\"" + where + "}", true);
    return true;
  }
  // Runs the pages' own scripts, or not, in the page driven now from the
  // next load on.
  bool RunScripts(bool run) {
    return !Call("Emulation.setScriptExecutionDisabled",
                 std::string("{\"value\":") + (run ? "false" : "true") + "}", true)
                .empty();
  }
  // Holds each request of the page driven now whose address matches one
  // of `patterns` ('*' any run of characters, '?' one) before it is sent,
  // so that the page shown stays until the request is released; no
  // patterns hold none from now on. While a page's navigation is on its
  // way, the browser runs no script sent from here in it until the next
  // page is shown, so what must happen on the page shown is done by the
  // page's own script, which can make a request of its own to say so.
  bool HoldRequests(const std::vector<std::string>& patterns) {
    if (patterns.empty()) return !Call("Fetch.disable", "{}", true).empty();
    std::string list;
    for (const std::string& p : patterns) {
      list += (list.empty() ? "" : ",") + std::string("{\"urlPattern\":") + Quote(p) + "}";
    }
    return !Call("Fetch.enable", "{\"patterns\":[" + list + "]}", true).empty();
  }
  // The id of the next request held, and its address in `url`; "" when
  // none was within the wait.
  std::string NextHeld(std::string* url) {
    const std::string event = NextEvent("Fetch.requestPaused");
    *url = Field(event, "url");
    return Field(event, "requestId");
  }
  // Sends the held request `id` on.
  bool Release(const std::string& id) {
    return !Call("Fetch.continueRequest", "{\"requestId\":" + Quote(id) + "}", true).empty();
  }
  // The loaded page's accessibility tree, as the browser's JSON reply.
  std::string AccessibilityTree() { return Call("Accessibility.getFullAXTree", "{}", true); }

  static std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n') {
        out += "\\n";
        continue;
      }
      out += c;
    }
    return out + "\"";
  }

 private:
  static std::string Base64Decode(const std::string& in) {
    std::string out;
    int bits = 0, value = 0;
    for (char c : in) {
      int d;
      if (c >= 'A' && c <= 'Z') {
        d = c - 'A';
      } else if (c >= 'a' && c <= 'z') {
        d = c - 'a' + 26;
      } else if (c >= '0' && c <= '9') {
        d = c - '0' + 52;
      } else if (c == '+') {
        d = 62;
      } else if (c == '/') {
        d = 63;
      } else {
        continue;
      }
      value = (value << 6) | d;
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((value >> bits) & 0xFF);
      }
    }
    return out;
  }
  // The JSON string value of the first `"name":"` in `json`, unescaped.
  static std::string Field(const std::string& json, const std::string& name) {
    size_t p = json.find("\"" + name + "\":\"");
    if (p == std::string::npos) return "";
    std::string out;
    for (p += name.size() + 4; p < json.size() && json[p] != '"'; ++p) {
      if (json[p] != '\\' || p + 1 >= json.size()) {
        out += json[p];
        continue;
      }
      const char e = json[++p];
      if (e == 'n') {
        out += '\n';
      } else if (e == 't') {
        out += '\t';
      } else if (e == 'u' && p + 4 < json.size()) {
        const unsigned code = std::stoul(json.substr(p + 1, 4), nullptr, 16);
        out += code < 0x80 ? static_cast<char>(code) : '?';
        p += 4;
      } else {
        out += e;
      }
    }
    return out;
  }
  // Sends a command and returns its reply ("" when none came in time).
  std::string Call(const std::string& method, const std::string& params, bool in_page = false) {
    const int id = ++last_id_;
    std::string message =
        "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
    if (in_page) message += ",\"sessionId\":\"" + session_ + "\"";
    message += "}";
    message += '\0';
    if (out_ < 0 ||
        write(out_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
      return "";
    }
    return Next("{\"id\":" + std::to_string(id) + ",");
  }
  // The next event `method` names, kept or yet to come ("" when none came
  // in time).
  std::string NextEvent(const std::string& method) {
    const std::string mark = "{\"method\":\"" + method + "\"";
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->compare(0, mark.size(), mark) == 0) {
        std::string one = std::move(*it);
        events_.erase(it);
        return one;
      }
    }
    return Next(mark);
  }
  // The next message from the browser that starts with `mark` ("" when
  // none came in time). Events read on the way are kept, the latest 256;
  // other replies, to calls that gave up waiting, are dropped.
  std::string Next(const std::string& mark) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    for (;;) {
      size_t end;
      while ((end = buffer_.find('\0')) != std::string::npos) {
        std::string one = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (one.compare(0, mark.size(), mark) == 0) return one;
        if (one.compare(0, 10, "{\"method\":") == 0) {
          events_.push_back(std::move(one));
          if (events_.size() > 256) events_.pop_front();
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return "";
      pollfd p{in_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(in_, buf, sizeof buf);
      if (n <= 0) return "";
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  int last_id_ = 0;
  int acts_ = 0;  // Act calls made, naming each one's mark
  std::string session_;
  std::map<std::string, std::string> targets_;  // each opened page's target
  std::string buffer_;
  std::deque<std::string> events_;
};

}  // namespace lumora::testing
