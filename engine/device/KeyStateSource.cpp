/*
 * Reports which toolkit key codes are held by asking the X server. The constructor picks a display
 * (the borrowed one, else GDK's X11 display found with dlsym, else one it opens and later closes),
 * then turns a table of up to two key symbols per toolkit code into X key codes once. Each
 * Snapshot makes one keymap query and one pointer query, tests the key bits and adds the mouse
 * buttons and lock states from the pointer mask. Sources keeps an installed, borrowed source and a
 * system source created on first use; GetKeyStateSource prefers the installed one.
 */
#include "engine/device/KeyStateSource.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <cstring>

#include "engine/core/Log.h"

namespace {

// Up to two key symbols per key code (left and right variants).
struct KeySyms {
  KeySym first = NoSymbol;
  KeySym second = NoSymbol;
};

// The second symbol defaults to NoSymbol, so a key with one symbol leaves its second slot empty
// and it resolves to X key code 0.
void SetSyms(KeySyms* table, s32 code, KeySym first, KeySym second = NoSymbol) {
  table[code].first = first;
  table[code].second = second;
}

// The key symbols of every toolkit key code; codes without one stay empty.
void BuildSymbolTable(KeySyms* table) {
  SetSyms(table, KEY_BACK, XK_BackSpace);
  SetSyms(table, 9, XK_Tab);
  SetSyms(table, KEY_RETURN, XK_Return);
  SetSyms(table, 27, XK_Escape);
  SetSyms(table, 127, XK_Delete);
  // Printable characters are their own Latin-1 symbols; letters come as
  // their upper-case character and are looked up as the key's lower case.
  for (s32 c = KEY_SPACE; c < 127; ++c)
    SetSyms(table, c, static_cast<KeySym>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));

  SetSyms(table, 303, XK_Cancel);
  SetSyms(table, 305, XK_Clear);
  SetSyms(table, KEY_SHIFT, XK_Shift_L, XK_Shift_R);
  SetSyms(table, KEY_ALT, XK_Alt_L, XK_Alt_R);
  SetSyms(table, KEY_CONTROL, XK_Control_L, XK_Control_R);
  SetSyms(table, 309, XK_Menu);
  SetSyms(table, 310, XK_Pause);
  SetSyms(table, KEY_CAPITAL, XK_Caps_Lock);
  SetSyms(table, 312, XK_End);
  SetSyms(table, 313, XK_Home);
  SetSyms(table, KEY_LEFT, XK_Left);
  SetSyms(table, KEY_UP, XK_Up);
  SetSyms(table, KEY_RIGHT, XK_Right);
  SetSyms(table, KEY_DOWN, XK_Down);
  SetSyms(table, 318, XK_Select);
  SetSyms(table, 319, XK_Print);
  SetSyms(table, 320, XK_Execute);
  // Codes 319 and KEY_SNAPSHOT both take XK_Print, so they resolve to the same X key code and read
  // as held together.
  SetSyms(table, KEY_SNAPSHOT, XK_Print);
  SetSyms(table, 322, XK_Insert);
  SetSyms(table, 323, XK_Help);
  // X numbers XK_KP_0..XK_KP_9 consecutively, so code 324 + i takes keypad digit i.
  for (s32 i = 0; i < 10; ++i) SetSyms(table, 324 + i, XK_KP_0 + static_cast<KeySym>(i));
  SetSyms(table, 334, XK_KP_Multiply);
  SetSyms(table, 335, XK_KP_Add);
  SetSyms(table, 336, XK_KP_Separator);
  SetSyms(table, 337, XK_KP_Subtract);
  SetSyms(table, 338, XK_KP_Decimal);
  SetSyms(table, 339, XK_KP_Divide);
  // X numbers XK_F1..XK_F24 consecutively; i runs to 23, so the last code is 363, just below
  // KEY_NUMLOCK.
  for (s32 i = 0; i < 24; ++i) SetSyms(table, KEY_F1 + i, XK_F1 + static_cast<KeySym>(i));
  SetSyms(table, KEY_NUMLOCK, XK_Num_Lock);
  SetSyms(table, KEY_SCROLL, XK_Scroll_Lock);
  SetSyms(table, 366, XK_Prior);
  SetSyms(table, 367, XK_Next);
  SetSyms(table, 368, XK_KP_Space);
  SetSyms(table, 369, XK_KP_Tab);
  SetSyms(table, 370, XK_KP_Enter);
  for (s32 i = 0; i < 4; ++i) SetSyms(table, 371 + i, XK_KP_F1 + static_cast<KeySym>(i));
  SetSyms(table, 375, XK_KP_Home);
  SetSyms(table, 376, XK_KP_Left);
  SetSyms(table, 377, XK_KP_Up);
  SetSyms(table, 378, XK_KP_Right);
  SetSyms(table, 379, XK_KP_Down);
  SetSyms(table, 380, XK_KP_Prior);
  SetSyms(table, 381, XK_KP_Next);
  SetSyms(table, 382, XK_KP_End);
  SetSyms(table, 383, XK_KP_Begin);
  SetSyms(table, 384, XK_KP_Insert);
  SetSyms(table, 385, XK_KP_Delete);
  SetSyms(table, 386, XK_KP_Equal);
  SetSyms(table, 387, XK_KP_Multiply);
  SetSyms(table, 388, XK_KP_Add);
  SetSyms(table, 389, XK_KP_Separator);
  SetSyms(table, 390, XK_KP_Subtract);
  SetSyms(table, 391, XK_KP_Decimal);
  SetSyms(table, 392, XK_KP_Divide);
  SetSyms(table, 393, XK_Super_L);
  SetSyms(table, 394, XK_Super_R);
  SetSyms(table, 395, XK_Menu);
}

