// The DDE bus: see dde.h for its frames and threads.
#include "platform/windows/dde.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/coding.h"
#include "platform/kernel/clock.h"
#include "platform/text_case.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/message_wait.h"
#include "platform/windows/window.h"

namespace {

using lumora::SocketStatus;
using lumora::UnixSocket;

constexpr uint8_t kFrameConnect = 1;
constexpr uint8_t kFrameTransact = 2;
constexpr uint8_t kReplyNothing = 0;
constexpr uint8_t kReplyFlags = 1;
constexpr uint8_t kReplyData = 2;
constexpr uint32_t kFrameCap = 2 * lumora::kDdeMaxBytes + 64;
// Real-time bound on one exchange of the helper thread; the caller's own
// time-out runs on the process's clock.
constexpr int kIoBoundMs = 30000;
constexpr int kConnectTimeoutMs = 5000;

constexpr UINT kMsgIncoming = WM_USER + 0x7D01;
constexpr UINT kMsgWake = WM_USER + 0x7D02;

// Handle values below this are flags, not data handles.
constexpr uintptr_t kFirstHandle = 0x10000;

struct StringEntry {
  std::string text;
  int refs = 0;
};

struct DataBlock {
  std::vector<BYTE> bytes;
};

struct Instance;

struct Conversation {
  Instance* inst = nullptr;
  bool server = false;
  std::shared_ptr<UnixSocket> socket;
  HSZ service = nullptr;
  HSZ topic = nullptr;
  bool busy = false;    // a client exchange is under way (owner thread only)
  bool broken = false;  // an exchange was abandoned; the stream is out of step
  bool closed = false;  // disconnected during its exchange; deleted when it ends
};

struct Service {
  std::string name;
  lumora::UnixListener listener;
  std::thread accept_thread;
};

struct Instance {
  DWORD id = 0;
  PFNCALLBACK callback = nullptr;
  HWND window = 0;
  UINT last_error = 0;
  std::atomic<bool> closing{false};
  std::atomic<int> active_threads{0};
  std::mutex mu;
  // The serving threads, one a server conversation, by id; guarded by mu.
  // A thread that ends lists its id in ended_serving (guarded by mu) and
  // posts kMsgWake; the next accept or the instance's end joins it.
  std::map<std::thread::id, std::thread> serving;
  std::vector<std::thread::id> ended_serving;
  std::map<std::string, std::unique_ptr<Service>> services;  // guarded by mu; key lower-cased
  std::vector<std::shared_ptr<UnixSocket>> server_sockets;   // guarded by mu
  std::vector<Conversation*> client_convs;                   // owner thread only
};

// Guards every table below.
std::mutex g_mu;
std::map<std::string, StringEntry*> g_strings;
std::set<const DataBlock*> g_blocks;
std::set<const Conversation*> g_convs;
std::map<DWORD, Instance*> g_instances;
DWORD g_next_instance = 1;
lumora::CredentialSource g_credentials;

Instance* FindInstance(DWORD id) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_instances.find(id);
  return it == g_instances.end() ? nullptr : it->second;
}

std::string TextOf(HSZ hsz) {
  if (hsz == nullptr) return "";
  std::lock_guard<std::mutex> lock(g_mu);
  return reinterpret_cast<StringEntry*>(hsz)->text;
}

bool LiveConversation(const Conversation* c) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_convs.count(c) != 0;
}

void ShutdownSocket(const std::shared_ptr<UnixSocket>& s) {
  if (s && s->valid()) ::shutdown(s->fd(), SHUT_RDWR);
}

bool CredentialsOf(int fd, lumora::PeerCredentials* out) {
  lumora::CredentialSource source;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    source = g_credentials;
  }
  return source ? source(fd, out) : lumora::KernelPeerCredentials(fd, out);
}

// One incoming connect, transaction or disconnect, handed to the owner
// thread as a sent message.
struct Incoming {
  uint8_t kind = 0;  // kFrameConnect, kFrameTransact, or 0 for a disconnect
  std::string service;
  std::string topic;
  Conversation* conv = nullptr;
  UINT type = 0;
  UINT format = 0;
  std::string item;
  bool has_data = false;
  std::string data;
  std::shared_ptr<UnixSocket> socket;
  // Results.
  Conversation* made = nullptr;
  HDDEDATA answer = nullptr;
  std::string answer_data;
  bool answer_is_data = false;
};

