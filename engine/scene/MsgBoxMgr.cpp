/*
 * Loads message-box GUIs from level files as node pools and keeps the open boxes in a doubly
 * linked list ordered by priority, lowest first. A GUI is loaded through the resource list, which
 * calls MsgBoxGUI::Load and so LoadGUIPool; Add links a box to the GUI's pool, or to a freshly
 * loaded pool of its own when another open box already shows that one. Each Update frees boxes
 * that asked to close and runs only the topmost active box, while Draw draws every active box from
 * the bottom up. Each pool call runs with that pool set as the engine's current pool, and all
 * state sits in one static reached through S().
 */
#include "engine/scene/MsgBoxMgr.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RResourceList.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

// One loaded GUI: its name, its holders and the pool of its actors.
class MsgBoxGUI {
 public:
  Hash name;
  u16 refCount = 0;
  std::unique_ptr<NodePool> pool;

  // What the GUI list asks for.
  static MsgBoxGUI* Load(const Hash& key, u32 flags);
  // Always logs and returns null, so the list can never copy a GUI.
  static MsgBoxGUI* Clone(MsgBoxGUI*, u32) {
    LogError(LOG_ENGINE, "Clone not allowed for MsgBoxGUI");
    return nullptr;
  }
};

namespace {

// The engine's current pool set for a scope and given back after it.
class CurrentPoolScope {
 public:
  // The previous pool is saved before the new one is set, so nested scopes give back each pool in
  // reverse order; copying is deleted so the restore happens exactly once.
  explicit CurrentPoolScope(NodePool* pool) : saved_(NodePool::GetCurrent()) { NodePool::SetCurrent(pool); }
  ~CurrentPoolScope() { NodePool::SetCurrent(saved_); }
  CurrentPoolScope(const CurrentPoolScope&) = delete;
  CurrentPoolScope& operator=(const CurrentPoolScope&) = delete;

 private:
  NodePool* saved_;
};

// A pool loaded from the GUI level file "/levels/<name>.bin" for the current
// screen, or null (one error naming the file).
std::unique_ptr<NodePool> LoadGUIPool(const char* name) {
  // Null, empty, slashes and ".." are refused, so the name can only reach one file inside /levels.
  if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) {
    LogError(LOG_LEVELS, "MsgBoxMgr::LoadGUI: \"%s\" is not a GUI name", name ? name : "");
    return nullptr;
  }
  std::unique_ptr<NodePool> pool(new NodePool);
  // A negative screen number is clamped to screen 0.
  const s32 screen = Process_GetScreen(PROCESS_SELECT_CURRENT);
  pool->SetScreen(screen < 0 ? 0u : static_cast<u32>(screen));
  const std::string label = std::string("/levels/") + name + ".bin";
  // The scope stays open through the load and gives back the previous pool on every return below.
  CurrentPoolScope current(pool.get());
  // Each PushDir is matched by the PopDir after both branches, so the caller's folder comes back
  // even when the folder or file is missing.
  RFile::PushDir(false);
  bool loaded = false;
  if (RFile::ChangeDir("/levels", false)) {
    const std::string file = std::string(name) + ".bin";
    if (!RFile::Exists(file.c_str())) {
      LogError(LOG_LEVELS, "MsgBoxMgr::LoadGUI: %s: no such file", label.c_str());
    } else {
      RDb store;
      // A damaged store is reported by the store itself; so is a pool that
      // cannot take it.
      if (store.Load(name)) loaded = pool->Load(store, label.c_str());
      // The store is unloaded whether or not the pool took it.
      store.Unload();
    }
  } else {
    LogError(LOG_LEVELS, "MsgBoxMgr::LoadGUI: %s: no folder /levels", label.c_str());
  }
  RFile::PopDir(false);
  // On failure the unique_ptr deletes the half-loaded pool.
  if (!loaded) return nullptr;
  return pool;
}

const struct {
  const char* name;
  s32 code;
} kButtonCodes[] = {{"btn_ok", MSGBOX_CODE_OK},
                    {"btn_yes", MSGBOX_CODE_YES},
                    {"btn_no", MSGBOX_CODE_NO},
                    {"btn_cancel", MSGBOX_CODE_CANCEL},
                    {"btn_retry", MSGBOX_CODE_RETRY}};

