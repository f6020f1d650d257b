// The window view's listener, its checks and its routes (see view_server.h).
#include "platform/view/view_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/cp1252.h"
#include "platform/files/fd.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/random_bytes.h"
#include "platform/mfc/CException.h"
#include "platform/net/html_escape.h"
#include "platform/net/http_request.h"
#include "platform/net/own_fetch.h"
#include "platform/net/port_record.h"
#include "platform/text_case.h"
#include "platform/view/known_list.h"
#include "platform/view/window_actions.h"
#include "platform/view/window_pages.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace lumora::view {

namespace {

constexpr int kMaxServing = 16;
// Connections waiting for their request or for a serving thread; more wait
// in the listener's backlog. Each holds at most a head and a body.
constexpr size_t kMaxWaiting = 512;
constexpr int kAcceptSliceMs = 200;
// Connections the kernel holds for the gatherer to accept.
constexpr int kBacklog = 128;
// A request's head and body must arrive whole within this from its accept.
constexpr uint64_t kRequestDeadlineMs = 3000;
// Form tokens kept, of each kind of load (ViewServer::Page).
constexpr size_t kMaxTokens = 256;
// Open windows and menus a page records as there when it was rendered.
constexpr size_t kMaxKnown = 256;

constexpr char kSecurityHeaders[] =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'self'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: same-origin\r\n"
    "Cache-Control: no-store\r\n";

// The pages' script. It reloads the page when what it shows changed (not
// while the person has unsent typing in a field, nor while a field is on
// its way), and keeps the person marked as watching while it is open. The
// page is one form. A check box, radio button, choice or number (marked
// data-send) asks for its action (data-do) when the person changes it. A
// text field (data-edit) sends its text in the background when the person
// leaves it, so that no press made meanwhile is lost: a press waits until
// the fields on their way have arrived, then submits the form, which
// carries every field (the view applies what the person typed and has not
// sent first). Enter in a one-line field (data-enter) presses the dialog's
// default button. The focus comes back to the same field after a reload. A
// window that opens while the page is open comes forward: the page goes to
// it, remembering where the person was, and goes back there when it
// closes. A page drawn again knows what was open when the page it
// replaces was drawn, so that a window opening meanwhile still comes
// forward. What the person typed and did not send when the page goes (a
// press on its way, a reload) comes back in the same field of the next
// page, unless the program has changed or disabled that field meanwhile,
// so typing into a page being replaced is not lost. A button pressed with
// Ctrl held says so ("k") and is sent from
// this page, where the browser would take Ctrl for another tab. The arrow
// keys, Home and End move along a tab strip. Once a press is on its way,
// the poll stops, so that no reload cancels it; nor does one come while a
// button or key is held down, which would drop the press it is making.
// The page holds the view's event stream, which tells the view that the
// person has it open whatever the browser does to its timers: through the
// shared worker of kPresenceWorker, which holds one for all of the
// browser's pages of the view, else on its own. The stream is opened with
// the page's load number (data-load), so that the view can tell the
// stream of the page it last sent from that of a page being left.
constexpr char kScript[] = R"js((function(){
var n=document.body.dataset.load||'';
function stay(){try{new EventSource('/present?n='+encodeURIComponent(n))}catch(e){}}
try{var sw=new SharedWorker('/present.js');sw.onerror=stay;sw.port.start();sw.port.postMessage(n)}
catch(e){stay()}
var b=document.body,p=b.dataset.page,d=b.dataset.digest,k=b.dataset.known||'',
S=window.sessionStorage,B='lumora.back',F='lumora.focus',form=document.getElementById('act');
function ours(t){return typeof t==='string'&&/^\/(w\/[0-9]{1,8})?$/.test(t)}
function stack(){try{var s=JSON.parse(S.getItem(B)||'[]');return Array.isArray(s)?s:[]}
catch(e){return[]}}
function push(t){if(!ours(t))return;var s=stack();s.push(t);if(s.length>20)s.shift();
S.setItem(B,JSON.stringify(s))}
function back(){var s=stack(),t='/';while(s.length){t=s.pop();if(ours(t)&&t!==p)break;t='/'}
S.setItem(B,JSON.stringify(s));location.replace(t)}
var from=new URLSearchParams(location.search).get('from');
if(from!==null&&from!==p)push(from);if(location.search)history.replaceState(null,'',p);
if(b.hasAttribute('data-closed')){back();return}
[].forEach.call(document.querySelectorAll('[data-mixed]'),function(e){e.indeterminate=true});
var f=S.getItem(F);S.removeItem(F);var e=f&&document.getElementById(f);
if(e)e.focus();else{e=document.querySelector('.box [data-default]');if(e)e.focus()}
var T='lumora.typed',y=null;try{y=JSON.parse(S.getItem(T)||'null')}catch(x){}S.removeItem(T);
if(y&&y.p===p&&form&&y.f&&typeof y.f==='object')Object.keys(y.f).forEach(function(n){
var t=form.elements[n],o=form.elements[n.replace(/^v/,'o')],w=y.f[n];
if(Array.isArray(w)&&t&&o&&t.hasAttribute&&t.hasAttribute('data-edit')&&!t.disabled&&
o.value===w[0])t.value=String(w[1])});
var carried=null;
function fields(){return form?[].slice.call(form.querySelectorAll('[data-edit]')):[]}
window.addEventListener('pagehide',function(){var f={},n=0;fields().forEach(function(t){
var o=form.elements[t.name.replace(/^v/,'o')],c=carried&&t.name in carried;
var was=c?carried[t.name]:t.defaultValue;
if(o&&t.value!==was){f[t.name]=[c?carried[t.name]:o.value,t.value];n++}});
if(n)S.setItem(T,JSON.stringify({p:p,f:f}))});
var sending=false,pending=[];
function keep(){var a=document.activeElement;if(a&&a.id)S.setItem(F,a.id)}
function press(spec){if(sending||!form)return;sending=true;keep();
Promise.all(pending).then(function(){var x=document.createElement('input');x.type='hidden';
x.name='do';x.value=spec;form.appendChild(x);carried={};fields().forEach(function(t){
if(!t.disabled)carried[t.name]=t.value});form.submit()})}
function edit(t){var o=form.elements[t.name.replace(/^v/,'o')],v=t.value;if(!o||o.value===v)return;
var q=new URLSearchParams();q.append('t',form.elements.t.value);q.append('do',t.dataset.do);
q.append(t.name,v);var w=fetch('/act',{method:'POST',body:q,redirect:'manual',
credentials:'same-origin',keepalive:true}).then(function(r){
if(r.type==='opaqueredirect'||r.ok){o.value=v;t.defaultValue=v}},function(){});
pending.push(w);w.then(function(){pending.splice(pending.indexOf(w),1)})}
document.addEventListener('submit',function(e){e.preventDefault();var s=e.submitter;
if(s&&s.name==='do')press(s.value)});
document.addEventListener('click',function(e){var t=e.target.closest&&
e.target.closest('button[name=do]');if(!t||!e.ctrlKey)return;e.preventDefault();
press(t.value+'&k=ctrl')},true);
document.addEventListener('change',function(e){var t=e.target;if(!t.hasAttribute)return;
if(t.hasAttribute('data-edit'))edit(t);else if(t.hasAttribute('data-send'))press(t.dataset.do)});
document.addEventListener('keydown',function(e){var t=e.target;if(!t.hasAttribute)return;
if(e.key==='Enter'&&!e.isComposing&&t.hasAttribute('data-enter')){e.preventDefault();
press(t.dataset.do+'&k=enter');return}
if(e.key==='Enter'&&!e.isComposing&&t.tagName==='INPUT'&&t.hasAttribute('data-send')&&
!/^(checkbox|radio)$/.test(t.type)){e.preventDefault();press(t.dataset.do);return}
if(t.getAttribute('role')==='tab'&&/^(ArrowLeft|ArrowRight|Home|End)$/.test(e.key)){
var l=[].slice.call(t.closest('[role=tablist]').querySelectorAll('[role=tab]')),
i=l.indexOf(t),n=l.length;i=e.key==='Home'?0:e.key==='End'?n-1:
(i+(e.key==='ArrowRight'?1:n-1))%n;e.preventDefault();l[i].focus();l[i].click()}});
var held=false;function hold(e){held=e.type==='pointerdown'||e.type==='keydown'}
['pointerdown','pointerup','pointercancel','keydown','keyup'].forEach(function(n){
document.addEventListener(n,hold,true)});window.addEventListener('blur',function(){held=false});
function typing(){var a=document.activeElement;return!!a&&(a.tagName==='TEXTAREA'||
a.tagName==='INPUT'&&/^(text|number)$/.test(a.type))&&a.value!==a.defaultValue}
function poll(){fetch('/poll?p='+encodeURIComponent(p)+'&d='+d+'&k='+encodeURIComponent(k),
{cache:'no-store'}).then(function(r){return r.text()}).then(function(t){if(sending)return;
if(t.indexOf('go ')===0&&ours(t.slice(3))){push(p);location.assign(t.slice(3));return}
if(t==='closed'){back();return}
if(t==='reload'&&!held&&!typing()&&!pending.length){keep();
location.replace(p+'?k='+encodeURIComponent(k));return}
setTimeout(poll,400)},function(){setTimeout(poll,2000)})}setTimeout(poll,400)})();
)js";

