#pragma once
// The message boxes as the level process sees them: one box at a time,
// shown (mode 1) or modal (mode 2). While a modal box is open, the level
// process freezes the level under it but for its lights and the menu
// pointer; while any box is open the level draws with a frame time of 0.
//
// The boxes' GUIs, buttons and codes come with the menus; until then a box
// is opened and closed here, Update and Draw step the open box, and a
// language change refreshes its texts. One process-wide state, GUI thread.
#include "engine/core/Types.h"

enum : u8 { MSGBOX_CLOSED = 0, MSGBOX_SHOWN = 1, MSGBOX_MODAL = 2 };

class MsgBoxMgr {
 public:
  // Opens the box in a mode (MSGBOX_SHOWN or MSGBOX_MODAL; other values
  // close it).
  static void Open(u8 mode);
  static void Close();
  static bool IsOpen();
  // Open and modal: the level under it is frozen.
  static bool IsModal();
  static u8 GetMode();

  static void Update();
  static void Draw();
  static void RefreshMenuTexts();

  // Frames stepped and drawn, and text refreshes, since the box opened.
  static u32 GetUpdateCount();
  static u32 GetDrawCount();
  static u32 GetRefreshCount();
};
