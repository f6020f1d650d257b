// The frames between a process and the endpoint of a published window or
// thread (window_endpoint.cpp). Internal to the platform layer.
//
// Every integer is fixed32 little-endian unless marked; every frame travels
// length-prefixed (platform/rpc/unix_socket.h), one request and one reply per
// connection.
//
//   request  := kind:fixed8 target message wparam lparam timeout_ms copydata?
//               names? placement?
//     kind        1 post, 2 send, 3 describe, 4 show (wparam: the
//                 ShowWindow command; result: whether it was visible),
//                 5 child (wparam: a control id; result: the first child
//                 of target with that id, or 0), 6 find child (wparam: the
//                 child to start after, 0 for the first; result: the next
//                 child of target whose class and text match, or 0),
//                 7 position (SetWindowPos; wparam: the insert-after
//                 window; result: its BOOL), 8 move (MoveWindow; result:
//                 its BOOL), 9 foreground (SetForegroundWindow; result:
//                 its BOOL), 10 rect (GetWindowRect), 11 state (a
//                 control's check, selection, range and items), 12 control
//                 (a person's change to a control: message names what,
//                 1 check = wparam, 2 selection = wparam, 3 item wparam's
//                 check = lparam, 4 text = the text, 5 range position =
//                 wparam, 6 a tree's pointer rests on its wparam'th item in
//                 tree order (parents before their children) at the
//                 place lparam (a TVHT_ flag), 7 a click on the control's
//                 face: WM_LBUTTONDOWN and WM_LBUTTONUP posted to it;
//                 result: 1 when done)
//     target      the window handle, or the thread id at a thread endpoint;
//                 kinds 3, 5, 6, 10, 11 and 12 take any window of the
//                 published tree, and so do sends of WM_COMMAND and
//                 WM_NOTIFY
//     timeout_ms  how long the sender waits (send only; else 0)
//     copydata    present exactly when message is WM_COPYDATA:
//                 dwData cbData bytes[cbData]   (cbData <= kMaxCopyData)
//     notify      present exactly when message is WM_NOTIFY:
//                 hwndFrom idFrom code   (the NMHDR; only ever sent)
//     text        present exactly for kind 12: text:lp
//     names       present exactly for kind 6:
//                 class_given:fixed8 class:lp text_given:fixed8 text:lp
//                 (given 0: any, with an empty string; 1: must equal;
//                 lengths in their shortest varint form)
//     placement   present exactly for kinds 7 and 8:
//                 x y cx cy flags   (x..cy two's complement; flags the
//                 SWP_ flags of kind 7, the repaint BOOL of kind 8)
//   reply    := status:fixed8 result describe? rect? state?
//     status      0 done, 1 no such window or thread, 2 not handled in time,
//                 3 refused (malformed, or a message that carries a pointer)
//     result      the handler's result (send), else 0
//     describe    present exactly for a done describe:
//                 class:lp text:lp style thread_id process_id parent id
//                 menu   (parent 0 for the published window itself)
//                 (lp: varint32 length <= kMaxWireText, then the bytes)
//     rect        present exactly for a done rect request:
//                 left top right bottom   (two's complement)
//     state       present exactly for a done state request:
//                 check selection min max pos count (item:lp
//                 item_check)*count   (INTs two's complement; count <=
//                 kMaxWireItems; a tree's items are its items' texts in
//                 tree order, each item_check its state image, 0 for
//                 none)
// A reply is read knowing the kind of its request. Nothing may follow the
// last field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_geometry.h"
#include "platform/win_types.h"
#include "platform/windows/window_internal.h"

namespace lumora::internal {

enum WireKind : uint8_t {
  kWirePost = 1,
  kWireSend = 2,
  kWireDescribe = 3,
  kWireShow = 4,
  kWireChild = 5,
  kWireFindChild = 6,
  kWirePosition = 7,
  kWireMove = 8,
  kWireForeground = 9,
  kWireRect = 10,
  kWireState = 11,
  kWireControl = 12,
};

// What a control request (kWireControl) changes, in its message field.
enum WireControlChange : uint32_t {
  kChangeCheck = 1,
  kChangeSelection = 2,
  kChangeItemCheck = 3,
  kChangeText = 4,
  kChangeRange = 5,
  kChangeTreePointer = 6,
  kChangeFaceClick = 7,
};
enum WireStatus : uint8_t {
  kWireDone = 0,
  kWireNoTarget = 1,
  kWireNotInTime = 2,
  kWireRefused = 3,
};

constexpr uint32_t kMaxWireCopyData = 1u << 20;
constexpr size_t kMaxWireText = 1024;
constexpr uint32_t kMaxWireRequest = kMaxWireCopyData + 64;
constexpr uint32_t kMaxWireReply = 2 * kMaxWireText + 64;
constexpr uint32_t kMaxWireItems = 512;
constexpr uint32_t kMaxWireStateReply = kMaxWireItems * (kMaxWireText + 8) + 64;

struct WindowRequest {
  uint8_t kind = 0;
  uint32_t target = 0;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  uint32_t timeout_ms = 0;
  DWORD copy_kind = 0;         // dwData of a WM_COPYDATA
  std::string_view copy_data;  // its bytes; a view into the frame decoded
  // A find child's names; views into the frame decoded.
  bool class_given = false;
  std::string_view class_name;
  bool text_given = false;
  std::string_view text;
  // The NMHDR of a WM_NOTIFY.
  HWND notify_from = 0;
  UINT notify_id = 0;
  UINT notify_code = 0;
  // A control request's text; a view into the frame decoded.
  std::string_view text_value;
  // The placement of a position or move.
  INT x = 0;
  INT y = 0;
  INT cx = 0;
  INT cy = 0;
  UINT flags = 0;
};

struct WindowReply {
  uint8_t status = kWireRefused;
  LRESULT result = 0;
  bool has_window = false;
  RemoteWindow window;  // all but hwnd, which the caller knows
  bool has_rect = false;
  RECT rect{};
  bool has_state = false;
  RemoteControlState state;
};

// REQUIRES: copy_data.size() <= kMaxWireCopyData; class_name, text and
// text_value at most kMaxWireText bytes, empty when not given.
std::string EncodeWindowRequest(const WindowRequest& r);
// False for a malformed frame (short, overlong, an unknown kind, a
// WM_COPYDATA with no data block or too much data, names out of bounds).
bool DecodeWindowRequest(std::string_view frame, WindowRequest* r);

std::string EncodeWindowReply(const WindowReply& r);
// `kind`: the request's; a done rect reply carries the rectangle, any other
// may carry a description.
bool DecodeWindowReply(std::string_view frame, WindowReply* r, uint8_t kind = kWireDescribe);

}  // namespace lumora::internal