// A linear scan of the table; a name not in it, such as "btn_help", gives MSGBOX_CODE_OTHER.
s32 CodeOfButton(const Hash& name) {
  for (const auto& b : kButtonCodes)
    if (name == Hash(b.name)) return b.code;
  return MSGBOX_CODE_OTHER;
}

}  // namespace

MsgBoxGUI* MsgBoxGUI::Load(const Hash& key, u32) {
  std::unique_ptr<NodePool> pool = LoadGUIPool(key.GetName());
  if (!pool) return nullptr;
  MsgBoxGUI* gui = new MsgBoxGUI;
  gui->pool = std::move(pool);
  return gui;
}

// The manager's state: the GUI list, the open boxes (lowest priority first)
// and the two flags the level process reads.
struct MsgBoxState {
  RResourceList<MsgBoxGUI*> guis{16};
  MsgBox* head = nullptr;
  MsgBox* tail = nullptr;
  u32 count = 0;
  u8 boxOpen = 0;
  u8 modalHold = 0;
  u32 updates = 0;
  u32 draws = 0;

  // What the game leaves loaded at exit stays: its pools would reach the
  // process slots and the list-node pool, which may be gone by then.

  void Link(MsgBox* box, MsgBox* before) {
    // Inserts before `before`, or at the tail when it is null; with priorities 1 and 3 linked,
    // adding 2 puts the box between them, its m_prev the 1 box.
    box->m_next = before;
    box->m_prev = before ? before->m_prev : tail;
    if (box->m_prev)
      box->m_prev->m_next = box;
    else
      head = box;
    if (before)
      before->m_prev = box;
    else
      tail = box;
    ++count;
  }
  // The box must be in the list; its links are cleared and the count drops by one.
  void Unlink(MsgBox* box) {
    if (box->m_prev)
      box->m_prev->m_next = box->m_next;
    else
      head = box->m_next;
    if (box->m_next)
      box->m_next->m_prev = box->m_prev;
    else
      tail = box->m_prev;
    box->m_next = box->m_prev = nullptr;
    --count;
  }
  bool PoolHeld(const NodePool* pool) const {
    for (const MsgBox* b = head; b; b = b->m_next)
      if (b->m_pool == pool) return true;
    return false;
  }
  void Free(MsgBox* box) {
    Unlink(box);
    delete box;
  }
};

namespace {
MsgBoxState& S() {
  static MsgBoxState s;
  return s;
}
}  // namespace

MsgBox::~MsgBox() {
  // A pool of its own goes with the box; the GUI's stays with the GUI.
  delete m_ownPool;
}

void MsgBox::Update() {
  // The code falls back to BUSY each frame; only the first menu whose touch started is looked at,
  // and it sets the code only when its image state is 1.
  m_code = MSGBOX_CODE_BUSY;
  if (m_pool) {
    CurrentPoolScope current(m_pool);
    m_pool->Update();
    for (ActorListNode* n = m_pool->GetUpdateList().First(); n; n = n->next) {
      Menu* menu = Menu_Cast(n->actor);
      if (!menu || !menu->IsTouchStarted()) continue;
      const s32 code = CodeOfButton(menu->GetTemplate()->Name);
      if (menu->GetImageState() == 1) m_code = code;
      break;
    }
  }
  // The callback runs every frame, also while the code is BUSY.
  if (m_callback) m_callback(&m_code);
}

void MsgBoxMgr::Init() {}

MsgBoxGUI* MsgBoxMgr::LoadGUI(const Hash& name) {
  if (name.IsEmpty()) {
    LogError(LOG_LEVELS, "MsgBoxMgr::LoadGUI: a GUI needs a name");
    return nullptr;
  }
  return S().guis.Get(name, 0, true);
}

MsgBoxGUI* MsgBoxMgr::FindGUI(const Hash& name) { return S().guis.Find(name); }
NodePool* MsgBoxMgr::GetGUIPool(const MsgBoxGUI* gui) { return gui ? gui->pool.get() : nullptr; }
s32 MsgBoxMgr::GetGUICount() { return S().guis.Count(); }

// Boxes are closed first so that none keeps a pool of a GUI being released; refCount is forced to
// 1 before each Release, emptying the list from its end under its lock.
void MsgBoxMgr::UnloadGUIs() {
  CloseAll();
  MsgBoxState& s = S();
  RMutexLock hold(s.guis.Lock());
  while (s.guis.Count() > 0) {
    MsgBoxGUI* gui = s.guis.At(s.guis.Count() - 1);
    gui->refCount = 1;
    s.guis.Release(gui);
  }
}

