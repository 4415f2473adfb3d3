/*
 * Loads the credits text lines and the per-line drawing styles from two binary stores and serves
 * them line by line. LoadText and LoadInfo build a folder path, load the store through LoadStore
 * and hand it to LoadTextFrom or LoadInfoFrom. Those readers build fresh vectors and swap them in
 * at the end. CrdModifier is move-only and owns one font-list reference, released on reassignment,
 * Set or destruction. NextLine moves the shared m_currentLine cursor, and GetLineModifier resolves
 * that same line through the rising-order attribute list.
 */
#include "engine/scene/Credits.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/GameString.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/render/FontPrint.h"
#include "engine/render/RImage.h"

namespace {

const char* const kCreditsFolder = "/languages/credits";

// A name value as the layout stores it (a name image, or a text): at most
// Hash::NAME_CAPACITY - 1 characters, never read past the value.
void ReadName(RDb& store, const char* key, const char* record, char (&out)[Hash::NAME_CAPACITY]) {
  // Cleared first, so a missing key leaves an empty name.
  out[0] = 0;
  const RDb::KeyRef k = store.GetKey(key, record);
  if (!k || !k.value) return;
  u32 n = 0;
  // Stops at the value's size, at one short of the buffer, or at a zero byte, whichever comes
  // first, then terminates.
  while (n < k.size && n + 1 < sizeof out && k.value[n]) {
    out[n] = (char)k.value[n];
    ++n;
  }
  out[n] = 0;
}

// Loads folder/name.bin into the store with the directory stack kept; the
// missing file is logged here (a bad one by the store itself).
bool LoadStore(RDb& store, const char* folder, const char* name, const char* what) {
  // The existence test must run while still inside folder, so it happens before PopDir.
  RFile::PushDir(true);
  RFile::ChangeDir(folder, false);
  const bool loaded = store.Load(name);
  char file[300];
  std::snprintf(file, sizeof file, "%s.bin", name);
  // Only a failed load is tested for existence. A file that exists but fails to load is left for
  // the store to report.
  const bool missing = !loaded && !RFile::Exists(file);
  RFile::PopDir(true);
  if (missing) LogError(LOG_ENGINE, "%s: cannot read %s/%s.bin: no such file", what, folder, name);
  return loaded;
}

}  // namespace

// ---------------------------------------------------------------------------
// CrdModifier

CrdModifier::~CrdModifier() { ReleaseFont(); }

CrdModifier::CrdModifier(CrdModifier&& other) noexcept
    : m_font(other.m_font),
      m_colour(other.m_colour),
      m_drawColour(other.m_drawColour),
      m_displacementX(other.m_displacementX) {
  // The source gives up its font, so only one destructor releases it.
  other.m_font = nullptr;
}

CrdModifier& CrdModifier::operator=(CrdModifier&& other) noexcept {
  if (this != &other) {
    // The font held here is released before the other's is taken, so it is not leaked.
    ReleaseFont();
    m_font = other.m_font;
    m_colour = other.m_colour;
    m_drawColour = other.m_drawColour;
    m_displacementX = other.m_displacementX;
    other.m_font = nullptr;
  }
  return *this;
}

void CrdModifier::ReleaseFont() {
  if (m_font) GetFontList().Release(m_font);
  m_font = nullptr;
  // The draw colour is reset too, which keeps GetDrawColor at 0 whenever no font is held.
  m_drawColour = 0;
}

bool CrdModifier::Set(const char* fontName, u32 colour, s8 spacing) {
  ReleaseFont();
  m_colour = colour;
  // Names that are empty or too long for a Hash are not looked up and end in the false path.
  if (fontName && fontName[0] && std::strlen(fontName) < Hash::NAME_CAPACITY)
    m_font = GetFontList().Get(Hash(fontName));
  if (!m_font) return false;
  // Line spacing is a FontPrint-wide setting, so each successful Set overwrites the previous one.
  FontPrint::SetLineSpacing(spacing);
  m_drawColour = (u32)RImage::NotifyLoadHook(m_font, (s32)colour);
  return true;
}

// ---------------------------------------------------------------------------
// CreditsData

bool CreditsData::LoadText(const char* name) {
  if (!name) name = "Credits";
  char folder[260];
  const char* language = GameString::GetLanguageCount() > 0 ? GameString::GetLanguageFolder(-1) : "";
  // Without a language folder the format has a single %s, so the extra argument is ignored and
  // folder is the credits folder itself.
  std::snprintf(folder, sizeof folder, language[0] ? "%s/%s" : "%s", kCreditsFolder, language);
  RDb store;
  if (!LoadStore(store, folder, name, "CreditsData::LoadText")) return false;
  char label[300];
  std::snprintf(label, sizeof label, "%s/%s.bin", folder, name);
  return LoadTextFrom(store, label);
}

bool CreditsData::LoadInfo(const char* name) {
  if (!name) name = "Info";
  RDb store;
  if (!LoadStore(store, kCreditsFolder, name, "CreditsData::LoadInfo")) return false;
  char label[300];
  std::snprintf(label, sizeof label, "%s/%s.bin", kCreditsFolder, name);
  return LoadInfoFrom(store, label);
}

