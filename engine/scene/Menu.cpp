/*
 * Implements menu widgets. NodeMenu templates are read from the record store: texts, colours,
 * rectangle, sounds and callback indices. Menu actors show a template either as a 2D image with
 * per-look variants or as a 3D scene with one mesh per look; they also print option text in a
 * font, track touch input and run frame animations built from animated images. A Menu reads its
 * template through m_menuTemplate, which is either the passed template or a fallback it owns.
 * RefreshText rebuilds the text from the template's ';'-separated list at the current option.
 * Render draws the image or scene and then the text, and Update refreshes pointer flags.
 */
#include "engine/scene/Menu.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/FastString.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RMatrix.h"
#include "engine/core/RTimer.h"
#include "engine/core/RVector.h"
#include "engine/device/RSound.h"
#include "engine/device/Sfx.h"
#include "engine/device/Touch.h"
#include "engine/render/ColorResource.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameLists.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OTable.h"
#include "engine/render/RImage.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"

// Index 0 adds nothing, so the plain name is the normal look. Later looks append their suffix to
// an image name or colour key, e.g. "Color_Text_s".
const char* const kMenuLookSuffix[N_MENUSTATE] = {"", "_s", "_d"};

namespace {

// Template flags the menu reads.
enum : u16 { TEMPLATE_PRIVATE_SCENE = 0x200 };
// Material flag of a menu's scene.
enum : u32 { MATERIAL_MENU = 0x4000 };

// Row-major 4x3 identity: three unit rows, then a zero translation. Screen-placed menus load it so
// drawing and picking ignore the current camera matrix.
const f32 kIdentity43[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The sign of the revision is dropped, so -18 compares like 18. Widening to s64 first keeps the
// negation of the lowest s32 from overflowing.
s64 AbsRevision(s32 revision) { return revision < 0 ? -static_cast<s64>(revision) : revision; }

// A float of an old text box, truncated; a value no integer holds (or NaN)
// gives the default.
u16 TruncatedU16(f32 v, u16 def) {
  // The test is written negated so NaN, which fails every comparison, also returns def. Example:
  // 65.9 gives 65; 70000.0 fits an s32 and then wraps modulo 65536 to 4464.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return def;
  return static_cast<u16>(static_cast<s32>(v));
}

// The image name with prefix before its file part ("dir/name" gives
// "dir/<prefix>name").
void Prefixed(FastString<64>& out, const char* prefix, const char* name) {
  // Example: "ui/btn" with "k_" gives "ui/k_btn". A name without '/' just gets the prefix in
  // front, and the directory part is cut to 63 characters.
  const char* file = std::strrchr(name, '/');
  if (!file) {
    out = prefix;
    out += name;
    return;
  }
  ++file;
  char head[64];
  const size_t n = static_cast<size_t>(file - name) < sizeof head - 1 ? static_cast<size_t>(file - name) : sizeof head - 1;
  std::memcpy(head, name, n);
  head[n] = 0;
  out = head;
  out += prefix;
  out += file;
}

// Plays a sound of a menu template when present.
void PlayIfAny(Sfx* sound) {
  if (sound) sound->Play();
}

Sfx* TakeSound(RDb& store, const char* key, const char* section) {
  const char* name = store.GetString(key, section, nullptr);
  // A missing or empty name yields null, which ReleaseSounds and PlayIfAny both skip.
  if (!name || !*name) return nullptr;
  return RSound::GetSfx(name, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// NodeMenu

void NodeMenu::FreeText::operator()(char* p) const { std::free(p); }

NodeMenu::NodeMenu() { eventID = static_cast<u8>(CLASS_MENU); }

NodeMenu::~NodeMenu() {
  ReleaseSounds();
  MeshName = Hash();
  FontID = Hash();
  animNames.clear();
}

void NodeMenu::ReleaseSounds() {
  Sfx** sounds[] = {&printSfx, &actionSfx, &wrongActionSfx, &selectionSfx};
  // Each pointer is nulled after release, so a second call (ReadClass, then the destructor)
  // releases nothing twice.
  for (Sfx** s : sounds) {
    if (*s) RSound::ReleaseSfx(*s);
    *s = nullptr;
  }
}

void NodeMenu::Keep(OwnedText& slot, const char* text) {
  // The copy lives in malloc'd memory freed through FreeText. Null or empty text leaves the slot
  // empty.
  slot.reset();
  if (!text || !*text) return;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  R_GUARD_MSG(copy != nullptr, "MEMCOPY");
  std::memcpy(copy, text, n);
  slot.reset(copy);
}

void NodeMenu::SetText(const char* text) { Keep(m_text, text); }
void NodeMenu::SetActionParam(const char* text) { Keep(m_actionParams, text); }
void NodeMenu::SetActionParamExtra(const char* text) { Keep(m_actionParamsExtra, text); }

void NodeMenu::ReadClass(RDb& store, const char* section) {
  const RDb::Record* record = section ? store.FindRecord(section) : nullptr;
  // An absent section changes nothing, so the template keeps its earlier values. Below, the
  // revision picks the key sets: before 17 the rectangle comes from float keys, and before 20 a
  // single TextID can replace the option list.
  if (!record) return;
  const s64 revision = AbsRevision(store.GetRevision());

  animNames.clear();
  s32 anims = store.Get<s32, 13>("AnimCount", section, 0);
  // AnimCount is clamped to 0 through the section's key count, since each animation needs its own
  // key. Example: 40 on a 12-key section reads Anim_0 to Anim_11. A missing Anim key stores an
  // empty hash.
  if (anims < 0) anims = 0;
  if (anims > record->KeyCount()) {
    LogError(LOG_LEVELS, "Menu [%s]: \"AnimCount\" %d is more than the section's %d keys", section, anims,
             record->KeyCount());
    anims = record->KeyCount();
  }
  char key[32];
  for (s32 i = 0; i < anims; ++i) {
    std::snprintf(key, sizeof key, "Anim_%d", static_cast<int>(i));
    const char* name = store.GetString(key, section, nullptr);
    animNames.push_back(Hash(name ? name : ""));
  }

  const char* mesh = store.GetString("MeshName", section, "");
  MeshName = Hash(mesh ? mesh : "");
  const char* font = store.GetString("FontID", section, "");
  FontID = Hash(font ? font : "");

  // Old sounds are released before new ones are taken, so reading a section again holds one
  // reference per slot.
  ReleaseSounds();
  printSfx = TakeSound(store, "PrintAnim_SFX", section);
  actionSfx = TakeSound(store, "SFX_Action", section);
  wrongActionSfx = TakeSound(store, "SFX_WrongAction", section);
  selectionSfx = TakeSound(store, "SFX_Selection", section);

  // rect holds min x, min y, max x, max y in that order, with defaults 0, 0, 100, 100 under both
  // key sets.
  if (revision < 17) {
    rect[0] = TruncatedU16(store.Get<f32, 1>("Rectangle MinX", section, 0.0f), 0);
    rect[1] = TruncatedU16(store.Get<f32, 1>("Rectangle MinZ", section, 0.0f), 0);
    rect[2] = TruncatedU16(store.Get<f32, 1>("Rectangle MaxX", section, 100.0f), 100);
    rect[3] = TruncatedU16(store.Get<f32, 1>("Rectangle MaxZ", section, 100.0f), 100);
  } else {
    rect[0] = store.Get<u16, 12>("Rect_x0", section, 0);
    rect[1] = store.Get<u16, 12>("Rect_y0", section, 0);
    rect[2] = store.Get<u16, 12>("Rect_x1", section, 100);
    rect[3] = store.Get<u16, 12>("Rect_y1", section, 100);
  }

  // Cleared first, so a section with neither TextID nor options keeps no text from an earlier
  // read.
  m_text.reset();
  OptNum = store.Get<u8, 7>("OptNum", section, 0);
  bool listed = false;
  // Before revision 20, a non-empty TextID becomes the only option (OptNum 1), and neither
  // OptionList nor StartOpt is read.
  if (revision < 20) {
    const char* id = store.GetString("TextID", section, nullptr);
    if (id && *id) {
      SetText(id);
      OptNum = 1;
      listed = true;
    }
  }
  if (!listed && OptNum > 0) {
    SetText(store.GetString("OptionList", section, nullptr));
    // StartOpt is read only with an option list; otherwise it keeps its previous value.
    StartOpt = store.Get<u8, 7>("StartOpt", section, 0);
  }

  ExtraValue = store.Get<f32, 2>("ExtraValue", section, 0.0f);
  textureAnimSpeed = store.Get<f32, 2>("textureAnimSpeed", section, 1.0f);
  MenuID = store.Get<s8, 11>("MenuID", section, -1);
  Disabled = static_cast<u8>(store.Get<bool, 14>("Disabled", section, 0));
  PrintAnim_Speed = store.Get<u8, 7>("PrintAnim_Speed", section, 0);
  Color_Text[0] = store.Get<u16, 8>("Color_Text", section, MENU_NO_COLOUR);
  // Each later look's colour defaults to the normal colour, so a section with only Color_Text uses
  // it for every look.
  for (s32 look = MENU_LOOK_SELECTED; look < N_MENUSTATE; ++look)
    Color_Text[look] = store.Get<u16, 8>((std::string("Color_Text") + kMenuLookSuffix[look]).c_str(), section,
                                         static_cast<u16>(Color_Text[0]));
  Alignment = store.Get<s8, 11>("Alignment", section, 1);
  TextParams = store.Get<s8, 11>("TextParams", section, -1);
  Interline = store.Get<s8, 11>("Interline", section, 0);
  bImage = static_cast<u8>(store.Get<bool, 14>("bImage", section, 0));
  SetActionParam(store.GetString("ActionParams", section, nullptr));
  SetActionParamExtra(store.GetString("ActionParamsExtra", section, nullptr));
  SelectionButton = store.Get<u16, 8>("SelectionButton", section, 1);
  OnAction = store.Get<s8, 11>("OnAction", section, -1);
  OnActionExtra = store.Get<s8, 11>("OnActionExtra", section, -1);
  OnConfirmAction = store.Get<s8, 11>("OnConfirmAction", section, -1);
  OnDisable = store.Get<s8, 11>("OnDisable", section, -1);
  OnValue = store.Get<s8, 11>("OnValue", section, -1);
  OnChangeMe = store.Get<s8, 11>("OnChangeMe", section, -1);
  hspot[0] = store.Get<u16, 12>("hspot_x", section, 0);
  hspot[1] = store.Get<u16, 12>("hspot_y", section, 0);
}

MenuActionCallback NodeMenu::GetActionCallback(bool extra) {
  // The callback is looked up from the index on each call. Every caller in this file checks the
  // index is not negative before calling the result.
  return Menu_GetActionCallback(extra ? OnActionExtra : OnAction, this);
}
MenuConfirmCallback NodeMenu::GetConfirmCallback() { return Menu_GetConfirmCallback(OnConfirmAction, this); }
MenuValueCallback NodeMenu::GetValueCallback() { return Menu_GetValueCallback(OnValue, this); }
MenuChangeCallback NodeMenu::GetChangeCallback() { return Menu_GetChangeCallback(OnChangeMe, this); }
MenuDisableCallback NodeMenu::GetDisableCallback() { return Menu_GetDisableCallback(OnDisable, this); }
MenuTextCallback NodeMenu::GetTextCallback() { return Menu_GetTextCallback(TextParams, this); }

// ---------------------------------------------------------------------------
// Menu

Menu::Menu(NodePool* pool, NodeEvent* t) : Actor(pool) {
  // Changes made through m_menuTemplate (SetEnabled, SetLook, AddAnim) reach the shared template
  // when one was given, and the private fallback otherwise.
  NodeMenu* T = dynamic_cast<NodeMenu*>(t);
  if (!T) {
    // A template of another kind (an old level naming the class by its
    // "eventID"): the menu keeps the defaults of its own.
    if (t) LogWarning(LOG_LEVELS, "Menu: template %s is not a menu template; menu defaults used",
                      t->HasName() ? t->name.GetName() : "(inline)");
    m_fallback.reset(new NodeMenu);
  }
  m_menuTemplate = T ? T : m_fallback.get();
  GetTransform().flags = PIVOT_SCREEN;
  NodeMenu* M = m_menuTemplate;
  if (!M->MeshName.IsEmpty()) {
    // An image menu gets no scene. Its image is loaded now unless assets are pending; in that case
    // LoadDeferred loads it at the first render.
    if (M->bImage) {
      Setup(t, Hash(), CLASS_MENU);
      if (!AreAssetsPending()) SetImage(M->MeshName);
    } else {
      // Scene names resolve under /objects. PushDir and PopDir restore the caller's directory
      // afterwards.
      RFile::PushDir(false);
      RFile::ChangeDir("/objects", false);
      RScene* scene = nullptr;
      // A deferred template gets no scene here; Render's LoadDeferred path fetches it later. The
      // private-scene flag chooses 1 as the list's second argument.
      const bool deferred = t && (t->flag0 & TEMPLATE_DEFERRED_ASSETS);
      if (deferred)
        Setup(t, Hash(), CLASS_MENU);
      else {
        scene = GetSceneList().Get(M->MeshName, (t && (t->flag0 & TEMPLATE_PRIVATE_SCENE)) ? 1u : 0u);
        Init(t, scene, CLASS_MENU);
      }
      if (scene) scene->SetMaterialFlag(MATERIAL_MENU);
      RFile::PopDir(false);
    }
    m_look = IsEnabled() ? MENU_LOOK_NORMAL : MENU_LOOK_DISABLED;
  } else {
    Init(t, nullptr, CLASS_MENU);
  }
  userTime = 0.0f;

  // Colour ids are kept only with a font; without one they stay 0, and Render prints no text.
  m_font = M->FontID.IsEmpty() ? nullptr : GetFontList().Get(M->FontID, 0, false);
  for (s32 i = 0; i < N_MENUSTATE; ++i) {
    if (m_font) {
      RImage::NotifyLoadHook(m_font, static_cast<s32>(M->Color_Text[i]));
      m_colourIds[i] = M->Color_Text[i];
    } else {
      m_colourIds[i] = 0;
    }
  }

  // The start option is set before RefreshText, which picks the field at m_option.
  m_option = static_cast<s8>(M->StartOpt);
  m_phase = MENU_PHASE_NEW;
  RefreshText(false);
  // Names that are not animated images add nothing to m_anims, so later AttachAnim indices shift
  // down by one.
  for (const Hash& name : M->animNames) LoadAnim(name.GetName(), true);
}

Menu::~Menu() {
  // Every screen's props forget this menu, so none keeps a pointer to it after destruction.
  for (s32 s = 0; s < PROCESS_SCREEN_COUNT; ++s)
    if (MenuProps* props = MenuProps::Get(s)) props->Forget(this);
  if (m_font) GetFontList().Release(m_font);
  m_font = nullptr;
  for (u32& id : m_colourIds) id = 0;
  m_typewriter.reset();
  // The timeline the actor base would delete is one of the menu's own.
  if (IsOwnAnim(GetTimeline())) SetTimeline(nullptr);
  // This runs after the timeline is detached, so the tables freed here are no longer referenced by
  // the actor.
  ReleaseImages();
  m_anims.clear();
}

bool Menu::IsOwnAnim(const REventTable* table) const {
  if (!table) return false;
  if (table == m_imageTimeline.get()) return true;
  for (const Anim& a : m_anims)
    if (a.table.get() == table) return true;
  return false;
}

// This follows the template's bImage flag, not whether any image is loaded.
bool Menu::Is2D() const { return m_menuTemplate->bImage != 0; }

void Menu::SetMeshColor(u32 colour) {
  if (RScene* scene = GetScene()) scene->SetColor(colour);
  m_colour = colour;
}

void Menu::SetAlpha(u8 alpha) {
  // Keeps the low 24 bits and replaces the top byte. Example: 0xFF112233 with alpha 0x40 gives
  // 0x40112233.
  m_colour = (m_colour & 0x00FFFFFFu) | (static_cast<u32>(alpha) << 24);
  if (m_textCallback || m_text)
    LogWarning(LOG_LEVELS, "Menu::SetAlpha: missing implementation for text and sprite!!!");
  if (RScene* scene = GetScene()) scene->SetAlpha(alpha);
}

// Looks.

std::unique_ptr<RTexture> Menu::LoadTexture(const char* name, bool logMissing) {
  // Presence is checked first, so a missing file is only logged (when asked). A failed load
  // returns null without a log.
  if (!RImage::IsPresentInAssets(name)) {
    if (logMissing) LogError(LOG_ENGINE, "%s: image not found in assets", name);
    return nullptr;
  }
  std::unique_ptr<RTexture> texture(new RTexture);
  if (!texture->Load(name)) return nullptr;
  return texture;
}

void Menu::SetImage(const Hash& name) {
  // Asking again for the image already in the main slot returns early; an empty name always
  // releases the current images.
  if (m_hasImages && m_images[0] && m_images[0]->GetImage() && m_images[0]->GetImage()->name.hash == name.hash &&
      !name.IsEmpty())
    return;
  ReleaseImages();
  if (name.IsEmpty()) return;
  const char* n = name.GetName();
  RFile::PushDir(false);
  RFile::ChangeDir("/menu", false);

  // The "k_" variant becomes the hit mask. HitTest on images tests only this mask, so an image
  // without a k_ file is never hit.
  FastString<64> variant;
  Prefixed(variant, "k_", n);
  if (RImage::IsPresentInAssets(variant.c_str())) {
    std::unique_ptr<RTexture> mask(new RTexture);
    mask->SetFlags(mask->GetFlags() | TEXTURE_KEY_NONE);
    if (mask->Load(variant.c_str())) m_mask = std::move(mask);
  }

  // Set even when the main image is missing; RenderImage then draws nothing for that slot instead
  // of calling LoadDeferred again.
  m_hasImages = true;
  if (RImage::IsPresentInAssets(n)) {
    // An animated image becomes the running timeline, and m_ownMain adopts its texture (the
    // table's owner). A timeline not owned by this menu is deleted first; owned ones only get
    // replaced.
    if (REventTable* timeline = LoadAnim(n, false)) {
      m_imageTimeline.reset(timeline);
      m_ownMain.reset(static_cast<RTexture*>(timeline->owner));
      timeline->Rewind(false);
      if (GetTimeline() && !IsOwnAnim(GetTimeline())) delete GetTimeline();
      SetTimeline(timeline);
      SetTimelineState(static_cast<u8>(GetTimelineState() | TIMELINE_RUNNING));
    } else {
      // A still image uses the template's textureAnimSpeed as its frame rate.
      m_ownMain = LoadTexture(n, true);
      if (m_ownMain) m_ownMain->SetFrameRate(m_menuTemplate->textureAnimSpeed);
    }
  } else {
    LogError(LOG_ENGINE, "%s: image not found in assets", n);
  }
  m_mainTexture = m_ownMain.get();
  m_images[0] = m_mainTexture;

  // The other looks load name plus suffix without logging, e.g. "play_s". A missing file leaves
  // that slot null, so RenderImage draws nothing in that look.
  for (s32 look = MENU_LOOK_SELECTED; look < N_MENUSTATE; ++look) {
    variant = n;
    variant += kMenuLookSuffix[look];
    m_ownLooks[look - 1] = LoadTexture(variant.c_str(), false);
  }
  m_images[1] = m_ownLooks[0].get();
  m_images[2] = m_ownLooks[1].get();
  RFile::PopDir(false);
}

void Menu::SetMesh(const Hash& name) {
  // Image resources are dropped while the current scene is left to TakeScene to replace.
  DropImages();
  RFile::PushDir(false);
  RFile::ChangeDir("/objects", false);
  // A private copy as the template asks, drawn under the menu's own matrix
  // (its roots stay where the file put them).
  TakeScene(name, (GetFlags() & ACTOR_SCENE_ON_NODE) != 0, false);
  if (RScene* scene = GetScene()) scene->SetMaterialFlag(MATERIAL_MENU);
  RFile::PopDir(false);
}

void Menu::SetImageOrMesh(const Hash& name) {
  if (Is2D())
    SetImage(name);
  else
    SetMesh(name);
}

void Menu::SetLook(NodeMenu* other, bool keepText) {
  // Scene and images are released first, so the new look starts from nothing.
  ReleaseImages();
  NodeMenu* own = m_menuTemplate;
  if (other) {
    // With another template, its image or mesh is shown. Only a menu whose MenuID is 0 also takes
    // its text and action indices, which are written into this menu's own template.
    if (other->bImage)
      SetImage(other->MeshName);
    else
      SetMesh(other->MeshName);
    if (own->MenuID == 0) {
      m_text = (keepText || !other->GetText()) ? nullptr : GameString::GetText(other->GetText());
      own->OnAction = other->OnAction;
      own->OnConfirmAction = other->OnConfirmAction;
      own->OnDisable = other->OnDisable;
    } else {
      m_text = nullptr;
    }
    return;
  }
  // Without another template, the actions are cleared to -1, so Confirm returns 1 and IsEnabled
  // stops asking a callback.
  own->OnAction = -1;
  own->OnConfirmAction = -1;
  own->OnDisable = -1;
  SetImageOrMesh(own->MeshName);
  m_text = nullptr;
}

void Menu::ReleaseImages() {
  SetScene(nullptr);
  DropImages();
}

void Menu::DropImages() {
  // The timeline is detached before its table is freed, so the actor never keeps a freed pointer.
  if (m_imageTimeline && GetTimeline() == m_imageTimeline.get()) SetTimeline(nullptr);
  m_imageTimeline.reset();
  m_mask.reset();
  m_ownMain.reset();
  m_ownLooks[0].reset();
  m_ownLooks[1].reset();
  // The slots are views into the owners reset above.
  for (RTexture*& slot : m_images) slot = nullptr;
  m_mainTexture = nullptr;
  m_hasImages = false;
}

void Menu::SetImageState(s32 look) {
  // Accepts MENU_LOOK_ALL up to the last look. Anything else is logged and leaves the look
  // unchanged.
  if (look >= N_MENUSTATE || look < MENU_LOOK_ALL) {
    LogError(LOG_LEVELS, "Menu::SetImage(): Invalid state!");
    return;
  }
  m_look = static_cast<s8>(look);
}

bool Menu::IsEnabled() const {
  NodeMenu* t = m_menuTemplate;
  // A set Disabled flag wins. Otherwise a callback result above 0 disables the menu, e.g. 0 means
  // enabled.
  if (t->Disabled) return false;
  if (t->OnDisable < 0) return true;
  return t->GetDisableCallback()(t->MenuID) <= 0;
}

void Menu::SetEnabled(bool enable, bool setLook) {
  // This writes the template, so every menu sharing it changes too.
  m_menuTemplate->Disabled = enable ? 0 : 1;
  if (setLook) m_look = enable ? MENU_LOOK_NORMAL : MENU_LOOK_DISABLED;
}

// Options and texts.

s32 Menu::LastOption() const {
  // The option is an s8: a longer list steps no further than 127.
  const s32 n = static_cast<s32>(m_menuTemplate->OptNum) - 1;
  // OptNum 0 gives -1, 1 gives 0, 4 gives 3 and 200 gives 127.
  return n > 127 ? 127 : n;
}

void Menu::SetOption(s32 value, bool wrap) {
  const s32 n = LastOption();
  s32 v = value;
  // Example with OptNum 4 (n is 3): with wrap, -1 becomes 3 and 4 becomes 0; without wrap, 9
  // becomes 3. With one option or none, the option is always 0.
  if (n > 0) {
    if (wrap) {
      if (v < 0) v = n;
      if (v > n) v = 0;
    } else {
      if (v < 0) v = 0;
      if (v > n) v = n;
    }
  } else {
    v = 0;
  }
  m_option = static_cast<s8>(v);
}

void Menu::NextOption(bool wrap) {
  const s32 n = LastOption();
  s32 v = m_option + 1;
  // Without wrap the step only stops at the last option. Example: with OptNum 4 and option 3, the
  // option stays 3.
  if (n > 0) {
    if (wrap) {
      if (v < 0) v = n;
      if (v > n) v = 0;
    } else if (v > n) {
      v = n;
    }
  } else {
    v = 0;
  }
  m_option = static_cast<s8>(v);
}

void Menu::PrevOption(bool wrap) {
  const s32 n = LastOption();
  s32 v = m_option - 1;
  // Example with OptNum 4: with wrap, option 0 steps back to 3; without wrap it stays at 0.
  if (wrap) {
    if (v < 0) v = n;
    if (v > n) v = 0;
  } else if (v < 0) {
    v = 0;
  }
  m_option = static_cast<s8>(v);
}

void Menu::RefreshText(bool resetOption) {
  NodeMenu* t = m_menuTemplate;
  // Only a call with resetOption moves back to the start option; otherwise the current option's
  // field is shown.
  if (resetOption) m_option = static_cast<s8>(t->StartOpt);

  m_text = nullptr;
  if (const char* list = t->GetText()) {
    FastString<512> work(list);
    const char* p = work.c_str();
    // Skips m_option fields of a list like "A;B;C": option 1 gives "B", and option 5 gives "C",
    // the last field.
    for (s32 i = 0; i < m_option; ++i) {
      const char* next = std::strchr(p, ';');
      if (!next) break;  // past the last field: the last field
      p = next + 1;
    }
    char key[512];
    const char* end = std::strchr(p, ';');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    std::memcpy(key, p, n);
    key[n] = 0;
    // The field is a key; the shown string is the one GameString returns for it.
    m_text = GameString::GetText(key);
  }

  m_textCallback = t->TextParams >= 0 ? t->GetTextCallback() : nullptr;

  // A typewriter exists only with a print speed and a font. Each refresh gives it a fresh copy of
  // the composed text and restarts it from nothing shown.
  if (t->PrintAnim_Speed == 0 || !m_font) {
    m_typewriter.reset();
    m_typed.reset();
  } else if (!m_typewriter) {
    m_typewriter.reset(new TypewriterText);
  }
  if (m_typewriter) {
    char shown[MENU_TEXT_CAPACITY];
    ComposeText(shown, sizeof shown);
    const size_t n = std::strlen(shown) + 1;
    // m_typed owns the copy the typewriter points into, so it must outlive that pointer.
    m_typed.reset(new char[n]);
    std::memcpy(m_typed.get(), shown, n);
    m_typewriter->text = m_typed.get();
    m_typewriter->shown = 0.0f;
  }
}

void Menu::Compose(char* out, u32 capacity, const char* format, const char* arg) {
  if (!out || capacity == 0) return;
  u32 o = 0;
  const u32 limit = capacity - 1;
  bool used = false;
  if (!arg) arg = "";
  // Only the first %s takes arg, %% becomes %, and anything else is copied as is. Output stops at
  // capacity - 1. Example: "Lives: %s %%" with "3" gives "Lives: 3 %".
  for (const char* p = format ? format : ""; *p && o < limit; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out[o++] = '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !used) {
      for (const char* a = arg; *a && o < limit; ++a) out[o++] = *a;
      used = true;
      ++p;
    } else {
      out[o++] = *p;
    }
  }
  out[o] = 0;
}

const char* Menu::ComposeText(char* out, u32 capacity) {
  if (!out || capacity == 0) return out;
  out[0] = 0;
  // With both a text and a callback, the text is the format and the callback's result is its
  // argument. With only one of them, that string is copied, cut to capacity - 1.
  if (m_textCallback && m_text) {
    Compose(out, capacity, m_text, m_textCallback(this));
  } else if (m_textCallback || m_text) {
    const char* s = m_textCallback ? m_textCallback(this) : m_text;
    if (s) {
      const size_t n = strnlen(s, capacity - 1);
      std::memcpy(out, s, n);
      out[n] = 0;
    }
  }
  return out;
}

// Pointer and hit tests.

bool Menu::IsTouchStarted() const {
  // True only on the update where touch-down first appears, because m_prevPointer holds the flags
  // from before that update.
  return (m_pointer & MENU_PTR_TOUCH_DOWN) && !(m_prevPointer & MENU_PTR_TOUCH_DOWN);
}

bool Menu::IsClicked() const {
  // Toggle mode reports the lasting toggle state instead of the single-update click.
  if (m_pointer & MENU_PTR_TOGGLE_MODE) return (m_pointer & MENU_PTR_TOGGLE_STATE) != 0;
  return (m_pointer & MENU_PTR_CLICKED) != 0;
}

void Menu::UpdatePointer() {
  u8 b = m_pointer;
  // Nothing changes when the pointer is off or the current screen has no touch input, so the
  // previous flags stay.
  if (b & MENU_PTR_OFF) return;
  if (!Process_IsTouchScreen(Process_GetScreen(PROCESS_SELECT_CURRENT))) return;
  m_prevPointer = b;
  // The click is cleared each update, so in normal mode it lasts while the touch is held over the
  // menu.
  b = static_cast<u8>(b & ~MENU_PTR_CLICKED);
  const bool touching = RTouch::IsTouching();
  if (touching || GetPlatform() == PLATFORM_WII) {
    // The point is read only when it is tested.
    RTouchPos pos;
    if (touching)
      RTouch::GetPos(&pos);
    else
      RTouch::GetPrevPos(&pos);
    const s32 p[2] = {pos.x, pos.y};
    if (HitTest(p, nullptr))
      b |= MENU_PTR_OVER;
    else
      b = static_cast<u8>(b & ~(MENU_PTR_OVER | MENU_PTR_CLICKED));
  }
  // Touch-down is set only on the first touching update over the menu, and cleared below once the
  // touch ends.
  if (touching && !RTouch::WasTouching() && (b & MENU_PTR_OVER)) b |= MENU_PTR_TOUCH_DOWN;
  const bool on = (b & MENU_PTR_OVER) && (b & MENU_PTR_TOUCH_DOWN);
  if (!(b & MENU_PTR_TOGGLE_MODE)) {
    if (on)
      b |= MENU_PTR_PRESSED | MENU_PTR_CLICKED;
    else
      b = static_cast<u8>(b & ~(MENU_PTR_PRESSED | MENU_PTR_CLICKED));
  } else if (on) {
    // In toggle mode the flip happens on the update the touch ends, while the menu is still over
    // and down from before. While the touch is held, only PRESSED is set.
    if (!touching) {
      b |= MENU_PTR_CLICKED;
      b ^= MENU_PTR_TOGGLE_STATE | MENU_PTR_PRESSED;
    } else {
      b |= MENU_PTR_PRESSED;
    }
  }
  if (!touching) b = static_cast<u8>(b & ~MENU_PTR_TOUCH_DOWN);
  m_pointer = b;
}

s32 Menu::HitTest(const s32 point[2], f32* distance) const {
  if (!point) return 0;
  const RPivot& node = GetTransform();
  // Screen menus are picked under the identity matrix, and the caller's matrix is restored
  // afterwards. MENU_LOOK_ALL tests every mesh and any hit counts; another look tests only its own
  // mesh.
  if (const RScene* scene = GetScene()) {
    f32 saved[12];
    BlueRoses::GetMatrix43(saved);
    if (node.flags & PIVOT_SCREEN) BlueRoses::LoadMatrix43(kIdentity43);
    // Starts near the largest float when the caller passes no distance.
    f32 local = 3.4e38f;
    f32* d = distance ? distance : &local;
    s32 hit = 0;
    if (m_look == MENU_LOOK_ALL) {
      for (u16 i = 0; i < scene->meshCount; ++i)
        if (scene->meshes[i].PickScreen(point, d, nullptr, &node, nullptr)) hit = 1;
    } else if (m_look >= 0 && m_look < scene->meshCount) {
      hit = scene->meshes[m_look].PickScreen(point, d, nullptr, &node, nullptr) ? 1 : 0;
    }
    BlueRoses::LoadMatrix43(saved);
    return hit;
  }
  // An image menu is hit only through its "k_" mask.
  if (m_hasImages) return HitImage(m_mask.get(), point);
  return 0;
}

s32 Menu::HitImage(const RTexture* texture, const s32 point[2]) const {
  if (!texture || !point) return 0;
  // The template's hotspot is narrowed to s16 for the mask test.
  const s16 hot[2] = {static_cast<s16>(m_menuTemplate->hspot[0]), static_cast<s16>(m_menuTemplate->hspot[1])};
  return texture->HitTestMask(point, GetTransform().world, hot);
}

void Menu::GetScreenRect(s16 out[4]) const {
  // The rectangle's corners are signed pixels stored in 16 bits (as the text
  // box reads them); a corner carried off the 16-bit range by its matrix
  // stops at the range's end.
  const u16* r = m_menuTemplate->rect;
  const RMatrix& world = GetTransform().world;
  // Each corner reads the stored u16 as s16 (65436 gives -100). pixel clamps, so 40000.0 gives
  // 32767.
  auto corner = [](u16 v) { return static_cast<f32>(static_cast<s16>(v)); };
  auto pixel = [](f32 v) { return static_cast<s16>(std::clamp(v, -32768.0f, 32767.0f)); };
  RVector a, b;
  a.Set(corner(r[0]), corner(r[1]), 0.0f);
  b.Set(corner(r[2]), corner(r[3]), 0.0f);
  MulVectorMatrix(&a, &a, &world);
  MulVectorMatrix(&b, &b, &world);
  out[0] = pixel(a.x);
  out[1] = pixel(a.y);
  out[2] = pixel(b.x);
  out[3] = pixel(b.y);
}

void Menu::GetScissorRect(s16 out[4]) const {
  s16 r[4];
  GetScreenRect(r);
  // Moves the origin from the screen centre to the top-left and flips y. Example on 640x480:
  // (-100, 50) gives (220, 190).
  const s32 halfW = BlueRoses::GetScreenWidth() / 2, halfH = BlueRoses::GetScreenHeight() / 2;
  out[0] = static_cast<s16>(r[0] + halfW);
  out[1] = static_cast<s16>(halfH - r[1]);
  out[2] = static_cast<s16>(r[2] + halfW);
  out[3] = static_cast<s16>(halfH - r[3]);
}

// Images and animations.

s32 Menu::GetImageCount() const {
  // A 2D menu counts its slot array as one image once images are loaded; a 3D menu counts its
  // meshes. Either returns -1 when nothing is loaded.
  if (Is2D()) return m_hasImages ? 1 : -1;
  const RScene* scene = GetScene();
  return scene ? scene->meshCount : -1;
}

void* Menu::GetImage(s32 index) const {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  // For index 0 a 2D menu returns the slot array itself, not one texture.
  if (Is2D()) return const_cast<RTexture**>(m_images);
  return &GetScene()->meshes[index];
}

RTexture* Menu::GetLookTexture(s32 look) const {
  if (!m_hasImages || look < 0 || look >= N_MENUSTATE) return nullptr;
  return m_images[look];
}

REventTable* Menu::LoadAnim(const char* name, bool append) {
  // Only animated images build a timeline. It runs at 60 fps with one texture-frame key per image
  // frame, spaced by the frame's delay.
  if (!name || !RImage::IsAnimatedName(name)) return nullptr;
  std::unique_ptr<RTexture> texture(new RTexture);
  if (!texture->Load(name)) return nullptr;
  std::unique_ptr<REventTable> table(new REventTable);
  table->fps = 60;
  table->owner = texture.get();
  REvent* track = table->SetEvent(EvtTexFrame, texture.get(), true);
  RImage* image = texture->GetImage();
  const s32 frames = image ? image->GetFrameCount() : 0;
  s32 t = 0;
  // Keys stop once time passes 0x7FFF, since key times are s16.
  for (s32 i = 0; i < frames && t <= 0x7FFF; ++i) {
    const u32 value = static_cast<u32>(i);
    track->AddKey(&value, sizeof value, static_cast<s16>(t), false);
    // A 100 ms delay gives 100/1000*60 = 6 ticks; a 10 ms delay gives 0, which becomes 1 below.
    s32 step = static_cast<s32>(static_cast<f32>(image->GetFrame(i).delay) / 1000.0f * static_cast<f32>(table->fps));
    if (step < 1) step = 1;
    t += step;
  }
  track->loopStart = 0;
  track->loopStop = static_cast<s16>(t - 1);
  // With append false, the caller owns the table and the texture (through the table's owner). With
  // append true, both stay in m_anims.
  if (!append) {
    texture.release();  // the caller owns it through the table's owner
    return table.release();
  }
  REventTable* out = table.get();
  m_anims.push_back(Anim{std::move(table), std::move(texture)});
  return out;
}

s32 Menu::AddAnim(const char* name) {
  // Animations load from /menu. On success the name is recorded in the template, and the new index
  // is returned, or -1 on failure.
  RFile::PushDir(false);
  RFile::ChangeDir("/menu", false);
  REventTable* table = LoadAnim(name, true);
  RFile::PopDir(false);
  if (!table) return -1;
  m_menuTemplate->animNames.push_back(Hash(name));
  return static_cast<s32>(m_anims.size()) - 1;
}

s32 Menu::AttachAnim(s32 index) {
  // With no animations nothing changes. A timeline not owned by this menu is deleted, and the
  // image timeline is only detached.
  if (m_anims.empty()) return 0;
  REventTable* current = GetTimeline();
  if (current && !IsOwnAnim(current)) {
    delete current;
    SetTimeline(nullptr);
  } else if (current && current == m_imageTimeline.get()) {
    SetTimeline(nullptr);
  }
  // A bad index stops the timeline and empties the main slot; the texture itself stays owned.
  if (index < 0 || index >= static_cast<s32>(m_anims.size()) || !m_anims[static_cast<size_t>(index)].table) {
    SetTimeline(nullptr);
    SetTimelineState(0);
    if (m_hasImages) m_images[0] = nullptr;
    return 0;
  }
  Anim& a = m_anims[static_cast<size_t>(index)];
  SetTimeline(a.table.get());
  SetTimelineState(static_cast<u8>(GetTimelineState() | TIMELINE_RUNNING));
  a.table->Rewind(true);
  m_hasImages = true;
  m_images[0] = a.texture.get();
  return 1;
}

REventTable* Menu::GetAnim(s32 index) const {
  // Index -1 means the current timeline, but only when it has a texture-frame track.
  if (index == -1) {
    REventTable* t = GetTimeline();
    return t && t->FindEvent(EvtTexFrame) ? t : nullptr;
  }
  if (index < 0 || index >= static_cast<s32>(m_anims.size())) return nullptr;
  return m_anims[static_cast<size_t>(index)].table.get();
}

s32 Menu::GetAnimFrameCount(s32 index) const {
  const REventTable* t = GetAnim(index);
  if (!t) return -1;
  const REvent* e = t->FindEvent(EvtTexFrame);
  const RTexture* texture = e ? static_cast<const RTexture*>(e->target) : nullptr;
  return texture ? texture->GetFrameCount() : -1;
}

s32 Menu::SetAnimFrame(s32 frame) {
  REventTable* t = GetTimeline();
  REvent* e = t ? t->FindEvent(EvtTexFrame) : nullptr;
  const RTexture* texture = e ? static_cast<const RTexture*>(e->target) : nullptr;
  // Frames 0 through the frame count are accepted, and the count maps to the last key. Example: 8
  // frames, 8 sets key 7. With 0 frames the call fails.
  if (!texture || frame < 0 || frame > texture->GetFrameCount()) return 0;
  if (frame == texture->GetFrameCount()) {
    if (frame == 0) return 0;
    frame = frame - 1;  // the last key
  }
  t->SetKeyIndex(EvtTexFrame, frame, true);
  return 1;
}

s32 Menu::RewindAnim() { return SetAnimFrame(0); }

s32 Menu::SetAnimLastFrame() {
  REventTable* t = GetTimeline();
  REvent* e = t ? t->FindEvent(EvtTexFrame) : nullptr;
  const RTexture* texture = e ? static_cast<const RTexture*>(e->target) : nullptr;
  return texture ? SetAnimFrame(texture->GetFrameCount()) : 0;
}

void Menu::BlitOnto(const Menu* other) {
  RTexture* mine = GetLookTexture(0);
  // Both menus need a main-slot texture, and both images need 32 bits per pixel. A null other
  // fills this image with the black word.
  if (!mine || (other && !other->GetLookTexture(0))) {
    LogError(LOG_LEVELS, "invalid surface!");
    return;
  }
  RImage* image = mine->GetImage();
  u8* pixels = image && image->bpp == 32 ? image->GetFramePixels(mine->GetCurrentFrame()) : nullptr;
  if (!pixels) {
    LogError(LOG_LEVELS, "invalid surface!");
    return;
  }
  const s32 w = image->canvasWidth, h = image->canvasHeight;
  if (!other) {
    for (s32 i = 0; i < w * h; ++i) {
      const u32 black = 0xFF000000u;
      std::memcpy(pixels + static_cast<size_t>(i) * 4, &black, 4);
    }
    return;
  }
  const RTexture* theirs = other->GetLookTexture(0);
  const RImage* src = theirs->GetImage();
  const u8* from = src && src->bpp == 32 ? src->GetFramePixels(theirs->GetCurrentFrame()) : nullptr;
  if (!from) {
    LogError(LOG_LEVELS, "invalid surface!");
    return;
  }
  // Offset of the other image's corner inside this one.
  const s32 dx = static_cast<s32>(other->GetTransform().world.t[0] - GetTransform().world.t[0]) +
                 (image->width - src->width) / 2;
  const s32 dy = static_cast<s32>(other->GetTransform().world.t[1] - GetTransform().world.t[1]) +
                 (image->height - src->height) / 2;
  for (s32 y = 0; y < src->height; ++y) {
    const s32 ty = y + dy;
    if (ty < 0 || ty >= h) continue;
    for (s32 x = 0; x < src->width; ++x) {
      const s32 tx = x + dx;
      if (tx < 0 || tx >= w) continue;
      // Source rows step by canvasWidth; pixels landing outside this canvas are skipped.
      std::memcpy(pixels + (static_cast<size_t>(ty) * w + tx) * 4,
                  from + (static_cast<size_t>(y) * src->canvasWidth + x) * 4, 4);
    }
  }
}

// Drawing.

void Menu::LoadDeferred() {
  // Runs only while assets are pending. It then loads the image or mesh and sets the look from the
  // enabled state.
  if (!AreAssetsPending()) return;
  LoadAssets();
  SetImageOrMesh(m_menuTemplate->MeshName);
  m_look = IsEnabled() ? MENU_LOOK_NORMAL : MENU_LOOK_DISABLED;
}

void Menu::Render() {
  SetFlags(GetFlags() | 0x2u);
  NodeMenu* t = m_menuTemplate;
  RScene* scene = GetScene();
  if (Is2D()) {
    RenderImage();
  } else if (scene) {
    // Any priority other than 255 draws into buffer 1; the end of Render always returns to buffer
    // 0.
    if (GetTemplate() && GetTemplate()->Priority != 255) BlueRoses::SetActiveBuffer(1);
    f32 saved[12];
    BlueRoses::GetMatrix43(saved);
    BlueRoses::LoadMatrix43(kIdentity43);
    // A menu placed in screen pixels lies on the screen plane of the
    // projection the frame is drawn under, which a level's camera may set
    // after this: its depth is taken as the frame is drawn.
    const bool screen = (GetTransform().flags & PIVOT_SCREEN) != 0;
    if (screen) BlueRoses::BeginScreenPlane();
    BlueRoses::MultMatrix43(&GetTransform().world);
    const u32 priority = GetTemplate() ? GetTemplate()->Priority : 0u;
    if (m_look == MENU_LOOK_ALL) {
      scene->Draw(priority);
    } else if (m_look >= 0 && m_look < scene->meshCount && !scene->meshes[m_look].IsHidden()) {
      scene->meshes[m_look].Draw(priority);
    }
    if (screen) BlueRoses::EndScreenPlane();
    BlueRoses::LoadMatrix43(saved);
  } else {
    LoadDeferred();
  }

  if (m_font && (m_textCallback || m_text)) {
    // A look outside 1 to N_MENUSTATE - 1, including MENU_LOOK_ALL, uses the normal colour.
    const s32 look = m_look < 1 ? 0 : (m_look < N_MENUSTATE ? m_look : 0);
    const u32 id = m_colourIds[look];
    // Ids above 16 bits are not looked up, and a missing entry falls back to 0xFFFFFFFF.
    const ColorResource* entry = id <= 0xFFFF ? ColorResource::FindById(static_cast<u16>(id)) : nullptr;
    const u32 colour = entry ? entry->colour : 0xFFFFFFFFu;
    TextState& state = GetTextState();
    state.colour = colour;
    state.lineSpacing = t->Interline;
    state.align = static_cast<u8>(t->Alignment);
    // The box takes the rectangle's corners as x0, y1, x1, y0.
    state.box[0] = static_cast<s16>(t->rect[0]);
    state.box[1] = static_cast<s16>(t->rect[3]);
    state.box[2] = static_cast<s16>(t->rect[2]);
    state.box[3] = static_cast<s16>(t->rect[1]);
    state.priority = static_cast<s16>(GetTemplate() ? GetTemplate()->Priority : 0);
    state.matrix = &GetTransform().world;
    // The typewriter prints gradually and may play the template's print sound. Without one, the
    // composed text is printed whole each frame.
    if (m_typewriter) {
      m_typewriter->Update(m_font, RTimer::frameTime, t->PrintAnim_Speed, t->printSfx);
    } else {
      char shown[MENU_TEXT_CAPACITY];
      m_font->PrintInBox(ComposeText(shown, sizeof shown), FONT_TEXT_BUFFER);
    }
    state.matrix = nullptr;
  }
  BlueRoses::SetActiveBuffer(0);
}

void Menu::RenderImage() {
  if (m_look < 0 || m_look >= N_MENUSTATE) {
    // Reported, and nothing drawn: the look names no slot.
    R_ASSERT_MSG(m_look >= 0 && m_look < N_MENUSTATE, "gfxState>=0 && gfxState<N_MENUSTATE");
    return;
  }
  if (!m_hasImages) {
    LoadDeferred();
    return;
  }
  RTexture* texture = m_images[m_look];
  if (!texture) return;
  const NodeMenu* t = m_menuTemplate;
  // The hotspot is packed with x in the low 16 bits and y in the high 16 bits.
  const u32 offset = static_cast<u32>(t->hspot[0]) | (static_cast<u32>(t->hspot[1]) << 16);
  const s16 priority = static_cast<s16>(GetTemplate() ? GetTemplate()->Priority : 0);
  const s32 mode = (GetTransform().flags & PIVOT_SCREEN) ? 1 : 0;
  if (SpritePacket* sprite = BlueRoses::AddOAM(texture, &GetTransform().world, &offset, priority, mode))
    sprite->color = m_colour;
}

void Menu::Update() {
  Actor::Update();
  // The pointer is tracked only for an actor with a behaviour.
  if (GetBehavior()) UpdatePointer();
}

// Callbacks.

f32 Menu::GetValue(f32 a, f32 b) const {
  // Without a value callback the value is 0. Without a confirm callback, Confirm returns 1.
  if (m_menuTemplate->OnValue < 0) return 0.0f;
  return m_menuTemplate->GetValueCallback()(a, b);
}

s32 Menu::Confirm() {
  if (m_menuTemplate->OnConfirmAction < 0) return 1;
  return m_menuTemplate->GetConfirmCallback()(this);
}

void Menu::PlaySfx(Sfx* sound) { PlayIfAny(sound); }

Menu* Menu_Cast(Actor* actor) {
  // The class id is checked before dynamic_cast, so other actors give null.
  return actor && actor->GetClassId() == CLASS_MENU ? dynamic_cast<Menu*>(actor) : nullptr;
}

namespace {
s32 RefreshOne(Actor* actor, void* arg) {
  // Returns 1 for every actor, menu or not; arg points to the caller's bool.
  if (Menu* menu = Menu_Cast(actor)) menu->RefreshText(*static_cast<bool*>(arg));
  return 1;
}
}  // namespace

void Menu_RefreshPoolTexts(NodePool* pool, bool resetOption) {
  // A null pool is ignored. resetOption is passed by address and stays valid for the call.
  if (pool) pool->ForEach(RefreshOne, &resetOption, false);
}