MsgBox* MsgBoxMgr::Add(const Hash& textId, const Hash& guiName, u8 priority) {
  MsgBoxState& s = S();
  MsgBoxGUI* gui = s.guis.Find(guiName);
  if (!gui) {
    LogError(LOG_ENGINE, "MsgBoxMgr::Add: GUI not found: %s", guiName.GetName());
    return nullptr;
  }
  NodePool* pool = gui->pool.get();
  std::unique_ptr<NodePool> own;
  // A second box on the same GUI reloads the level file; if that fails no box is made.
  if (s.PoolHeld(pool)) {
    // The GUI's pool shows another box: this one gets its own.
    own = LoadGUIPool(guiName.GetName());
    if (!own) return nullptr;
    pool = own.get();
  }
  MsgBox* box = new MsgBox;
  box->m_gui = gui;
  box->m_pool = pool;
  // The box takes ownership of its own pool, which its destructor deletes.
  box->m_ownPool = own.release();
  MsgBox* before = s.head;
  while (before && before->m_priority <= priority) before = before->m_next;
  s.Link(box, before);

  box->m_textId.Copy(textId);
  box->m_code = MSGBOX_CODE_OPENED;
  box->m_priority = priority;
  {
    CurrentPoolScope current(pool);
    static const Hash kBackdrop("backdrop");
    // A GUI without a "backdrop" menu simply gets no text.
    if (Menu* backdrop = Menu_Cast(pool->FindByName(kBackdrop)))
      backdrop->GetMenuTemplate()->SetText(textId.GetName());
    Menu_RefreshPoolTexts(pool, true);
    pool->ResetBehaviors();
    for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) {
      n->actor->GetTransform().flags &= static_cast<u16>(~0x0001u);
      if (Menu* menu = Menu_Cast(n->actor)) menu->UpdatePointer();
    }
  }
  // The box only becomes active after its pool is prepared.
  box->m_active = 1;
  return box;
}

void MsgBoxMgr::CloseAll() {
  MsgBoxState& s = S();
  while (s.head) s.Free(s.head);
  s.boxOpen = 0;
  s.modalHold = 0;
  s.updates = 0;
  s.draws = 0;
}

void MsgBoxMgr::Update() {
  MsgBoxState& s = S();
  // The next link is read before Free deletes the box.
  for (MsgBox* b = s.head; b;) {
    MsgBox* next = b->m_next;
    if (b->m_closeRequest) s.Free(b);
    b = next;
  }
  // Walks down from the highest priority; only the first active box is updated and sets the modal
  // flag, and with no active box the flag keeps its old value unless no box is open.
  for (MsgBox* b = s.tail; b; b = b->m_prev) {
    if (!b->m_active) continue;
    s.modalHold = b->m_mode == MSGBOX_MODAL ? 1 : 0;
    b->Update();
    ++s.updates;
    break;
  }
  s.boxOpen = s.count != 0 ? 1 : 0;
  if (!s.boxOpen) s.modalHold = 0;
}

void MsgBoxMgr::Draw() {
  MsgBoxState& s = S();
  bool drew = false;
  for (MsgBox* b = s.head; b; b = b->m_next) {
    if (!b->m_active || b->m_mode == MSGBOX_CLOSED || !b->m_pool) continue;
    CurrentPoolScope current(b->m_pool);
    b->m_pool->Draw();
    drew = true;
  }
  // Counts frames that drew at least one box, not boxes.
  if (drew) ++s.draws;
}

void MsgBoxMgr::RefreshMenuTexts() {
  for (MsgBox* b = S().head; b; b = b->m_next) {
    if (!b->m_pool) continue;
    CurrentPoolScope current(b->m_pool);
    Menu_RefreshPoolTexts(b->m_pool, false);
  }
}

bool MsgBoxMgr::IsOpen() { return S().boxOpen != 0; }
bool MsgBoxMgr::IsModal() { return S().boxOpen != 0 && S().modalHold != 0; }
u32 MsgBoxMgr::GetOpenCount() { return S().count; }

// Indexes from the lowest priority; an index past the end gives null, e.g. index 1 with one open
// box.
MsgBox* MsgBoxMgr::GetBox(u32 i) {
  MsgBox* b = S().head;
  while (b && i--) b = b->m_next;
  return b;
}

u32 MsgBoxMgr::GetUpdateCount() { return S().updates; }
u32 MsgBoxMgr::GetDrawCount() { return S().draws; }