// The shared worker of the pages: one event stream for all of a browser's
// pages of the view, held while any of them is open. A page that comes
// gives its load number; the stream is opened again with it before the
// one held goes, so that the view learns that the person has the page it
// last sent.
constexpr char kPresenceWorker[] =
    "var s=null,n=null;onconnect=function(e){var p=e.ports[0];"
    "p.onmessage=function(m){var k=String(m.data);if(s&&k===n)return;n=k;var o=s;"
    "s=new EventSource('/present?n='+encodeURIComponent(k));if(o)o.close()};p.start()};\n";

// The look of the search pages: their fonts, colours and header bar; one
// column on a narrow screen.
constexpr char kStyle[] =
    "body{font-family:system-ui,sans-serif;margin:0;color:#1b1b1b;background:#fff;"
    "line-height:1.45}"
    "nav{background:#1d3f6e;color:#fff;padding:.75rem 1rem}nav a{color:#fff}"
    "main{padding:1rem;max-width:60rem;margin:0 auto}"
    "h1{font-size:1.6rem;margin:.5rem 0 1rem}h2{font-size:1.2rem;margin:.3rem 0 .6rem}"
    "section{border:1px solid #ddd;padding:.6rem 1rem;margin:.6rem 0}"
    "section.dialog{border:0;padding:0}section.page{background:#f3f6fa;border-color:#dde3ea}"
    "input,select,textarea,button{font:inherit}button{padding:.25rem .8rem}"
    "button.default{font-weight:600;border:2px solid #1d3f6e}"
    // The page is one form; its controls lay out as if it were not there.
    "form{display:contents}div.control{margin:.35rem 0}"
    // Enter's button, for browsers without script: pressed, never seen.
    "button.enter{position:absolute;left:-100vw;width:1px;height:1px;overflow:hidden;padding:0;"
    "border:0}"
    "div.control[data-kind=button]{display:inline-block;margin-right:.4rem}"
    // A control its program hides is not there for the person, whatever
    // its kind's display.
    "[hidden]{display:none!important}"
    "input[type=text]{width:24rem;max-width:100%;box-sizing:border-box;padding:.25rem}"
    "input[type=number]{width:7rem}"
    "textarea{width:100%;box-sizing:border-box;padding:.25rem}"
    "div.field>input{width:100%;box-sizing:border-box;background:#f7f7f7}"
    "select{padding:.2rem;max-width:100%;min-width:12rem}progress{width:20rem;max-width:100%}"
    "label.text,span.text{display:block;color:#333}"
    "div.row{display:flex;flex-wrap:wrap;align-items:baseline;column-gap:.8rem}"
    "div.row>div.control[data-kind=static]{flex:0 1 auto}"
    "div.row>div.control[data-kind=static]:has(>label.text){flex:0 0 6rem}"
    "div.row>div.control[data-kind=static]:has(>span.text:empty){display:none}"
    "div.row>div.control[data-kind=edit]{flex:1 1 16rem}"
    "div.row>div.control[data-kind=edit] input[type=text]{width:100%}"
    "fieldset.group{border:0;border-top:1px solid #ccd;padding:0;margin:1rem 0 .2rem;min-width:0}"
    "legend{font-weight:600;padding-right:.5rem;color:#1d3f6e}"
    "div.tabs{display:flex;flex-wrap:wrap;gap:.25rem;border-bottom:2px solid #1d3f6e}"
    "button.tab{border:1px solid #ccd;border-bottom:0;background:#f3f6fa;"
    "border-radius:.3rem .3rem 0 0}button.tab.current{background:#1d3f6e;color:#fff;"
    "font-weight:bold}li.sel>button.item,li.sel>label.item{font-weight:bold}"
    "li.greyed button{color:#999}"
    "ul.checks{list-style:none;padding-left:0;max-height:24rem;overflow:auto;"
    "border:1px solid #ccd;background:#fff}ul.checks>li{padding:.15rem .4rem;"
    "display:flex;flex-wrap:wrap;align-items:center;justify-content:space-between;gap:.4rem}"
    "span.state{color:#555;font-size:.9em}button.open{padding:0 .5rem}"
    "ul.tree{list-style:none;padding-left:1.2rem}"
    "li.item[data-depth='1']{margin-left:1.5rem}li.separator{list-style:none}"
    "section.box{max-width:32rem;margin:2rem auto;border:1px solid #99a;border-radius:.4rem;"
    "box-shadow:0 .3rem 1.2rem rgba(0,0,0,.25);padding:1rem 1.2rem;background:#fff}"
    "section.box h1{font-size:1.2rem;margin-top:0}"
    "section.box div.control[data-kind=static]{display:inline-block;vertical-align:top;"
    "max-width:calc(100% - 3.5rem)}"
    "section.box span#boxtext{white-space:pre-line}"
    "span.icon{display:inline-block;width:2.2rem;height:2.2rem;line-height:2.2rem;"
    "text-align:center;border-radius:50%;color:#fff;font-weight:bold;font-size:1.3rem;"
    "margin-right:.8rem;background:#1d3f6e}span.icon[data-icon=error]{background:#b00}"
    "span.icon[data-icon=warning]{background:#d08a00}"
    "section.box div.control[data-kind=button]{margin-top:1rem}"
    "ul,ol{margin:.2rem 0}.note,.message{color:#b00}.tip{color:#555}"
    ":focus-visible{outline:2px solid #1d3f6e;outline-offset:2px}"
    "@media (max-width:40rem){main{padding:.6rem}section{padding:.5rem .6rem}"
    "div.row>div.control[data-kind=static]:has(>label.text){flex-basis:100%}"
    "select{min-width:0;width:100%}}\n";