void DeleteConversation(Conversation* c) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_convs.erase(c);
  }
  DdeFreeStringHandle(0, c->service);
  DdeFreeStringHandle(0, c->topic);
  delete c;
}

// Runs on the instance's thread.
void HandleIncoming(Instance* inst, Incoming* in) {
  if (inst->closing) return;
  if (in->kind == kFrameConnect) {
    HSZ service = DdeCreateStringHandle(inst->id, in->service.c_str(), CP_WINANSI);
    HSZ topic = DdeCreateStringHandle(inst->id, in->topic.c_str(), CP_WINANSI);
    if (inst->callback(XTYP_CONNECT, 0, nullptr, topic, service, nullptr, 0, 0) != nullptr) {
      auto* c = new Conversation;
      c->inst = inst;
      c->server = true;
      c->socket = in->socket;
      c->service = service;
      c->topic = topic;
      {
        std::lock_guard<std::mutex> lock(g_mu);
        g_convs.insert(c);
      }
      in->made = c;
      inst->callback(XTYP_CONNECT_CONFIRM, 0, reinterpret_cast<HCONV>(c), topic, service, nullptr,
                     0, 0);
      return;
    }
    DdeFreeStringHandle(inst->id, service);
    DdeFreeStringHandle(inst->id, topic);
    return;
  }
  if (in->kind == 0) {
    inst->callback(XTYP_DISCONNECT, 0, reinterpret_cast<HCONV>(in->conv), nullptr, nullptr, nullptr,
                   0, 0);
    return;
  }
  HSZ item = DdeCreateStringHandle(inst->id, in->item.c_str(), CP_WINANSI);
  HDDEDATA data = nullptr;
  if (in->has_data) {
    data = DdeCreateDataHandle(inst->id, in->data.data(), static_cast<DWORD>(in->data.size()), 0,
                               item, in->format, 0);
  }
  HDDEDATA answer = inst->callback(in->type, in->format, reinterpret_cast<HCONV>(in->conv),
                                   in->conv->topic, item, data, 0, 0);
  if (data != nullptr) DdeFreeDataHandle(data);
  DdeFreeStringHandle(inst->id, item);
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(answer, &size);
  if (bytes != nullptr) {
    in->answer_is_data = true;
    in->answer_data.assign(reinterpret_cast<const char*>(bytes), size);
    DdeFreeDataHandle(answer);
  } else {
    in->answer = answer;
  }
}

bool Deliver(Instance* inst, Incoming* in) {
  lumora::ScopedParam param(in);
  return SendMessage(inst->window, kMsgIncoming, 0, param.param()) != 0;
}

