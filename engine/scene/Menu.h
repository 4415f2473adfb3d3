#pragma once
// Menu actors (class 5): every button, label, counter, slider, gauge and
// icon of a screen.
//
// A menu shows either a 2D image set (normal, selected and disabled looks,
// drawn as sprites of the screen's sprite table) or a 3D scene (one mesh per
// look), optionally with a text printed in a box through a font, and keeps
// the pointer state of the touch point over itself. What a menu does when
// pressed is its behaviour's business: behaviours read the pointer bits and
// the pads, change the look and option, and queue the template's action in
// the screen's MenuProps (MenuProps.h). The template names its game logic by
// indexes into the game's callback tables (MenuCallbacks.h).
//
// Template keys (NodeMenu, read after the common template keys; RDb type
// codes in parentheses, defaults after '='):
//   "AnimCount" s32 (13) = 0, "Anim_<i>" text (37): animated images
//   "MeshName" text (37): the image set (2D) or scene (3D) name
//   "FontID" text (37): the font
//   "PrintAnim_SFX", "SFX_Action", "SFX_WrongAction", "SFX_Selection" text
//   text rectangle: revision below 17 the floats (1) "Rectangle MinX",
//     "Rectangle MinZ", "Rectangle MaxX", "Rectangle MaxZ" (truncated), else
//     u16 (12) "Rect_x0", "Rect_y0", "Rect_x1", "Rect_y1"; = 0, 0, 100, 100
//   texts: revision below 20 "TextID" text (35) gives a one-text list; when
//     it gives none, or from revision 20, "OptionList" text (35), a list of
//     text-table keys separated by ';', read only when "OptNum" u8 (7) is
//     above 0, with "StartOpt" u8 (7)
//   "ExtraValue" f32 (2) = 0, "textureAnimSpeed" f32 (2) = 1
//   "MenuID" s8 (11) = -1: the voice number; negative takes no part in
//     navigation
//   "Disabled" flag (14) = 0, "PrintAnim_Speed" u8 (7) = 0 (characters per
//     second of the typewriter; 0 prints at once)
//   "Color_Text" u16 colour id (8) = 65535 (none); "Color_Text_s" and
//     "Color_Text_d" default to it
//   "Alignment" s8 (11) = 1, "TextParams" s8 (11) = -1, "Interline" s8 = 0
//   "bImage" flag (14) = 0: 1 for a 2D image menu
//   "ActionParams", "ActionParamsExtra" text (35)
//   "SelectionButton" u16 (8) = 1 (the pad's A button)
//   "OnAction", "OnActionExtra", "OnConfirmAction", "OnDisable", "OnValue",
//     "OnChangeMe" s8 (11) = -1: indexes into the callback tables
//   "hspot_x", "hspot_y" u16 (12) = 0: the sprite's anchor
//
// Images live in "/menu": the normal look N, the selected N + "_s", the
// disabled N + "_d", and the one-bit hit mask "k_" + N. An animated image
// (its name says so, see RImage::IsAnimatedName) becomes a timeline whose
// texture-frame track loops over the image's frames.
//
// Texts: the option's key is looked up in the current language when the
// text is refreshed, never per frame. With a text provider ("TextParams")
// and a text, the provider's text replaces the first "%s" of the text and
// "%%" gives "%"; any other '%' stays as it is (a text is never used as a
// format). With the provider alone, its text; with the text alone, the text.
//
// Ownership: the template owns its copies of the text list and parameters
// and holds its four sounds; the menu owns its images, mask, animations and
// typewriter, and holds one reference on its font.
#include <memory>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/MenuCallbacks.h"

class FontPrint;
class NodePool;
class RDb;
class REventTable;
class RTexture;
class Sfx;
struct TypewriterText;

// Looks.
enum : s8 { MENU_LOOK_ALL = -1, MENU_LOOK_NORMAL = 0, MENU_LOOK_SELECTED = 1, MENU_LOOK_DISABLED = 2, N_MENUSTATE = 3 };
// Each look's suffix ("", "_s", "_d"): the look's picture is the menu's
// picture name with it, its text colour the key "Color_Text" with it. The
// run time picks the look; datalint checks every look by this table.
extern const char* const kMenuLookSuffix[N_MENUSTATE];

// Pointer bits.
enum : u8 {
  MENU_PTR_PRESSED = 0x01,       // held over the menu (toggle mode: toggled on)
  MENU_PTR_OVER = 0x02,          // the touch point lies on the menu
  MENU_PTR_TOUCH_DOWN = 0x04,    // the touch started on the menu and is held
  MENU_PTR_TOGGLE_MODE = 0x08,   // set by game behaviours
  MENU_PTR_CLICKED = 0x10,       // pressed this update (toggle: toggled now)
  MENU_PTR_TOGGLE_STATE = 0x20,
  MENU_PTR_OFF = 0x80            // pointer updates off
};

// Phases.
enum : u16 { MENU_PHASE_NEW = 0, MENU_PHASE_ENTERING = 1, MENU_PHASE_ENTERED = 2, MENU_PHASE_LEAVING = 10 };