std::string StatusText(int status) {
  switch (status) {
    case 200:
      return "200 OK";
    case 303:
      return "303 See Other";
    case 400:
      return "400 Bad Request";
    case 403:
      return "403 Forbidden";
    case 404:
      return "404 Not Found";
    case 405:
      return "405 Method Not Allowed";
    case 431:
      return "431 Request Header Fields Too Large";
    default:
      return "503 Service Unavailable";
  }
}

std::string Digest(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// "12" -> 12: a page's load number; 0 (no load's) for anything else.
uint64_t ParseLoadNumber(const std::string& digits) {
  if (digits.empty() || digits.size() > 19) return 0;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

// A person's navigation to a page, which another site may start.
bool PersonsNavigation(const RequestHead& r) {
  const std::string* mode = r.Find("sec-fetch-mode");
  return mode != nullptr && AsciiLower(*mode) == "navigate" && r.method == "GET";
}

// A load a person did not make on our own pages: another site's
// navigation, or a page put in a frame (which only our own pages may
// show, and which a person does not act on).
bool NotOwnLoad(const RequestHead& r, uint16_t port) {
  const std::string dest = AsciiLower(r.Header("sec-fetch-dest"));
  return FromOtherSite(r, port) || dest == "iframe" || dest == "frame" || dest == "embed" ||
         dest == "object" || dest == "fencedframe";
}

// "123" -> 123: a window handle in decimal, none for anything else.
std::optional<HWND> ParseHandle(std::string_view digits) {
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v == 0 || v >= 0x1000000) return std::nullopt;
  return static_cast<HWND>(v);
}

// "/w/123" -> 123.
std::optional<HWND> WindowOfPage(const std::string& path) {
  if (path.compare(0, 3, "/w/") != 0) return std::nullopt;
  return ParseHandle(std::string_view(path).substr(3));
}

using FormFields = std::vector<std::pair<std::string, std::string>>;

// What a person typed in a field of the page and has not seen applied: its
// text differs from the text the page showed there.
struct Edit {
  HWND field;
  std::string text;
};

// The edits a press of the page's form carries, in the page's order; the
// field `own` is left out (the press is its own Enter or Set).
std::vector<Edit> EditsOf(const FormFields& fields, const std::map<std::string, std::string>& first,
                          HWND own) {
  std::vector<Edit> edits;
  std::set<HWND> seen;
  for (const auto& [name, text] : fields) {
    if (name.empty() || name[0] != 'v') continue;
    const std::optional<HWND> field = ParseHandle(std::string_view(name).substr(1));
    if (!field || *field == own || !seen.insert(*field).second) continue;
    const auto shown = first.find(FieldName('o', *field));
    if (shown != first.end() && shown->second != text) edits.push_back({*field, text});
  }
  return edits;
}

// A page's title, as escaped HTML: its heading's text, then the view's name.
std::string Title(const std::string& main) {
  const size_t open = main.find("<h1");
  const size_t start = open == std::string::npos ? open : main.find('>', open);
  const size_t end = start == std::string::npos ? start : main.find("</h1>", start);
  std::string heading;
  if (end != std::string::npos) {
    bool in_tag = false;
    for (size_t i = start + 1; i < end; ++i) {
      if (main[i] == '<') in_tag = true;
      if (!in_tag) heading += main[i];
      if (main[i] == '>') in_tag = false;
    }
  }
  // The heading is escaped already, as a title's text must be.
  return heading.empty() ? "Lumora windows" : heading + " - Lumora windows";
}

std::string PortFile() { return InstallationRuntimePath("view-port"); }

std::string TakenFile() { return InstallationRuntimePath("view-taken"); }

// The handles of the "view-taken" file, oldest first; empty when there is
// none.
std::vector<HWND> ReadTaken() {
  std::vector<HWND> out;
  std::string text;
  try {
    const UniqueFd fd = OpenReadOnly(TakenFile());
    if (!fd) return out;
    char buf[kMaxTakenUp * 12];
    const ssize_t n = ReadFull(fd.get(), buf, sizeof buf);
    if (n > 0) text.assign(buf, static_cast<size_t>(n));
  } catch (const CFileException&) {
    return out;
  }
  uint64_t h = 0;
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9' && h < 0x1000000) {
      h = h * 10 + static_cast<uint64_t>(c - '0');
      digits = true;
    } else {
      if (c == '\n' && digits && h < 0x1000000) out.push_back(static_cast<HWND>(h));
      h = 0;
      digits = false;
    }
  }
  return out;
}

