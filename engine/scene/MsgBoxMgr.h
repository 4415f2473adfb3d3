#pragma once
// Message boxes: small levels laid over the screen.
//
// A GUI is a level file "/levels/<GUI>.bin" (record "LEVEL" with the menu
// count "N_Menu", sections "Menu_<i>") whose menu actors are a box's body
// text (the menu named "backdrop") and its buttons. GUIs are loaded by name
// (LoadGUI), shared by reference count and kept until UnloadGUIs.
//
// The game opens a box with Add (a text id, a GUI name and a priority),
// shows it by its mode (1 shown, 2 shown and modal; 0 is updated but not
// drawn), reads its code after each frame and asks it to close. Codes: -2
// new, 6 opened, 7 busy (nothing pressed in this update), 1 "btn_ok",
// 2 "btn_yes", 3 "btn_no", 4 "btn_cancel", 5 "btn_retry", 0 any other
// button. A press counts when the touch goes down on a button that shows its
// selected look (look 1): the buttons' own behaviours give them that look.
//
// Each frame the level process calls Update before the level's actors (only
// the active box of highest priority runs; a later box of equal priority
// ranks above) and Draw after them (every shown box, the highest last).
// While a box is open (IsOpen) the level draws with a frame time of 0; while
// the highest box is modal as well (IsModal) the level's actors and its
// behaviour stand still.
//
// Ownership: the manager owns the GUIs and the open boxes. A box normally
// runs on its GUI's pool; a box whose GUI is already held by an open box
// gets a pool of its own, loaded from the same level file and freed with the
// box, so two boxes of one GUI keep their own texts and buttons. A box is
// freed at the first Update after its close request, and by CloseAll and
// UnloadGUIs (which free the open boxes first).
//
// Failures: a GUI whose level file is missing or damaged is not made
// (LoadGUI gives null, one error naming the file); Add of a GUI not loaded
// logs "MsgBoxMgr::Add: GUI not found: <name>" and opens nothing. GUI
// thread only.
#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class NodePool;
class MsgBoxGUI;

enum : u8 { MSGBOX_CLOSED = 0, MSGBOX_SHOWN = 1, MSGBOX_MODAL = 2 };

enum : s32 {
  MSGBOX_CODE_OTHER = 0,
  MSGBOX_CODE_OK = 1,
  MSGBOX_CODE_YES = 2,
  MSGBOX_CODE_NO = 3,
  MSGBOX_CODE_CANCEL = 4,
  MSGBOX_CODE_RETRY = 5,
  MSGBOX_CODE_OPENED = 6,
  MSGBOX_CODE_BUSY = 7,
  MSGBOX_CODE_NEW = -2
};

class MsgBox {
 public:
  typedef void (*Callback)(s32* code);

  s32 GetCode() const { return m_code; }
  // 0 not drawn, 1 shown, 2 shown and modal.
  void SetMode(u8 mode) { m_mode = mode; }
  u8 GetMode() const { return m_mode; }
  // The box goes at the manager's next Update.
  void RequestClose() { m_closeRequest = 1; }
  bool IsCloseRequested() const { return m_closeRequest != 0; }
  bool IsActive() const { return m_active != 0; }
  u8 GetPriority() const { return m_priority; }
  const Hash& GetTextId() const { return m_textId; }
  NodePool* GetPool() const { return m_pool; }
  // Called with the code after every update of the box (null: none).
  void SetCallback(Callback callback) { m_callback = callback; }
  // Two words the game keeps with the box; nothing here reads them.
  void SetUserWords(u32 a, u32 b) {
    m_user[0] = a;
    m_user[1] = b;
  }
  u32 GetUserWord(s32 i) const { return (i == 0 || i == 1) ? m_user[i] : 0; }

  // One frame of the box: busy, its pool's actors, then the code of a
  // button touched in its selected look.
  void Update();

 private:
  friend class MsgBoxMgr;
  friend struct MsgBoxState;
  MsgBox() = default;
  ~MsgBox();
  MsgBox(const MsgBox&) = delete;
  MsgBox& operator=(const MsgBox&) = delete;

  NodePool* m_pool = nullptr;
  NodePool* m_ownPool = nullptr;  // a pool of its own, or null
  MsgBoxGUI* m_gui = nullptr;
  u32 m_user[2] = {0, 0};
  Hash m_textId;
  s32 m_code = MSGBOX_CODE_NEW;
  Callback m_callback = nullptr;
  u8 m_priority = 0;
  u8 m_mode = MSGBOX_CLOSED;
  u8 m_active = 0;
  u8 m_closeRequest = 0;
  MsgBox* m_next = nullptr;
  MsgBox* m_prev = nullptr;
};

class MsgBoxMgr {
 public:
  // Nothing to start on this platform.
  static void Init();
  // The GUI of that name, one more reference; loaded from "/levels" when
  // missing. Null when its level file cannot be read (logged).
  static MsgBoxGUI* LoadGUI(const Hash& name);
  // The loaded GUI of that name without loading it, or null.
  static MsgBoxGUI* FindGUI(const Hash& name);
  // The GUI's pool (null for null).
  static NodePool* GetGUIPool(const MsgBoxGUI* gui);
  static s32 GetGUICount();
  // Frees the open boxes, then every GUI with its actors.
  static void UnloadGUIs();

  // Opens a box of the loaded GUI; null (logged) when it is not loaded.
  static MsgBox* Add(const Hash& textId, const Hash& gui, u8 priority);
  // Frees every open box at once; both flags are cleared.
  static void CloseAll();

  // Frees the boxes asked to close, runs the active box of highest
  // priority, and sets the two flags.
  static void Update();
  // Draws every active box whose mode is not 0, lowest priority first.
  static void Draw();
  // Recomputes the menu texts of every open box (after a language change).
  static void RefreshMenuTexts();

  // A box is open (the box-open flag).
  static bool IsOpen();
  // A box is open and the box run last is modal.
  static bool IsModal();
  static u32 GetOpenCount();
  // The open box of rank i (0: lowest priority), or null.
  static MsgBox* GetBox(u32 i);

  // Boxes run and drawn since the last CloseAll (what the level process
  // did with them).
  static u32 GetUpdateCount();
  static u32 GetDrawCount();
};