// Colour id of no colour.
enum : u16 { MENU_NO_COLOUR = 65535 };

// Capacity of the composed text (with its terminator).
enum : u32 { MENU_TEXT_CAPACITY = 256 };

class NodeMenu : public NodeEvent {
 public:
  NodeMenu();
  ~NodeMenu() override;
  void ReadClass(RDb& store, const char* section) override;

  // Keep a copy of the text (an empty or null text leaves none).
  void SetText(const char* text);
  void SetActionParam(const char* text);
  void SetActionParamExtra(const char* text);
  const char* GetText() const { return m_text.get(); }
  const char* GetActionParams() const { return m_actionParams.get(); }
  const char* GetActionParamsExtra() const { return m_actionParamsExtra.get(); }

  // Callback lookups for this template (bad indexes reported once each).
  MenuActionCallback GetActionCallback(bool extra);
  MenuConfirmCallback GetConfirmCallback();
  MenuValueCallback GetValueCallback();
  MenuChangeCallback GetChangeCallback();
  MenuDisableCallback GetDisableCallback();
  MenuTextCallback GetTextCallback();
  // Which tables this template has reported a bad index of (bit per table).
  u8 reportedTables = 0;

  std::vector<Hash> animNames;
  Hash MeshName;
  Hash FontID;
  Sfx* printSfx = nullptr;
  Sfx* actionSfx = nullptr;
  Sfx* wrongActionSfx = nullptr;
  Sfx* selectionSfx = nullptr;
  u16 rect[4] = {0, 0, 100, 100};  // x0, y0, x1, y1
  u8 OptNum = 0;
  u8 StartOpt = 0;
  f32 ExtraValue = 0.0f;
  f32 textureAnimSpeed = 1.0f;
  s8 MenuID = -1;
  u8 Disabled = 0;
  u8 PrintAnim_Speed = 0;
  u32 Color_Text[3] = {MENU_NO_COLOUR, MENU_NO_COLOUR, MENU_NO_COLOUR};
  s8 Alignment = 1;
  s8 TextParams = -1;
  s8 Interline = 0;
  u8 bImage = 1;
  u16 SelectionButton = 1;
  s8 OnAction = -1;
  s8 OnActionExtra = -1;
  s8 OnConfirmAction = -1;
  s8 OnDisable = -1;
  s8 OnValue = -1;
  s8 OnChangeMe = -1;
  u16 hspot[2] = {0, 0};

 private:
  struct FreeText {
    void operator()(char* p) const;
  };
  typedef std::unique_ptr<char, FreeText> OwnedText;
  static void Keep(OwnedText& slot, const char* text);
  void ReleaseSounds();

  OwnedText m_text;  // the option list: text-table keys separated by ';'
  OwnedText m_actionParams;
  OwnedText m_actionParamsExtra;
};

class Menu : public Actor {
 public:
  Menu(NodePool* pool, NodeEvent* t);
  ~Menu() override;

  void Update() override;
  void Draw() override { Render(); }
  void SetMeshColor(u32 colour) override;
  virtual void SetAlpha(u8 alpha);

  // The menu template (the menu's own defaults when its template is of
  // another kind).
  NodeMenu* GetMenuTemplate() const { return m_menuTemplate; }
  bool Is2D() const;

  // Looks.
  void SetImage(const Hash& name);
  // Drops the images and shows the scene of that name from "/objects"
  // (Actor::SetMesh; nothing more when it shows that scene already), its
  // materials marked as a menu's.
  void SetMesh(const Hash& name) override;
  void SetImageOrMesh(const Hash& name);
  void SetLook(NodeMenu* other, bool keepText);
  void ReleaseImages();
  // 0..2; 3 or more is logged and changes nothing.
  void SetImageState(s32 look);
  s8 GetImageState() const { return m_look; }
  // -1 (the whole scene) is only for 3D menus.
  void SetWholeScene() { m_look = MENU_LOOK_ALL; }
  bool IsEnabled() const;
  void SetEnabled(bool enable, bool setLook);

  // Options and texts.
  // With n the last option (the option count - 1, at most 127): a set
  // value is clamped to 0..n, or with wrap taken round (below 0 gives n,
  // above n gives 0); Next and Prev step by one the same way (Prev without
  // wrap only stops at 0). With n of 0 or less the option is 0 (Prev with
  // wrap excepted).
  void SetOption(s32 value, bool wrap);
  void NextOption(bool wrap);
  void PrevOption(bool wrap);
  s8 GetOption() const { return m_option; }
  s32 LastOption() const;
  void RefreshText(bool resetOption);
  // The text of the current option (not owned), or null.
  const char* GetText() const { return m_text; }
  MenuTextCallback GetTextCallback() const { return m_textCallback; }
  // Composes the shown text into out (capacity bytes, at least 1); returns
  // out, empty when there is nothing to show.
  const char* ComposeText(char* out, u32 capacity);
  // The composing rule alone: format's first "%s" becomes arg, "%%" gives
  // '%', any other '%' stays; cut to capacity - 1 bytes.
  static void Compose(char* out, u32 capacity, const char* format, const char* arg);
  const TypewriterText* GetTypewriter() const { return m_typewriter.get(); }
  FontPrint* GetFont() const { return m_font; }
  u32 GetTextColourId(s32 look) const { return look >= 0 && look < N_MENUSTATE ? m_colourIds[look] : 0; }