std::mutex g_taken_mu;  // orders this process's writes of the file

bool TakenUp(HWND window) {
  const std::vector<HWND> taken = ReadTaken();
  return std::find(taken.begin(), taken.end(), window) != taken.end();
}

// With LUMORA_VIEW_LOG naming a file, each request, its answer and each
// change of the person's presence are added to it, a line each: what a
// browser and the view said to each other, for finding why a page did what
// it did on a busy machine. Form tokens appear cut to their first digits;
// of a field the person edited only its name appears, never what they typed
// (a password among it).
void LogLine(const std::string& line) {
  static const char* const path = getenv("LUMORA_VIEW_LOG");
  if (path == nullptr || *path == '\0') return;
  static std::mutex mu;
  static UniqueFd fd;
  std::lock_guard<std::mutex> l(mu);
  if (!fd) fd = OpenFd(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (!fd) return;
  const std::string text = std::to_string(GetClock()->NowMs()) + " " + line + "\n";
  WriteFull(fd.get(), text.data(), text.size());
}

bool Logging() {
  static const bool on = getenv("LUMORA_VIEW_LOG") != nullptr;
  return on;
}

// A request and its answer as LogLine writes them.
std::string Exchanged(const RequestHead& r, const std::string& body, int status,
                      const std::string& location, const std::string& type,
                      const std::string& answer) {
  std::string line = r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query);
  std::map<std::string, std::string> form;
  if (r.method == "POST" && ParseForm(body, &form)) {
    line += " t=" + form["t"].substr(0, 6) + " do=" + form["do"];
    for (const auto& [name, value] : form) {
      if (name.size() > 1 && name[0] == 'v') {
        const auto shown = form.find("o" + name.substr(1));
        if (shown != form.end() && shown->second != value) {
          line += " " + name + " edited";
        }
      }
    }
  }
  // One line, whatever a field held.
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  line += " -> " + std::to_string(status);
  if (!location.empty()) line += " " + location;
  if (type == "text/plain") {
    line += " " + answer.substr(0, std::min<size_t>(answer.find('\n'), 80));
  } else if (const size_t t = answer.find("name=\"t\" value=\""); t != std::string::npos) {
    line += " token " + answer.substr(t + 16, 6);
  }
  return line;
}

// This process's serving view, for ExpectPerson.
std::mutex g_running_mu;
ViewServer* g_running = nullptr;  // guarded by g_running_mu

}  // namespace

std::optional<uint16_t> RunningViewPort() {
  try {
    if (const uint16_t port = ReadLivePortRecord(PortFile()); port != 0) return port;
  } catch (const CFileException&) {
    // No runtime folder: no view published a port.
  }
  return std::nullopt;
}

std::string DesktopAwaitingNextWindow(uint16_t port) {
  std::string known;
  size_t n = 0;
  for (const OpenThing& thing : OpenThings()) {
    if (n++ == kMaxKnown) break;
    known += (known.empty() ? "" : ".") + thing.key;
  }
  return "http://127.0.0.1:" + std::to_string(port) + "/?k=" + known;
}

bool ExpectPerson() {
  std::lock_guard<std::mutex> l(g_running_mu);
  if (g_running == nullptr) return false;
  g_running->Expect();
  return true;
}

uint16_t ViewPortForLinks() { return RunningViewPort().value_or(kDefaultViewPort); }

void NoteTakenUp(HWND window) {
  std::lock_guard<std::mutex> l(g_taken_mu);
  std::vector<HWND> taken = ReadTaken();
  if (std::find(taken.begin(), taken.end(), window) != taken.end()) return;
  taken.push_back(window);
  if (taken.size() > kMaxTakenUp) taken.erase(taken.begin(), taken.end() - kMaxTakenUp);
  std::string text;
  for (HWND h : taken) text += std::to_string(h) + "\n";
  try {
    ReplaceFileContents(TakenFile(), text);
  } catch (const CFileException&) {
    // No runtime folder: windows of this process still see their own view.
  }
}

