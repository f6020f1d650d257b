// Encoding and decoding of the window endpoint frames; the grammar is in
// window_wire.h.
#include "platform/windows/window_wire.h"

#include <cassert>

#include "platform/coding.h"
#include "platform/windows/window_messages.h"

namespace lumora::internal {

namespace {

// given:fixed8 name:lp. A name not given is empty and every length is in
// its shortest form, so that a request has one frame only.
bool GetName(Decoder* d, bool* given, std::string_view* name) {
  uint8_t flag;
  if (!d->GetFixed8(&flag) || flag > 1) return false;
  const char* start = d->position();
  if (!d->GetLengthPrefixed(name, kMaxWireText)) return false;
  const size_t used = static_cast<size_t>(d->position() - start);
  if (used != VarintLength(name->size()) + name->size()) return false;
  *given = flag == 1;
  return *given || name->empty();
}

}  // namespace

std::string EncodeWindowRequest(const WindowRequest& r) {
  assert(r.copy_data.size() <= kMaxWireCopyData);
  std::string out;
  out.push_back(static_cast<char>(r.kind));
  PutFixed32(&out, r.target);
  PutFixed32(&out, r.message);
  PutFixed32(&out, r.wparam);
  PutFixed32(&out, static_cast<uint32_t>(r.lparam));
  PutFixed32(&out, r.timeout_ms);
  if (r.message == WM_COPYDATA) {
    PutFixed32(&out, r.copy_kind);
    PutFixed32(&out, static_cast<uint32_t>(r.copy_data.size()));
    out.append(r.copy_data);
  }
  if (r.message == WM_NOTIFY) {
    PutFixed32(&out, r.notify_from);
    PutFixed32(&out, r.notify_id);
    PutFixed32(&out, r.notify_code);
  }
  if (r.kind == kWireControl) {
    assert(r.text_value.size() <= kMaxWireText);
    PutLengthPrefixed(&out, r.text_value);
  }
  if (r.kind == kWireFindChild) {
    assert(r.class_name.size() <= kMaxWireText && r.text.size() <= kMaxWireText);
    out.push_back(r.class_given ? 1 : 0);
    PutLengthPrefixed(&out, r.class_name);
    out.push_back(r.text_given ? 1 : 0);
    PutLengthPrefixed(&out, r.text);
  }
  if (r.kind == kWirePosition || r.kind == kWireMove) {
    PutFixed32(&out, static_cast<uint32_t>(r.x));
    PutFixed32(&out, static_cast<uint32_t>(r.y));
    PutFixed32(&out, static_cast<uint32_t>(r.cx));
    PutFixed32(&out, static_cast<uint32_t>(r.cy));
    PutFixed32(&out, r.flags);
  }
  return out;
}

bool DecodeWindowRequest(std::string_view frame, WindowRequest* r) {
  Decoder d(frame);
  WindowRequest out;
  uint32_t lparam;
  if (!d.GetFixed8(&out.kind) || !d.GetFixed32(&out.target) || !d.GetFixed32(&out.message) ||
      !d.GetFixed32(&out.wparam) || !d.GetFixed32(&lparam) || !d.GetFixed32(&out.timeout_ms)) {
    return false;
  }
  if (out.kind < kWirePost || out.kind > kWireControl) return false;
  out.lparam = static_cast<LPARAM>(lparam);
  if (out.message == WM_COPYDATA) {
    uint32_t size;
    if (!d.GetFixed32(&out.copy_kind) || !d.GetFixed32(&size) || size > kMaxWireCopyData ||
        !d.GetBytes(size, &out.copy_data)) {
      return false;
    }
  }
  if (out.message == WM_NOTIFY &&
      (!d.GetFixed32(&out.notify_from) || !d.GetFixed32(&out.notify_id) ||
       !d.GetFixed32(&out.notify_code))) {
    return false;
  }
  if (out.kind == kWireControl) {
    const char* start = d.position();
    if (!d.GetLengthPrefixed(&out.text_value, kMaxWireText) ||
        static_cast<size_t>(d.position() - start) !=
            VarintLength(out.text_value.size()) + out.text_value.size()) {
      return false;
    }
  }
  if (out.kind == kWireFindChild && (!GetName(&d, &out.class_given, &out.class_name) ||
                                     !GetName(&d, &out.text_given, &out.text))) {
    return false;
  }
  if (out.kind == kWirePosition || out.kind == kWireMove) {
    uint32_t v[4];
    if (!d.GetFixed32(&v[0]) || !d.GetFixed32(&v[1]) || !d.GetFixed32(&v[2]) ||
        !d.GetFixed32(&v[3]) || !d.GetFixed32(&out.flags)) {
      return false;
    }
    out.x = static_cast<INT>(v[0]);
    out.y = static_cast<INT>(v[1]);
    out.cx = static_cast<INT>(v[2]);
    out.cy = static_cast<INT>(v[3]);
  }
  if (!d.empty()) return false;
  *r = out;
  return true;
}

std::string EncodeWindowReply(const WindowReply& r) {
  std::string out;
  out.push_back(static_cast<char>(r.status));
  PutFixed32(&out, static_cast<uint32_t>(r.result));
  if (r.has_window) {
    PutLengthPrefixed(&out, std::string_view(r.window.class_name).substr(0, kMaxWireText));
    PutLengthPrefixed(&out, std::string_view(r.window.text).substr(0, kMaxWireText));
    PutFixed32(&out, r.window.style);
    PutFixed32(&out, r.window.thread_id);
    PutFixed32(&out, r.window.process_id);
    PutFixed32(&out, r.window.parent);
    PutFixed32(&out, r.window.id);
    PutFixed32(&out, r.window.menu);
  }
  if (r.has_state) {
    assert(r.state.items.size() <= kMaxWireItems &&
           r.state.item_checks.size() == r.state.items.size());
    for (INT v : {r.state.check, r.state.selection, r.state.min, r.state.max, r.state.pos}) {
      PutFixed32(&out, static_cast<uint32_t>(v));
    }
    PutFixed32(&out, static_cast<uint32_t>(r.state.items.size()));
    for (size_t i = 0; i < r.state.items.size(); ++i) {
      PutLengthPrefixed(&out, std::string_view(r.state.items[i]).substr(0, kMaxWireText));
      PutFixed32(&out, static_cast<uint32_t>(r.state.item_checks[i]));
    }
  }
  if (r.has_rect) {
    PutFixed32(&out, static_cast<uint32_t>(r.rect.left));
    PutFixed32(&out, static_cast<uint32_t>(r.rect.top));
    PutFixed32(&out, static_cast<uint32_t>(r.rect.right));
    PutFixed32(&out, static_cast<uint32_t>(r.rect.bottom));
  }
  return out;
}

bool DecodeWindowReply(std::string_view frame, WindowReply* r, uint8_t kind) {
  Decoder d(frame);
  WindowReply out;
  uint32_t result;
  if (!d.GetFixed8(&out.status) || !d.GetFixed32(&result)) return false;
  if (out.status > kWireRefused) return false;
  out.result = static_cast<LRESULT>(result);
  if (kind == kWireState && out.status == kWireDone) {
    uint32_t v[6];
    for (uint32_t& x : v) {
      if (!d.GetFixed32(&x)) return false;
    }
    if (v[5] > kMaxWireItems) return false;
    out.has_state = true;
    out.state.check = static_cast<INT>(v[0]);
    out.state.selection = static_cast<INT>(v[1]);
    out.state.min = static_cast<INT>(v[2]);
    out.state.max = static_cast<INT>(v[3]);
    out.state.pos = static_cast<INT>(v[4]);
    for (uint32_t i = 0; i < v[5]; ++i) {
      std::string_view item;
      uint32_t check;
      if (!d.GetLengthPrefixed(&item, kMaxWireText) || !d.GetFixed32(&check)) return false;
      out.state.items.emplace_back(item);
      out.state.item_checks.push_back(static_cast<INT>(check));
    }
    if (!d.empty()) return false;
  } else if (kind == kWireRect) {
    if (out.status != kWireDone) {
      if (!d.empty()) return false;
    } else {
      uint32_t v[4];
      if (!d.GetFixed32(&v[0]) || !d.GetFixed32(&v[1]) || !d.GetFixed32(&v[2]) ||
          !d.GetFixed32(&v[3]) || !d.empty()) {
        return false;
      }
      out.has_rect = true;
      out.rect = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]),
                      static_cast<LONG>(v[3])};
    }
  } else if (!d.empty()) {
    std::string_view cls, text;
    if (!d.GetLengthPrefixed(&cls, kMaxWireText) || !d.GetLengthPrefixed(&text, kMaxWireText) ||
        !d.GetFixed32(&out.window.style) || !d.GetFixed32(&out.window.thread_id) ||
        !d.GetFixed32(&out.window.process_id) || !d.GetFixed32(&out.window.parent) ||
        !d.GetFixed32(&out.window.id) || !d.GetFixed32(&out.window.menu) || !d.empty()) {
      return false;
    }
    out.has_window = true;
    out.window.class_name = std::string(cls);
    out.window.text = std::string(text);
  }
  *r = out;
  return true;
}

}  // namespace lumora::internal