  // Phase, pointer bits, colour.
  u16 GetPhase() const { return m_phase; }
  void SetPhase(u16 phase) { m_phase = phase; }
  u8 GetPointerBits() const { return m_pointer; }
  void SetPointerBits(u8 bits) { m_pointer = bits; }
  u8 GetPrevPointerBits() const { return m_prevPointer; }
  void SetPointerFlags(u8 bits, bool on) { m_pointer = on ? (m_pointer | bits) : (m_pointer & ~bits); }
  u32 GetColour() const { return m_colour; }
  void SetColour(u32 colour) { m_colour = colour; }

  // Pointer and hit tests.
  void UpdatePointer();
  bool IsTouchStarted() const;
  bool IsPressed() const { return (m_pointer & MENU_PTR_PRESSED) != 0; }
  bool IsClicked() const;
  // Whether the centred screen point lies on the menu; distance (may be
  // null) is in/out, the nearest 3D hit so far.
  s32 HitTest(const s32 point[2], f32* distance) const;
  // The one-bit mask test of texture at the menu's placement and hot spot.
  s32 HitImage(const RTexture* texture, const s32 point[2]) const;
  // The text rectangle through the world matrix: x0, y0, x1, y1.
  void GetScreenRect(s16 out[4]) const;
  // The same rectangle in the scissor's terms: pixels from the screen's
  // top-left corner, y down (the renderer's SetScissor).
  void GetScissorRect(s16 out[4]) const;

  // Images and animations.
  s32 GetImageCount() const;
  void* GetImage(s32 index) const;
  RTexture* GetLookTexture(s32 look) const;
  RTexture* GetMask() const { return m_mask.get(); }
  bool HasImageTable() const { return m_hasImages; }
  RTexture* GetMainTexture() const { return m_mainTexture; }
  REventTable* LoadAnim(const char* name, bool append);
  s32 AddAnim(const char* name);
  s32 AttachAnim(s32 index);
  REventTable* GetAnim(s32 index) const;
  s32 GetAnimCount() const { return static_cast<s32>(m_anims.size()); }
  s32 GetAnimFrameCount(s32 index) const;
  s32 SetAnimFrame(s32 frame);
  s32 RewindAnim();
  s32 SetAnimLastFrame();
  void BlitOnto(const Menu* other);

  // Drawing (the Draw slot) and the 2D part of it.
  void Render();
  void RenderImage();

  // Template callbacks of this menu (defaults when the template has none).
  f32 GetValue(f32 a, f32 b) const;
  bool HasValue() const { return GetMenuTemplate()->OnValue >= 0; }
  // Whether the template's confirmation holds: 1 without one, else the
  // confirm callback's result.
  s32 Confirm();
  // Sounds of the template, played when present.
  static void PlaySfx(Sfx* sound);

 private:
  std::unique_ptr<RTexture> LoadTexture(const char* name, bool logMissing);
  // ReleaseImages without the scene.
  void DropImages();
  void LoadDeferred();
  bool IsOwnAnim(const REventTable* table) const;

  NodeMenu* m_menuTemplate = nullptr;
  std::unique_ptr<NodeMenu> m_fallback;
  struct Anim {
    std::unique_ptr<REventTable> table;
    std::unique_ptr<RTexture> texture;  // the timeline's target
  };
  std::vector<Anim> m_anims;
  RTexture* m_images[N_MENUSTATE] = {nullptr, nullptr, nullptr};  // the image table's slots
  bool m_hasImages = false;                // the image table exists
  std::unique_ptr<RTexture> m_mask;
  RTexture* m_mainTexture = nullptr;
  std::unique_ptr<RTexture> m_ownMain;     // slot 0's own texture
  std::unique_ptr<RTexture> m_ownLooks[2]; // slots 1 and 2
  std::unique_ptr<REventTable> m_imageTimeline;  // the timeline of an animated image
  MenuTextCallback m_textCallback = nullptr;
  FontPrint* m_font = nullptr;
  const char* m_text = nullptr;
  std::unique_ptr<TypewriterText> m_typewriter;
  std::unique_ptr<char[]> m_typed;  // the typewriter's text
  u16 m_phase = MENU_PHASE_NEW;
  s8 m_option = 0;
  s8 m_look = MENU_LOOK_NORMAL;
  u8 m_pointer = 0;
  u8 m_prevPointer = 0;
  u32 m_colourIds[N_MENUSTATE] = {0, 0, 0};
  u32 m_colour = 0xFFFFFFFFu;
};

// The menu of an actor, or null when it is of another class.
Menu* Menu_Cast(Actor* actor);
// RefreshText (with the option reset when asked) on every menu of a pool.
void Menu_RefreshPoolTexts(NodePool* pool, bool resetOption);