bool AwaitTakeUp(HWND window, uint32_t timeout_ms) {
  constexpr DWORD kLookMs = 100;
  const uint64_t deadline = DeadlineAfter(timeout_ms);
  const uint64_t watched_deadline = DeadlineAfter(std::max(timeout_ms, kTakeUpWatchedMs));
  for (;;) {
    if (!IsWindowVisible(window) || TakenUp(window)) return true;
    const uint64_t now = GetClock()->NowMs();
    if (now >= deadline && (now >= watched_deadline || !PersonWatching())) return false;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<INT>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    WaitForQueueInput(kLookMs);
  }
}

ViewServer::ViewServer(ViewOptions options) : options_(std::move(options)) {}

ViewServer::~ViewServer() { Stop(); }

bool ViewServer::Start(std::string* error) {
  if (listener_) return true;
  std::string last;
  const int tries = options_.first_port == 0 ? 1 : std::max(options_.ports_to_try, 1);
  for (int i = 0; i < tries && !listener_; ++i) {
    const uint32_t port = options_.first_port + static_cast<uint32_t>(i);
    if (port > 65535) break;
    listener_ = TcpListener::Listen("127.0.0.1", static_cast<uint16_t>(port), kBacklog, &last);
  }
  if (!listener_) {
    if (error != nullptr) *error = "no port for the window view: " + last;
    return false;
  }
  port_ = listener_->port();
  stop_ = false;
  HeldStreams::Options held;
  held.max_held = kMaxHeldStreams;
  held_.emplace(held, [this](size_t left) {
    LogLine("stream ended, " + std::to_string(left) + " held");
    if (left == 0) StreamsEnded();
  });
  // The links of the search pages follow; a view without one still serves.
  try {
    PublishPortRecord(PortFile(), port_);
  } catch (const CFileException&) {
  }
  accept_thread_ = std::thread([this] { AcceptLoop(); });
  std::lock_guard<std::mutex> l(g_running_mu);
  if (g_running == nullptr) g_running = this;
  return true;
}

void ViewServer::Stop() {
  {
    std::lock_guard<std::mutex> l(g_running_mu);
    if (g_running == this) g_running = nullptr;
  }
  if (!listener_) return;
  stop_ = true;
  if (accept_thread_.joinable()) accept_thread_.join();
  {
    std::unique_lock<std::mutex> l(mu_);
    ready_.clear();  // closed unanswered
    idle_cv_.wait(l, [&] { return serving_ == 0; });
  }
  gatherer_.reset();
  held_.reset();
  listener_.reset();
  if (seen_.exchange(false)) SetPersonWatching(false);
  try {
    WithdrawPortRecord(PortFile(), port_);
  } catch (const CFileException&) {
  }
}

void ViewServer::Seen(uint64_t for_ms) {
  {
    std::lock_guard<std::mutex> l(presence_mu_);
    present_until_ms_ = std::max(present_until_ms_, GetClock()->NowMs() + for_ms);
  }
  if (!seen_.exchange(true)) {
    SetPersonWatching(true);
    LogLine("person watching");
  }
}

void ViewServer::StreamsEnded() {
  std::lock_guard<std::mutex> l(presence_mu_);
  // A page loaded since the last stream opened is where the person went:
  // a browser asks for the next page before it lets the last one go, and
  // the next one's stream may come late on a busy machine.
  if (load_unstreamed_) return;
  // Otherwise what a page's load or poll gave the person is over: its page
  // was closed or left for another site.
  present_until_ms_ = GetClock()->NowMs() + kStreamEndMs;
}

void ViewServer::Expect() { Seen(); }

ViewServer::PersonAsking::PersonAsking(ViewServer* server) : server_(server) {
  server_->Seen();
  ++server_->asking_;
}

ViewServer::PersonAsking::~PersonAsking() {
  server_->Seen();
  --server_->asking_;
}

void ViewServer::CheckPresence() {
  if (!seen_ || asking_ > 0 || held_->held() > 0) return;
  {
    std::lock_guard<std::mutex> l(presence_mu_);
    if (GetClock()->NowMs() <= present_until_ms_) return;
  }
  if (seen_.exchange(false)) {
    SetPersonWatching(false);
    LogLine("person gone");
  }
}

void ViewServer::AcceptLoop() {
  HeadGatherer::Options options;
  options.head_timeout_ms = static_cast<int>(kRequestDeadlineMs);
  options.max_waiting = kMaxWaiting;
  options.slice_ms = kAcceptSliceMs;
  HeadGatherer::Handlers handlers;
  // Only loopback peers of this user; nothing of another's is read.
  handlers.admit = [this](TcpConnection& conn) {
    if (!conn.PeerIsLoopback()) return false;
    const std::optional<uid_t> peer = LoopbackPeerUid(conn, options_.tcp_table);
    return peer && *peer == getuid();
  };
  handlers.read = [this](WaitingHead& waiting) { return ReadHead(waiting); };
  handlers.done = [this](WaitingHead waiting) {
    if (!waiting.head.empty()) Ready(std::move(waiting));  // else closed before it asked
  };
  handlers.queued = [this] {
    std::lock_guard<std::mutex> l(mu_);
    return ready_.size();
  };
  handlers.tick = [this] { CheckPresence(); };
  // Serving threads, started from Run, hand refused connections back to it.
  gatherer_.emplace(options, std::move(handlers));
  gatherer_->Run(*listener_, stop_);
}