bool CreditsData::LoadTextFrom(RDb& store, const char* label) {
  const RDb::Record* text = store.FindRecord("Text");
  const s32 keys = text ? text->KeyCount() : 0;
  s32 count = store.Get<s32, 13>("N_Lines", "Text", 0);
  if (count < 0) count = 0;
  // The count is capped by the record's keys, and N_Lines is itself one of those keys. With 120
  // keys and N_Lines 500, count becomes 120, and line "119" reads as empty if absent.
  if (count > keys) {
    LogWarning(LOG_ENGINE, "CreditsData::LoadText: %s: N_Lines %d cut to the record's %d keys", label, count, keys);
    count = keys;
  }
  std::vector<std::string> lines;
  lines.reserve((size_t)count);
  char key[16];
  for (s32 i = 0; i < count; ++i) {
    // Index 7 gives "007"; indices past 999 give four digits.
    std::snprintf(key, sizeof key, "%03d", i);
    lines.emplace_back(store.GetString(key, "Text", ""));
  }
  store.Clear();
  store.Unload();
  // The old lines move into the local vector and are freed on return.
  m_lines.swap(lines);
  return true;
}

bool CreditsData::LoadInfoFrom(RDb& store, const char* label) {
  s32 count = store.Get<s32, 13>("N_Modifiers", "Modifiers", 0);
  const s32 records = store.GetRecordCount();
  if (count < 0) count = 0;
  if (count > records) {
    LogWarning(LOG_ENGINE, "CreditsData::LoadInfo: %s: N_Modifiers %d cut to the store's %d records", label, count,
               records);
    count = records;
  }

  // Every modifier is made before any line points at it.
  std::vector<CrdModifier> modifiers((size_t)count);
  char record[32];
  char font[Hash::NAME_CAPACITY];
  for (s32 i = 0; i < count; ++i) {
    CrdModifier& m = modifiers[(size_t)i];
    std::snprintf(record, sizeof record, "Modifier_%d", i);
    const u32 colour = store.Get<u32, 10>("Color", record, 0xFFFFFFFFu);
    ReadName(store, "Font", record, font);
    // A failed modifier stays in place so indices keep matching the layout. Its null font makes
    // GetLineModifier return null for its lines.
    if (!m.Set(font, colour, LINE_SPACING))
      LogError(LOG_ENGINE, "CreditsData::LoadInfo: %s: modifier %d: font \"%s\" cannot be loaded", label, i, font);
    m.SetDisplacementX(store.Get<s32, 13>("DisplacementX", record, 0));
  }

  // The assignment ends at the key holding -1; a list without one ends at
  // its first missing key, and never runs past the record's keys.
  std::vector<LineAttribute> attributes;
  const RDb::Record* lineRecord = store.FindRecord("LineAttributes");
  const s32 keys = lineRecord ? lineRecord->KeyCount() : 0;
  bool closed = false;
  char key[16];
  s32 k = 0;
  // Because k rises, attributes come out in rising line order, which GetLineModifier's early break
  // relies on.
  for (; k < keys; ++k) {
    std::snprintf(key, sizeof key, "%03d", k);
    if (!store.GetKey(key, "LineAttributes")) break;
    const s32 v = store.Get<s32, 13>(key, "LineAttributes", 0);
    if (v == -1) {
      attributes.push_back(LineAttribute{k, NO_MODIFIER});
      closed = true;
      break;
    }
    // Only 1 to count-1 is recorded. With count 3, a key "005" holding 2 adds {5, 2}, while 0 or 7
    // adds nothing and the line falls back to modifier 0.
    if (v >= 1 && v < count) attributes.push_back(LineAttribute{k, v});
  }
  if (!closed)
    LogWarning(LOG_ENGINE, "CreditsData::LoadInfo: %s: LineAttributes has no key holding -1; read up to key %03d",
               label, k);

  store.Clear();
  store.Unload();
  // The old modifiers go with their fonts once the new ones hold theirs,
  // so a font used by both stays loaded.
  m_modifiers.swap(modifiers);
  m_attributes.swap(attributes);
  return true;
}

const char* CreditsData::NextLine(bool reset) {
  const s32 count = (s32)m_lines.size();
  if (reset)
    m_currentLine = 0;
  else if (m_currentLine < count)
    ++m_currentLine;
  return m_currentLine >= 0 && m_currentLine < count ? m_lines[(size_t)m_currentLine].c_str() : nullptr;
}

const CrdModifier* CreditsData::GetLineModifier() const {
  const CrdModifier* found = nullptr;
  bool assigned = false;
  for (const LineAttribute& a : m_attributes) {
    // The list is in rising line order, so the first entry above the current line ends the search.
    if (a.line > m_currentLine) break;
    if (a.line == m_currentLine) {
      assigned = true;
      found = a.modifier == NO_MODIFIER ? nullptr : &m_modifiers[(size_t)a.modifier];
      break;
    }
  }
  if (!assigned) found = m_modifiers.empty() ? nullptr : &m_modifiers[0];
  return found && found->GetFont() ? found : nullptr;
}

const CrdModifier* CreditsData::GetModifier(s32 i) const {
  return i >= 0 && i < (s32)m_modifiers.size() ? &m_modifiers[(size_t)i] : nullptr;
}

void CreditsData::Clear() {
  m_lines.clear();
  m_modifiers.clear();
  m_attributes.clear();
  // Clearing m_modifiers destroys each CrdModifier, which releases its font.
  m_currentLine = 0;
}