// One server connection: frames until the peer closes or the instance ends.
void Serve(Instance* inst, std::shared_ptr<UnixSocket> socket) {
  Conversation* conv = nullptr;
  while (!inst->closing) {
    pollfd p{socket->fd(), POLLIN, 0};
    const int ready = ::poll(&p, 1, 200);
    if (ready == 0) continue;
    if (ready < 0 && errno == EINTR) continue;
    std::string frame;
    if (ready < 0 ||
        socket->ReceiveFrame(&frame, kFrameCap, kConnectTimeoutMs) != SocketStatus::kOk) {
      break;
    }
    lumora::Decoder d(frame);
    uint8_t kind = 0;
    if (!d.GetFixed8(&kind)) break;
    Incoming in;
    in.socket = socket;
    std::string reply;
    if (kind == kFrameConnect && conv == nullptr) {
      std::string_view service, topic;
      if (!d.GetLengthPrefixed(&service, lumora::kDdeMaxBytes) ||
          !d.GetLengthPrefixed(&topic, lumora::kDdeMaxBytes)) {
        break;
      }
      in.kind = kFrameConnect;
      in.service.assign(service);
      in.topic.assign(topic);
      Deliver(inst, &in);
      conv = in.made;
      reply.push_back(conv != nullptr ? 1 : 0);
      if (socket->SendFrame(reply, kConnectTimeoutMs) != SocketStatus::kOk || conv == nullptr)
        break;
      continue;
    }
    if (kind != kFrameTransact || conv == nullptr) break;
    uint32_t type = 0, format = 0;
    uint8_t has_data = 0;
    std::string_view item, data;
    if (!d.GetFixed32(&type) || !d.GetFixed32(&format) ||
        !d.GetLengthPrefixed(&item, lumora::kDdeMaxBytes) || !d.GetFixed8(&has_data) ||
        (has_data != 0 && !d.GetLengthPrefixed(&data, lumora::kDdeMaxBytes))) {
      break;
    }
    in.kind = kFrameTransact;
    in.conv = conv;
    in.type = type;
    in.format = format;
    in.item.assign(item);
    in.has_data = has_data != 0;
    in.data.assign(data);
    Deliver(inst, &in);
    if (in.answer_is_data) {
      reply.push_back(static_cast<char>(kReplyData));
      lumora::PutFixed32(&reply, 0);
      lumora::PutLengthPrefixed(&reply, in.answer_data.substr(0, lumora::kDdeMaxBytes));
    } else if (in.answer != nullptr) {
      reply.push_back(static_cast<char>(kReplyFlags));
      lumora::PutFixed32(&reply, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(in.answer)));
    } else {
      reply.push_back(static_cast<char>(kReplyNothing));
      lumora::PutFixed32(&reply, 0);
    }
    if (socket->SendFrame(reply, kConnectTimeoutMs) != SocketStatus::kOk) break;
  }
  if (conv != nullptr) {
    Incoming in;
    in.kind = 0;
    in.conv = conv;
    Deliver(inst, &in);
    DeleteConversation(conv);
  }
  {
    std::lock_guard<std::mutex> lock(inst->mu);
    auto& list = inst->server_sockets;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (*it == socket) {
        list.erase(it);
        break;
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(inst->mu);
    inst->ended_serving.push_back(std::this_thread::get_id());
  }
  inst->active_threads--;
  // Wakes DdeUninitialize, which waits for the count to reach 0 and joins
  // this thread before the window goes.
  PostMessage(inst->window, kMsgWake, 0, 0);
}

// Joins the serving threads that have ended.
void ReapServing(Instance* inst) {
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(inst->mu);
    for (const std::thread::id id : inst->ended_serving) {
      auto it = inst->serving.find(id);
      if (it == inst->serving.end()) continue;
      ended.push_back(std::move(it->second));
      inst->serving.erase(it);
    }
    inst->ended_serving.clear();
  }
  for (std::thread& t : ended) t.join();
}

void AcceptLoop(Instance* inst, Service* service) {
  for (;;) {
    UnixSocket s;
    const SocketStatus st = service->listener.Accept(&s, -1);
    if (st == SocketStatus::kRefused) continue;
    if (st != SocketStatus::kOk) break;
    auto socket = std::make_shared<UnixSocket>(std::move(s));
    ReapServing(inst);
    inst->active_threads++;
    // Under mu, so that the thread is listed before it can end (its end
    // takes mu).
    std::lock_guard<std::mutex> lock(inst->mu);
    inst->server_sockets.push_back(socket);
    std::thread thread(Serve, inst, socket);
    const std::thread::id id = thread.get_id();
    inst->serving.emplace(id, std::move(thread));
  }
}

void StopService(Service* s) {
  s->listener.Wake();
  if (s->accept_thread.joinable()) s->accept_thread.join();
  s->listener.Close();
}

// The state an exchange's helper thread shares with the waiting thread.
struct Exchange {
  std::atomic<bool> done{false};
  bool ok = false;
  std::string reply;
};

// Runs `io` over `socket` on a helper thread while the calling thread runs
// its messages, until it ends or `timeout_ms` of the process's clock pass.
// False on a time-out: the socket is then shut down, which ends the
// helper's I/O at once, and the helper is joined.
bool RunModal(DWORD timeout_ms, const std::shared_ptr<UnixSocket>& socket,
              std::function<bool(std::string*)> io, std::string* reply, bool* ok) {
  auto ex = std::make_shared<Exchange>();
  const DWORD waiter = lumora::CurrentThreadId();
  std::thread helper([ex, waiter, io = std::move(io)] {
    ex->ok = io(&ex->reply);
    ex->done = true;
    lumora::WakeMessageWait(waiter);
  });
  lumora::MessageWait wait;
  wait.done = [&ex] { return ex->done.load(); };
  wait.timeout_ms = timeout_ms;
  const bool finished = lumora::WaitRunningMessages(wait) == lumora::MessageWaitEnd::kDone;
  if (!finished) ShutdownSocket(socket);
  helper.join();
  if (!finished) return false;
  *ok = ex->ok;
  *reply = std::move(ex->reply);
  return true;
}

}  // namespace