bool ViewServer::ReadHead(WaitingHead& waiting) {
  char buf[4096];
  const ssize_t n = waiting.connection.ReadAvailable(buf, sizeof buf);
  if (n == 0) return true;  // the peer has finished sending
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
    waiting.head.clear();
    return true;
  }
  waiting.head.append(buf, static_cast<size_t>(n));
  // The body is gathered here too, within the same deadline, so that a
  // body sent slowly holds no serving thread either.
  RequestHead request;
  size_t head_length = 0;
  switch (ParseRequestHead(waiting.head, kViewLimits, &request, &head_length)) {
    case HeadStatus::kIncomplete:
      return false;
    case HeadStatus::kDone:
      return waiting.head.size() - head_length >= request.content_length;
    case HeadStatus::kBad:
    case HeadStatus::kTooLong:
      break;
  }
  return true;
}

void ViewServer::Ready(WaitingHead waiting) {
  std::lock_guard<std::mutex> l(mu_);
  if (serving_ >= kMaxServing) {
    ready_.push_back(std::move(waiting));
    return;
  }
  ++serving_;
  std::thread([this, w = std::move(waiting)]() mutable { ServeQueue(std::move(w)); }).detach();
}

void ViewServer::ServeQueue(WaitingHead waiting) {
  std::optional<WaitingHead> next(std::move(waiting));
  while (next) {
    Serve(std::move(next->connection), std::move(next->head));
    next.reset();
    std::lock_guard<std::mutex> l(mu_);
    if (!ready_.empty() && !stop_) {
      next.emplace(std::move(ready_.front()));
      ready_.pop_front();
    }
  }
  std::lock_guard<std::mutex> l(mu_);
  --serving_;
  idle_cv_.notify_all();
}

void ViewServer::Serve(TcpConnection conn, std::string bytes) {
  conn.SetTimeouts(static_cast<int>(kRequestDeadlineMs), 5000);
  RequestHead request;
  size_t head_length = 0;
  HeadStatus status = ParseRequestHead(bytes, kViewLimits, &request, &head_length);
  if (status == HeadStatus::kIncomplete) return;  // the peer stopped before its head ended
  // The routes compare the decoded path.
  std::string path;
  if (status == HeadStatus::kDone && !UrlDecode(request.path, &path)) status = HeadStatus::kBad;
  Reply reply;
  if (status == HeadStatus::kTooLong) {
    // Never parsed: a cut head has lost the lines the checks read.
    reply.status = 431;
    reply.type = "text/plain";
    reply.body = "Request head too long\n";
  } else if (status == HeadStatus::kBad) {
    reply.status = 400;
    reply.type = "text/plain";
    reply.body = "Bad request\n";
  } else {
    // The gatherer hands on a whole body, or what came before the peer
    // stopped sending.
    if (bytes.size() - head_length < request.content_length) return;
    request.path = std::move(path);
    const std::string body = bytes.substr(head_length, request.content_length);
    const uint64_t start_ms = GetClock()->NowMs();
    reply = Route(request, body);
    if (Logging()) {
      LogLine(Exchanged(request, body, reply.status, reply.location, reply.type, reply.body) +
              " (" + std::to_string(GetClock()->NowMs() - start_ms) + " ms)");
    }
  }
  if (reply.hold) {
    // No length: the stream lasts until one side closes. The comment gets
    // the head through any buffering on the way.
    const std::string stream_head = "HTTP/1.1 200 OK\r\n" + std::string(kSecurityHeaders) +
                                    "Content-Type: text/event-stream\r\n"
                                    "Connection: close\r\n\r\n:\n\n";
    if (held_->Hold(conn, stream_head)) return;
    reply = Reply();
    reply.status = 503;
    reply.type = "text/plain";
    reply.body = "Too many pages open\n";
    LogLine("stream refused: " + std::to_string(kMaxHeldStreams) + " held");
  }
  std::string head = "HTTP/1.1 " + StatusText(reply.status) + "\r\n";
  head += kSecurityHeaders;
  if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
  head += "Content-Type: " + reply.type + "; charset=windows-1252\r\n";
  head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  // What the peer sent past a refused head is let go in the gatherer, so
  // that closing with it unread does not reset the reply away, and no
  // serving thread waits on the peer meanwhile.
  if (conn.WriteAll(head + reply.body) && status != HeadStatus::kDone) {
    gatherer_->Linger(std::move(conn));
  }
}

ViewServer::Reply ViewServer::Route(const RequestHead& r, const std::string& body) {
  Reply refused;
  refused.status = 403;
  refused.type = "text/plain";
  if (!HeadIsForThisServer(r, port_)) {
    refused.body = "Refused: not our host\n";
    return refused;
  }
  if (FromOwnFetch(r)) {
    refused.body = "Refused: this program's own fetching\n";
    return refused;
  }
  if (FromOtherSite(r, port_) && !PersonsNavigation(r)) {
    refused.body = "Refused: another site's request\n";
    return refused;
  }
  if (r.path == "/act") {
    if (r.method != "POST") {
      Reply no;
      no.status = 405;
      no.type = "text/plain";
      no.body = "Actions are posted\n";
      return no;
    }
    return Act(r, body);
  }
  if (r.method != "GET" && r.method != "HEAD") {
    Reply no;
    no.status = 405;
    no.type = "text/plain";
    no.body = "Pages are fetched\n";
    return no;
  }
  if (r.path == "/view.js" || r.path == "/view.css" || r.path == "/present.js") {
    Reply asset;
    asset.type = r.path == "/view.css" ? "text/css" : "text/javascript";
    asset.body = r.path == "/view.js" ? kScript : r.path == "/view.css" ? kStyle : kPresenceWorker;
    return asset;
  }
  if (r.path == "/present") {
    // Only our own pages' script (or their worker) holds the stream.
    const std::string* site = r.Find("sec-fetch-site");
    if (r.method != "GET" || (site != nullptr && AsciiLower(*site) != "same-origin")) {
      refused.body = "Refused\n";
      return refused;
    }
    std::map<std::string, std::string> q;
    const uint64_t load = ParseForm(r.query, &q) ? ParseLoadNumber(q["n"]) : 0;
    Seen();
    {
      std::lock_guard<std::mutex> l(presence_mu_);
      // Only the stream of the page last loaded says that the person has
      // it: a page being left may open its stream late on a busy machine,
      // while the next one is being made.
      if (load != 0 && load == navigations_) load_unstreamed_ = false;
    }
    Reply stream;
    stream.hold = true;
    stream.type = "text/event-stream";
    return stream;
  }
  if (r.path == "/poll") {
    std::map<std::string, std::string> q;
    Reply poll;
    poll.type = "text/plain";
    if (!ParseForm(r.query, &q)) {
      poll.status = 400;
      return poll;
    }
    // Only our own pages' script polls.
    const std::string* site = r.Find("sec-fetch-site");
    if (site != nullptr && AsciiLower(*site) != "same-origin") {
      refused.body = "Refused\n";
      return refused;
    }
    const PersonAsking asking(this);
    poll.body = PollAnswer(q["p"], q["d"], q["k"]);
    return poll;
  }
  const bool own = !NotOwnLoad(r, port_);
  return Page(r.path, r.query, own, own && PersonsNavigation(r));
}

