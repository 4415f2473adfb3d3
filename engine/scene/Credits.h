#pragma once
// The credits screen's data: its text lines and the styles they are drawn in.
//
// CreditsData holds the lines, read per language from a text store, and the
// modifiers (font, colour, horizontal displacement) with the assignment of
// modifiers to lines, read from a layout store. The game's credits behaviour
// walks the lines with NextLine and draws each in the style that
// GetLineModifier gives for it; a line whose modifier has no font (null) is
// not drawn.
//
// Text store: "/languages/credits/<language folder>/" + name + ".bin"
// (default name "Credits"):
//   "Text"/"N_Lines"           s32  the number of lines (default 0)
//   "Text"/"%03d"              text line i from 0 (empty when missing)
// Layout store: "/languages/credits/" + name + ".bin" (default "Info"):
//   "Modifiers"/"N_Modifiers"  s32  the number of modifiers (default 0)
//   "Modifier_%d"/"Color"      colour (default 0xFFFFFFFF)
//   "Modifier_%d"/"Font"       name of a font of the font list
//   "Modifier_%d"/"DisplacementX" s32 (default 0)
//   "LineAttributes"/"%03d"    s32  modifier of line i: 1 to N - 1 assigns
//                              that modifier, 0 and other values assign
//                              nothing (the line takes modifier 0); -1 ends
//                              the list, and the line of that key, placed
//                              after the last text line, has no modifier.
//
// What the reader guarantees:
// - "N_Lines" is bounded by the "Text" record's key count, "N_Modifiers" by
//   the layout store's record count (each modifier has its own record), so
//   a wrong count never makes a huge array.
// - "LineAttributes" is read from "000" until the key holding -1, and stops
//   at the first missing key too (logged), never beyond the record's key
//   count; lines after it take modifier 0.
// - A modifier whose font cannot be had is an error naming the font and the
//   layout file; GetLineModifier gives null for its lines.
// - A load reads into fresh data and replaces the old only when the store
//   was read; a missing or bad store leaves the data as it was. Replacing
//   the modifiers releases their fonts.
//
// Ownership: a modifier holds one reference on its font in the shared font
// list (GetFontList) and releases it when it goes. Lines are copied out of
// the store, which is unloaded after reading. GUI thread only.
#include <string>
#include <vector>

#include "engine/core/Types.h"

class FontPrint;
class RDb;

class CrdModifier {
 public:
  CrdModifier() = default;
  ~CrdModifier();
  CrdModifier(CrdModifier&& other) noexcept;
  CrdModifier& operator=(CrdModifier&& other) noexcept;
  CrdModifier(const CrdModifier&) = delete;
  CrdModifier& operator=(const CrdModifier&) = delete;

  // Takes the font of that name from the font list (releasing a font held
  // before) and stores the colour. When the font was found, the text
  // layer's line spacing becomes spacing and the draw colour is the colour;
  // true then. False, with no font and draw colour 0, when it is missing.
  bool Set(const char* fontName, u32 colour, s8 spacing);
  void SetDisplacementX(s32 x) { m_displacementX = x; }

  FontPrint* GetFont() const { return m_font; }
  u32 GetColor() const { return m_colour; }
  // The colour to print with; 0 while no font is set.
  u32 GetDrawColor() const { return m_drawColour; }
  s32 GetDisplacementX() const { return m_displacementX; }

 private:
  void ReleaseFont();

  FontPrint* m_font = nullptr;
  u32 m_colour = 0xFFFFFFFFu;
  u32 m_drawColour = 0;
  s32 m_displacementX = 0;
};

class CreditsData {
 public:
  // The layout loader's line spacing for every modifier's font.
  enum : s8 { LINE_SPACING = 6 };

  CreditsData() = default;
  ~CreditsData() = default;
  CreditsData(const CreditsData&) = delete;
  CreditsData& operator=(const CreditsData&) = delete;

  // Loads the text store of the current language (null: "Credits"); true
  // when it was read (also with no lines). On failure the lines stay.
  bool LoadText(const char* name);
  // Loads the layout store (null: "Info"); true when it was read. On
  // failure the modifiers and the assignment stay.
  bool LoadInfo(const char* name);
  // The same readers over a store already loaded (from a file or from
  // memory); label names it in the log. The store is cleared and unloaded.
  bool LoadTextFrom(RDb& store, const char* label);
  bool LoadInfoFrom(RDb& store, const char* label);

  // With reset the current line becomes 0, otherwise the next one; the
  // text of the current line, or null past the last.
  const char* NextLine(bool reset);
  // The modifier of the current line: its assigned one, null for the line
  // of the list's end, modifier 0 for a line without assignment; null too
  // when there is no modifier or the modifier has no font.
  const CrdModifier* GetLineModifier() const;

  s32 GetCurrentLine() const { return m_currentLine; }
  s32 GetLineCount() const { return (s32)m_lines.size(); }
  s32 GetModifierCount() const { return (s32)m_modifiers.size(); }
  // Modifier i whatever its font, or null out of range.
  const CrdModifier* GetModifier(s32 i) const;

  // Drops the lines, modifiers (releasing their fonts) and the assignment.
  void Clear();

 private:
  // One assignment: a line and its modifier's index (NO_MODIFIER for the
  // closing entry).
  struct LineAttribute {
    s32 line;
    s32 modifier;
  };
  enum : s32 { NO_MODIFIER = -1 };

  std::vector<std::string> m_lines;
  std::vector<CrdModifier> m_modifiers;
  std::vector<LineAttribute> m_attributes;  // rising line order
  s32 m_currentLine = 0;
};