UINT DdeInitialize(DWORD* inst_out, PFNCALLBACK callback, DWORD /*flags*/, DWORD /*reserved*/) {
  if (inst_out == nullptr || callback == nullptr) return DMLERR_INVALIDPARAMETER;
  auto* inst = new Instance;
  inst->callback = callback;
  inst->window = lumora::CreateWindowWithHandler(
      "LumoraDdeInstance", "", 0, 0, 0, [inst](HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        if (message == kMsgIncoming) {
          auto* in = static_cast<Incoming*>(lumora::ParamToPointer(l));
          if (in == nullptr) return LRESULT{0};
          HandleIncoming(inst, in);
          return LRESULT{1};
        }
        if (message == kMsgWake) return LRESULT{0};
        return DefWindowProc(hwnd, message, w, l);
      });
  if (inst->window == 0) {
    delete inst;
    return DMLERR_SYS_ERROR;
  }
  std::lock_guard<std::mutex> lock(g_mu);
  inst->id = g_next_instance++;
  g_instances[inst->id] = inst;
  *inst_out = inst->id;
  return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD id) {
  Instance* inst = FindInstance(id);
  if (inst == nullptr) return FALSE;
  DdeNameService(id, nullptr, nullptr, DNS_UNREGISTER);
  inst->closing = true;
  {
    std::lock_guard<std::mutex> lock(inst->mu);
    for (auto& s : inst->server_sockets) ShutdownSocket(s);
  }
  while (!inst->client_convs.empty())
    DdeDisconnect(reinterpret_cast<HCONV>(inst->client_convs.back()));
  // Serving threads may be inside a send to this thread: the wait runs
  // sent messages until each has ended (each posts kMsgWake at its end).
  MSG msg;
  while (inst->active_threads > 0) {
    lumora::WaitForQueueInput(INFINITE);
    PeekMessage(&msg, inst->window, kMsgWake, kMsgWake, PM_REMOVE);
  }
  ReapServing(inst);
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_instances.erase(id);
  }
  DestroyWindow(inst->window);
  delete inst;
  return TRUE;
}

UINT DdeGetLastError(DWORD id) {
  Instance* inst = FindInstance(id);
  if (inst == nullptr) return DMLERR_DLL_NOT_INITIALIZED;
  const UINT e = inst->last_error;
  inst->last_error = 0;
  return e;
}

HSZ DdeCreateStringHandle(DWORD /*inst*/, const char* text, int /*code_page*/) {
  if (text == nullptr || *text == '\0' || strlen(text) > lumora::kDdeMaxBytes) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  StringEntry*& e = g_strings[text];
  if (e == nullptr) {
    e = new StringEntry;
    e->text = text;
  }
  e->refs++;
  return reinterpret_cast<HSZ>(e);
}