std::string ViewServer::PollAnswer(const std::string& page, const std::string& digest,
                                   const std::string& known) {
  // What was open when the page was rendered; past kMaxKnown keys, the
  // rest are taken as new.
  const std::set<std::string> was = ParseKnownList(known, kMaxKnown);
  std::string forward;
  for (const OpenThing& thing : OpenThings()) {
    if (was.count(thing.key) == 0 && thing.page != page) forward = thing.page;
  }
  if (!forward.empty()) return "go " + forward;
  std::optional<std::string> now = Render(page, "");
  if (!now && WindowOfPage(page)) return "closed";
  return now && Digest(*now) == digest ? "same" : "reload";
}

std::string ViewServer::KnownNow() {
  std::string known;
  size_t n = 0;
  for (const OpenThing& thing : OpenThings()) {
    if (n++ == kMaxKnown) break;
    if (!known.empty()) known += '.';
    known += thing.key;
  }
  return known;
}

std::optional<std::string> ViewServer::Render(const std::string& path, const std::string& token,
                                              std::vector<HWND>* shown) {
  if (path == "/") return RenderDesktop(token);
  if (std::optional<HWND> h = WindowOfPage(path)) return RenderWindow(*h, token, shown);
  return std::nullopt;
}

ViewServer::Reply ViewServer::Page(const std::string& path, const std::string& query, bool own,
                                   bool navigation) {
  Reply reply;
  if (path != "/" && !WindowOfPage(path)) {
    reply.status = 404;
    reply.type = "text/plain";
    reply.body = "No such page\n";
    return reply;
  }
  // Only a person's own load of a page marks the person as there; a
  // navigation keeps them there while they read it (view_server.h).
  std::optional<PersonAsking> asking;
  if (own) asking.emplace(this);
  uint64_t load = 0;
  if (navigation) {
    Seen(std::max(options_.page_read_ms, options_.presence_ms));
    std::lock_guard<std::mutex> l(presence_mu_);
    load = ++navigations_;
    load_unstreamed_ = true;
  }
  std::optional<std::string> plain = Render(path, "");
  // Only a person's own load mints a form token. The tokens of loads the
  // browser marks as navigations and of unmarked loads (a program's, an old
  // browser's) are bounded apart, so that no run of unmarked loads pushes
  // out the person's.
  if (own && plain) {
    if (std::optional<HWND> h = WindowOfPage(path)) NoteTakenUp(*h);
  }
  const std::string token = own ? NewToken(path, navigation) : std::string();
  std::map<std::string, std::string> q;
  std::string known = KnownNow();
  if (ParseForm(query, &q) && q.count("k") != 0) {
    // Given back by our own redirect; kept only as the keys it parses to.
    known.clear();
    for (const std::string& key : ParseKnownList(q["k"], kMaxKnown)) {
      known += (known.empty() ? "" : ".") + key;
    }
  }
  // The page shown is rendered again with its token; a window that closed
  // in between is shown closed.
  std::vector<HWND> drawn;
  std::optional<std::string> shown = plain ? Render(path, token, &drawn) : std::nullopt;
  if (!shown) plain.reset();
  if (shown && !token.empty()) NoteShown(token, std::move(drawn));
  std::string main;
  if (shown) {
    main = std::move(*shown);
  } else {
    reply.status = 404;
    main = "<h1>Closed</h1><p>This window is not open.</p>";
  }
  reply.body =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"windows-1252\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      Title(main) +
      "</title><link rel=\"stylesheet\" href=\"/view.css\">"
      "<script src=\"/view.js\" defer></script></head><body data-page=\"" +
      HtmlEscape(path) + "\" data-digest=\"" + (plain ? Digest(*plain) : std::string("-")) +
      "\" data-known=\"" + HtmlEscape(known) + "\"" +
      (load != 0 ? " data-load=\"" + std::to_string(load) + "\"" : std::string()) +
      (plain ? "" : " data-closed") + "><nav><a href=\"/\">Desktop</a></nav><main>" + main +
      "</main></body></html>\n";
  return reply;
}

std::string ViewServer::NewToken(const std::string& path, bool navigation) {
  const std::string token = RandomHex(16);
  std::lock_guard<std::mutex> l(mu_);
  tokens_[token].path = path;
  std::deque<std::string>& order = navigation ? navigation_tokens_ : unmarked_tokens_;
  order.push_back(token);
  while (order.size() > kMaxTokens) {
    tokens_.erase(order.front());
    order.pop_front();
  }
  return token;
}

void ViewServer::NoteShown(const std::string& token, std::vector<HWND> shown) {
  std::sort(shown.begin(), shown.end());
  std::lock_guard<std::mutex> l(mu_);
  auto it = tokens_.find(token);
  if (it != tokens_.end()) it->second.shown = std::move(shown);
}