// The toolkit's X connection when the process runs GDK on X11, else null.
// Looked up at run time so that the device layer does not link the toolkit.
Display* ToolkitDisplay() {
  using GetDefault = void* (*)();
  using GetType = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  using GetXDisplay = Display* (*)(void*);
  // With RTLD_DEFAULT these symbols resolve only when GDK is already loaded in the process; if any
  // is missing the source falls back to its own connection.
  auto getDefault = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
  auto x11Type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_type"));
  auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
  auto xDisplay = reinterpret_cast<GetXDisplay>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
  if (!getDefault || !x11Type || !isA || !xDisplay) return nullptr;
  void* display = getDefault();
  // GDK's default display can be a non-X11 backend; only an X11 display has an Xlib connection to
  // hand back.
  if (!display || !isA(display, x11Type())) return nullptr;
  return xDisplay(display);
}

// The modifier bit (of the pointer query's mask) that a key symbol is bound
// to, 0 when it is bound to none.
unsigned int ModifierBitOf(Display* display, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(display, sym);
  // A symbol the current keyboard cannot produce has no key code, so it is bound to no modifier.
  if (code == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  unsigned int bit = 0;
  // Rows 0..7 are Shift, Lock, Control and Mod1..Mod5, so bit 1 << row matches the X mask bits;
  // Num Lock in row 4 gives 0x10 (Mod2Mask).
  for (int mod = 0; mod < 8 && !bit; ++mod)
    for (int i = 0; i < map->max_keypermod; ++i)
      if (map->modifiermap[mod * map->max_keypermod + i] == code) {
        bit = 1u << mod;
        // This leaves only the inner loop; the outer loop's !bit test stops the search after the
        // first match.
        break;
      }
  XFreeModifiermap(map);
  return bit;
}

class X11KeyStateSource : public KeyStateSource {
 public:
  explicit X11KeyStateSource(Display* borrowed) {
    display_ = borrowed ? borrowed : ToolkitDisplay();
    if (!display_) {
      display_ = XOpenDisplay(nullptr);
      // Only a connection opened here is owned, so the destructor never closes a borrowed or
      // toolkit display.
      owned_ = display_ != nullptr;
    }
    if (!display_) {
      // The early return leaves keys_ zeroed and root_ 0; Snapshot and IsLeftButtonDown test
      // display_ before any query.
      LogWarning(LOG_DEVICES, "No X display: every key and mouse button reads as released");
      return;
    }
    root_ = DefaultRootWindow(display_);
    KeySyms syms[KEY_CODE_COUNT];
    BuildSymbolTable(syms);
    for (s32 k = 0; k < KEY_CODE_COUNT; ++k) {
      // A symbol that is not on the keyboard resolves to 0, which IsDown never reads as held. The
      // mapping is read once, here.
      keys_[k][0] = syms[k].first != NoSymbol ? XKeysymToKeycode(display_, syms[k].first) : 0;
      keys_[k][1] = syms[k].second != NoSymbol ? XKeysymToKeycode(display_, syms[k].second) : 0;
    }
    // A lock bound to no modifier gives 0, and mask & 0 never marks it held.
    numLockBit_ = ModifierBitOf(display_, XK_Num_Lock);
    scrollLockBit_ = ModifierBitOf(display_, XK_Scroll_Lock);
  }
  ~X11KeyStateSource() override {
    if (owned_) XCloseDisplay(display_);
  }
  X11KeyStateSource(const X11KeyStateSource&) = delete;
  X11KeyStateSource& operator=(const X11KeyStateSource&) = delete;

  bool HasDisplay() const { return display_ != nullptr; }

  void Snapshot(u8 out[KEY_CODE_COUNT]) override {
    // Cleared first, so without a display every code reads 0.
    std::memset(out, 0, KEY_CODE_COUNT);
    if (!display_) return;
    char keymap[32];
    XQueryKeymap(display_, keymap);
    const unsigned int mask = PointerMask();
    for (s32 k = 0; k < KEY_CODE_COUNT; ++k)
      out[k] = static_cast<u8>(IsDown(keymap, keys_[k][0]) || IsDown(keymap, keys_[k][1]));
    // The table has no symbols for 301, 302 and 304, so these codes come only from the pointer
    // mask.
    out[KEY_LBUTTON] = (mask & Button1Mask) != 0;
    out[KEY_MBUTTON] = (mask & Button2Mask) != 0;
    out[KEY_RBUTTON] = (mask & Button3Mask) != 0;
    // A lock key reads as held while its lock is on.
    if (mask & LockMask) out[KEY_CAPITAL] = 1;
    if (mask & numLockBit_) out[KEY_NUMLOCK] = 1;
    if (mask & scrollLockBit_) out[KEY_SCROLL] = 1;
  }

  bool IsLeftButtonDown() override { return display_ && (PointerMask() & Button1Mask) != 0; }

 private:
  static bool IsDown(const char* keymap, KeyCode code) {
    // The keymap holds 32 bytes, one bit per X key code: code 50 is bit 2 of byte 6. Code 0 means
    // no key.
    return code != 0 && (static_cast<unsigned char>(keymap[code >> 3]) >> (code & 7)) & 1;
  }
  unsigned int PointerMask() {
    Window rootReturn, child;
    int rootX, rootY, x, y;
    // Starts at 0, so nothing reads as held if the query leaves the mask unwritten.
    unsigned int mask = 0;
    // On another screen the query answers false, but the mask still holds.
    XQueryPointer(display_, root_, &rootReturn, &child, &rootX, &rootY, &x, &y, &mask);
    return mask;
  }

  Display* display_ = nullptr;
  bool owned_ = false;
  Window root_ = 0;
  KeyCode keys_[KEY_CODE_COUNT][2] = {};
  unsigned int numLockBit_ = 0;
  unsigned int scrollLockBit_ = 0;
};

struct KeySourceState {
  KeyStateSource* installed = nullptr;
  std::unique_ptr<KeyStateSource> system;
};

KeySourceState& Sources() {
  // Created on first call; at exit it destroys the system source, which closes a display it
  // opened.
  static KeySourceState s;
  return s;
}

}  // namespace

KeyStateSource& GetKeyStateSource() {
  KeySourceState& s = Sources();
  if (s.installed) return *s.installed;
  // The system source is created once and kept, so SetKeyStateSource(nullptr) returns to the same
  // source.
  if (!s.system) s.system = MakeX11KeyStateSource();
  return *s.system;
}

void SetKeyStateSource(KeyStateSource* source) { Sources().installed = source; }

std::unique_ptr<KeyStateSource> MakeX11KeyStateSource(void* display) {
  return std::make_unique<X11KeyStateSource>(static_cast<Display*>(display));
}

bool X11KeyStateSourceHasDisplay(KeyStateSource& source) {
  // Any other source fails the cast and gives false.
  auto* x11 = dynamic_cast<X11KeyStateSource*>(&source);
  return x11 && x11->HasDisplay();
}