BOOL DdeFreeStringHandle(DWORD /*inst*/, HSZ hsz) {
  if (hsz == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  auto* e = reinterpret_cast<StringEntry*>(hsz);
  if (--e->refs == 0) {
    g_strings.erase(e->text);
    delete e;
  }
  return TRUE;
}

BOOL DdeKeepStringHandle(DWORD /*inst*/, HSZ hsz) {
  if (hsz == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(g_mu);
  reinterpret_cast<StringEntry*>(hsz)->refs++;
  return TRUE;
}

DWORD DdeQueryString(DWORD /*inst*/, HSZ hsz, char* buffer, DWORD max, int /*code_page*/) {
  const std::string text = TextOf(hsz);
  if (buffer != nullptr && max > 0) {
    const size_t n = std::min<size_t>(text.size(), max - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<DWORD>(text.size());
}

HDDEDATA DdeCreateDataHandle(DWORD /*inst*/, const void* data, DWORD size, DWORD offset,
                             HSZ /*item*/, UINT /*format*/, UINT /*flags*/) {
  if (size > lumora::kDdeMaxBytes) return nullptr;
  auto* block = new DataBlock;
  block->bytes.resize(size);
  if (data != nullptr && size > 0) {
    memcpy(block->bytes.data(), static_cast<const BYTE*>(data) + offset, size);
  }
  std::lock_guard<std::mutex> lock(g_mu);
  g_blocks.insert(block);
  return reinterpret_cast<HDDEDATA>(block);
}

BYTE* DdeAccessData(HDDEDATA data, DWORD* size) {
  if (reinterpret_cast<uintptr_t>(data) < kFirstHandle) return nullptr;
  std::lock_guard<std::mutex> lock(g_mu);
  auto* block = reinterpret_cast<DataBlock*>(data);
  if (g_blocks.count(block) == 0) return nullptr;
  if (size != nullptr) *size = static_cast<DWORD>(block->bytes.size());
  // A non-null pointer even for no bytes, so that an empty block reads as data.
  static BYTE empty = 0;
  return block->bytes.empty() ? &empty : block->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA data) { return data != nullptr ? TRUE : FALSE; }

BOOL DdeFreeDataHandle(HDDEDATA data) {
  if (reinterpret_cast<uintptr_t>(data) < kFirstHandle) return FALSE;
  auto* block = reinterpret_cast<DataBlock*>(data);
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_blocks.erase(block) == 0) return FALSE;
  }
  delete block;
  return TRUE;
}

HDDEDATA DdeNameService(DWORD id, HSZ service, HSZ /*reserved*/, UINT command) {
  Instance* inst = FindInstance(id);
  if (inst == nullptr) return nullptr;
  if (command & DNS_UNREGISTER) {
    std::vector<std::unique_ptr<Service>> gone;
    {
      std::lock_guard<std::mutex> lock(inst->mu);
      if (service == nullptr) {
        for (auto& [key, s] : inst->services) gone.push_back(std::move(s));
        inst->services.clear();
      } else {
        auto it = inst->services.find(lumora::AsciiLower(TextOf(service)));
        if (it != inst->services.end()) {
          gone.push_back(std::move(it->second));
          inst->services.erase(it);
        }
      }
    }
    for (auto& s : gone) StopService(s.get());
    return reinterpret_cast<HDDEDATA>(1);
  }
  if (!(command & DNS_REGISTER)) return nullptr;
  const std::string name = TextOf(service);
  const std::string path = lumora::EndpointPath("dde-" + lumora::AsciiLower(name));
  if (path.empty()) {
    inst->last_error = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  auto s = std::make_unique<Service>();
  s->name = name;
  s->listener.SetCredentialSource(CredentialsOf);
  if (s->listener.Listen(path) != SocketStatus::kOk) {
    inst->last_error = DMLERR_DLL_USAGE;
    return nullptr;
  }
  Service* raw = s.get();
  s->accept_thread = std::thread(AcceptLoop, inst, raw);
  std::lock_guard<std::mutex> lock(inst->mu);
  inst->services[lumora::AsciiLower(name)] = std::move(s);
  return reinterpret_cast<HDDEDATA>(1);
}

HCONV DdeConnect(DWORD id, HSZ service, HSZ topic, void* /*context*/) {
  Instance* inst = FindInstance(id);
  if (inst == nullptr) return nullptr;
  const std::string service_text = TextOf(service);
  const std::string topic_text = TextOf(topic);
  const std::string path = lumora::EndpointPath("dde-" + lumora::AsciiLower(service_text));
  inst->last_error = DMLERR_NO_CONV_ESTABLISHED;
  if (path.empty()) return nullptr;
  auto socket = std::make_shared<UnixSocket>();
  if (UnixSocket::Connect(path, kConnectTimeoutMs, socket.get()) != SocketStatus::kOk) {
    return nullptr;
  }
  std::string frame(1, static_cast<char>(kFrameConnect));
  lumora::PutLengthPrefixed(&frame, service_text);
  lumora::PutLengthPrefixed(&frame, topic_text);
  std::string reply;
  bool ok = false;
  const bool finished = RunModal(
      kConnectTimeoutMs, socket,
      [socket, frame](std::string* out) {
        return socket->SendFrame(frame, kIoBoundMs) == SocketStatus::kOk &&
               socket->ReceiveFrame(out, kFrameCap, kIoBoundMs) == SocketStatus::kOk;
      },
      &reply, &ok);
  if (!finished || !ok || reply.size() != 1 || reply[0] != 1) {
    ShutdownSocket(socket);
    return nullptr;
  }
  auto* c = new Conversation;
  c->inst = inst;
  c->socket = std::move(socket);
  c->service = service;
  c->topic = topic;
  DdeKeepStringHandle(id, service);
  DdeKeepStringHandle(id, topic);
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_convs.insert(c);
  }
  inst->client_convs.push_back(c);
  inst->last_error = 0;
  return reinterpret_cast<HCONV>(c);
}

BOOL DdeDisconnect(HCONV hconv) {
  auto* c = reinterpret_cast<Conversation*>(hconv);
  if (c == nullptr || !LiveConversation(c) || c->closed) return FALSE;
  ShutdownSocket(c->socket);
  // A server conversation is deleted by its serving thread once the peer is
  // gone; a client one here.
  if (c->server) return TRUE;
  auto& list = c->inst->client_convs;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == c) {
      list.erase(it);
      break;
    }
  }
  // Disconnected from a message run inside its own exchange: the exchange
  // fails and deletes it.
  if (c->busy) {
    c->closed = true;
    return TRUE;
  }
  DeleteConversation(c);
  return TRUE;
}

