#include "engine/scene/MsgBoxMgr.h"

namespace {

struct MsgBoxState {
  u8 mode = MSGBOX_CLOSED;
  u32 updates = 0;
  u32 draws = 0;
  u32 refreshes = 0;
};

MsgBoxState& State() {
  static MsgBoxState s;
  return s;
}

}  // namespace

void MsgBoxMgr::Open(u8 mode) {
  MsgBoxState& s = State();
  s.mode = (mode == MSGBOX_SHOWN || mode == MSGBOX_MODAL) ? mode : static_cast<u8>(MSGBOX_CLOSED);
  s.updates = 0;
  s.draws = 0;
  s.refreshes = 0;
}

void MsgBoxMgr::Close() { Open(MSGBOX_CLOSED); }
bool MsgBoxMgr::IsOpen() { return State().mode != MSGBOX_CLOSED; }
bool MsgBoxMgr::IsModal() { return State().mode == MSGBOX_MODAL; }
u8 MsgBoxMgr::GetMode() { return State().mode; }

void MsgBoxMgr::Update() {
  if (IsOpen()) ++State().updates;
}

void MsgBoxMgr::Draw() {
  if (IsOpen()) ++State().draws;
}

void MsgBoxMgr::RefreshMenuTexts() {
  if (IsOpen()) ++State().refreshes;
}

u32 MsgBoxMgr::GetUpdateCount() { return State().updates; }
u32 MsgBoxMgr::GetDrawCount() { return State().draws; }
u32 MsgBoxMgr::GetRefreshCount() { return State().refreshes; }