void ViewServer::KeepPressed(const std::string& token) {
  auto pressed = std::find(pressed_tokens_.begin(), pressed_tokens_.end(), token);
  if (pressed != pressed_tokens_.end()) {
    pressed_tokens_.erase(pressed);
  } else {
    for (std::deque<std::string>* order : {&navigation_tokens_, &unmarked_tokens_}) {
      auto it = std::find(order->begin(), order->end(), token);
      if (it != order->end()) order->erase(it);
    }
  }
  pressed_tokens_.push_back(token);
  while (pressed_tokens_.size() > kMaxTokens) {
    tokens_.erase(pressed_tokens_.front());
    pressed_tokens_.pop_front();
  }
}

ViewServer::Reply ViewServer::Act(const RequestHead& r, const std::string& body) {
  Reply refused;
  refused.status = 403;
  refused.type = "text/plain";
  const std::string* site = r.Find("sec-fetch-site");
  const std::string* origin = r.Find("origin");
  // Our own page's form: same-origin by the browser's word, or, from a
  // browser that does not say, by our Origin; and no mark of another site.
  const bool same_origin = site != nullptr
                               ? AsciiLower(*site) == "same-origin"
                               : origin != nullptr && OriginIsThisServer(*origin, port_);
  if (!same_origin || FromOtherSite(r, port_)) {
    refused.body = "Refused: not from our pages\n";
    return refused;
  }
  const std::string* type = r.Find("content-type");
  if (type == nullptr ||
      AsciiLower(type->substr(0, type->find(';'))) != "application/x-www-form-urlencoded") {
    refused.body = "Refused: not a form\n";
    return refused;
  }
  FormFields in_order;
  if (!ParseFormInOrder(body, &in_order)) {
    refused.status = 400;
    refused.body = "Bad form\n";
    return refused;
  }
  // The page's script sends a field as it is left in UTF-8, and says so; a
  // form the browser posts comes in the pages' code page.
  const std::string parameters = AsciiLower(type->substr(std::min(type->find(';'), type->size())));
  if (parameters.find("charset=utf-8") != std::string::npos) {
    for (auto& field : in_order) field.second = Utf8ToCp1252(field.second);
  }
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : in_order) fields.emplace(name, value);
  PageMade made;
  {
    std::lock_guard<std::mutex> l(mu_);
    auto it = tokens_.find(fields["t"]);
    if (fields["t"].empty() || it == tokens_.end()) {
      refused.body = "Refused: no page of ours gave this form\n";
      return refused;
    }
    made = it->second;
  }
  // The person who pressed waits for the answer.
  const PersonAsking asking(this);
  const std::string& page = made.path;
  // The action a button of the page names, else the form's own fields.
  std::map<std::string, std::string> action;
  if (fields.count("do") == 0) {
    action = fields;
  } else if (!ParseForm(fields["do"], &action)) {
    refused.status = 400;
    refused.body = "Bad form\n";
    return refused;
  }
  const HWND target = ParseHandle(action["w"]).value_or(0);
  const std::string kind = action["a"];
  // A control's own text or line travels under its name in the form.
  for (const char what : {'i', 'v'}) {
    const auto own = fields.find(FieldName(what, target));
    if (target != 0 && own != fields.end()) action.emplace(std::string(1, what), own->second);
  }
  const bool desktop_action = kind == "tray" || kind == "menu";
  const std::optional<HWND> page_window = WindowOfPage(page);
  const std::vector<Edit> edits =
      page_window ? EditsOf(in_order, fields, kind == "text" ? target : 0) : std::vector<Edit>();
  // Judged by what the page drew when it was made, not by the windows now:
  // a window opened or closed since changes nothing about what the person
  // saw and pressed.
  auto drawn = [&](HWND h) { return std::binary_search(made.shown.begin(), made.shown.end(), h); };
  const bool allowed =
      target != 0 && (desktop_action ? page == "/" : page_window && drawn(target)) &&
      std::all_of(edits.begin(), edits.end(), [&](const Edit& e) { return drawn(e.field); });
  if (!allowed) {
    refused.body = "Refused: not a window of this page\n";
    return refused;
  }
  {
    std::lock_guard<std::mutex> l(mu_);
    if (tokens_.count(fields["t"]) != 0) KeepPressed(fields["t"]);
  }
  // What was pressed has gone since the page was made: its page shows the
  // window as it is now, or closed.
  if (!desktop_action && !IsWindow(target)) {
    Reply gone;
    gone.status = 303;
    gone.type = "text/plain";
    gone.location = page;
    return gone;
  }
  std::set<std::string> before;
  for (const OpenThing& thing : OpenThings()) before.insert(thing.key);
  // What the person typed goes in first, field by field, as their hand
  // did; a field the program has disabled or hidden meanwhile takes none.
  for (const Edit& edit : edits) {
    std::string ignored;
    PerformAction("text", edit.field, {{"v", edit.text}}, &ignored);
  }
  // Enter presses what Enter in the last field typed in would.
  const HWND acted_on = kind == "enter" && !edits.empty() ? edits.back().field : target;
  std::string error;
  if (!PerformAction(kind, acted_on, action, &error)) {
    refused.status = 400;
    refused.body = error + "\n";
    return refused;
  }
  Reply done;
  done.status = 303;
  done.type = "text/plain";
  // The page comes back knowing what was open before the action, so that
  // a window the action opens late still comes forward by its poll.
  std::string known;
  for (const std::string& key : before) {
    if (known.size() + key.size() + 1 > kMaxKnown * 4) break;
    known += (known.empty() ? "" : ".") + key;
  }
  done.location = page + "?k=" + known;
  // A window the action opened comes forward at once; its page goes back
  // to this one when it closes.
  for (const OpenThing& thing : OpenThings()) {
    if (before.count(thing.key) == 0 && thing.page != page) {
      done.location = thing.page + "?from=" + page;
    }
  }
  return done;
}

}  // namespace lumora::view