HDDEDATA DdeClientTransaction(const void* data, DWORD size, HCONV hconv, HSZ item, UINT format,
                              UINT type, DWORD timeout_ms, DWORD* result) {
  auto* c = reinterpret_cast<Conversation*>(hconv);
  if (result != nullptr) *result = 0;
  if (c == nullptr || !LiveConversation(c) || c->server) return nullptr;
  Instance* inst = c->inst;
  if (type != XTYP_REQUEST && type != XTYP_POKE) {
    inst->last_error = DMLERR_INVALIDPARAMETER;
    return nullptr;
  }
  if (c->busy) {
    inst->last_error = DMLERR_REENTRANCY;
    return nullptr;
  }
  if (c->broken) {
    inst->last_error = DMLERR_SERVER_DIED;
    return nullptr;
  }
  if (size > lumora::kDdeMaxBytes) {
    inst->last_error = DMLERR_MEMORY_ERROR;
    return nullptr;
  }
  std::string frame(1, static_cast<char>(kFrameTransact));
  lumora::PutFixed32(&frame, type);
  lumora::PutFixed32(&frame, format);
  lumora::PutLengthPrefixed(&frame, TextOf(item));
  const bool has_data = data != nullptr && type == XTYP_POKE;
  frame.push_back(has_data ? 1 : 0);
  if (has_data) {
    lumora::PutLengthPrefixed(&frame, std::string_view(static_cast<const char*>(data), size));
  }
  std::string reply;
  bool ok = false;
  c->busy = true;
  auto socket = c->socket;
  const bool finished = RunModal(
      timeout_ms, socket,
      [socket, frame](std::string* out) {
        return socket->SendFrame(frame, kIoBoundMs) == SocketStatus::kOk &&
               socket->ReceiveFrame(out, kFrameCap, kIoBoundMs) == SocketStatus::kOk;
      },
      &reply, &ok);
  c->busy = false;
  if (c->closed) {
    DeleteConversation(c);
    inst->last_error = DMLERR_SERVER_DIED;
    return nullptr;
  }
  if (!finished) {
    c->broken = true;
    ShutdownSocket(socket);
    inst->last_error = type == XTYP_POKE ? DMLERR_POKEACKTIMEOUT : DMLERR_DATAACKTIMEOUT;
    return nullptr;
  }
  lumora::Decoder d(reply);
  uint8_t kind = 0;
  uint32_t flags = 0;
  std::string_view bytes;
  if (!ok || !d.GetFixed8(&kind) || !d.GetFixed32(&flags) ||
      (kind == kReplyData && !d.GetLengthPrefixed(&bytes, lumora::kDdeMaxBytes))) {
    c->broken = true;
    inst->last_error = DMLERR_SERVER_DIED;
    return nullptr;
  }
  if (result != nullptr) *result = flags;
  if (type == XTYP_POKE) {
    if (kind == kReplyFlags && (flags & DDE_FACK)) return reinterpret_cast<HDDEDATA>(1);
    inst->last_error = DMLERR_NOTPROCESSED;
    return nullptr;
  }
  if (kind != kReplyData) {
    inst->last_error = DMLERR_NOTPROCESSED;
    return nullptr;
  }
  return DdeCreateDataHandle(inst->id, bytes.data(), static_cast<DWORD>(bytes.size()), 0, item,
                             format, 0);
}

namespace lumora {

void SetDdeCredentialSource(CredentialSource source) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_credentials = std::move(source);
}

}  // namespace lumora
