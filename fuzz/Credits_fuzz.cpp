// The credits readers over stores loaded from memory: the input is a text
// store and a layout store, cut at the line "--8<--". Both are read, then
// the lines walked with their modifiers as the credits behaviour walks
// them. Besides not crashing or looping, the target requires that every
// modifier handed out has a font, that no more modifiers are made than the
// layout has records, and that every font reference taken is given back
// when the data goes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/render/FontPrint.h"
#include "engine/scene/Credits.h"
#include "fuzz/FuzzScratch.h"

namespace {

// A data root with two small fonts (the names the seeds use), written once:
// FONT_GLYPHS glyphs of width 4 and line height 8, no picture.
void MakeFonts() {
  static const bool made = [] {
    std::vector<uint8_t> fnt = {3, 8, (uint8_t)(FONT_GLYPHS & 0xFF), (uint8_t)(FONT_GLYPHS >> 8)};
    for (u32 i = 0; i < FONT_GLYPHS; ++i) {
      const uint8_t glyph[8] = {4, 0, 0, 0, (uint8_t)(i * 4), 0, 0, 0};
      fnt.insert(fnt.end(), glyph, glyph + 8);
    }
    const std::string root = fuzz_scratch::Folder() + "/root";
    fuzz_scratch::Write("root/fonts/f_Test.fnt", fnt.data(), fnt.size());
    fuzz_scratch::Write("root/fonts/f_dbg.fnt", fnt.data(), fnt.size());
    RFile::SetRootDir(root.c_str());
    RFile::InitDirStack();
    return true;
  }();
  (void)made;
}

s32 FontReferences() {
  s32 n = 0;
  RResourceList<FontPrint>& list = GetFontList();
  for (s32 i = 0; i < list.Count(); ++i) n += list.At(i)->refCount;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  MakeFonts();
  const std::vector<std::string> parts = fuzz_scratch::Split(data, size, 2);
  const s32 fontsBefore = FontReferences();
  {
    CreditsData credits;
    RDb store;
    if (store.LoadFromMemory(parts[0].data(), (u32)parts[0].size(), "fuzz-text.bin"))
      credits.LoadTextFrom(store, "fuzz-text.bin");
    if (parts.size() > 1 && store.LoadFromMemory(parts[1].data(), (u32)parts[1].size(), "fuzz-info.bin")) {
      const s32 records = store.GetRecordCount();
      credits.LoadInfoFrom(store, "fuzz-info.bin");
      if (credits.GetModifierCount() > records) std::abort();
    }
    volatile u32 sink = 0;
    const s32 lines = credits.GetLineCount();
    s32 walked = 0;
    for (const char* line = credits.NextLine(true); line; line = credits.NextLine(false)) {
      if (++walked > lines) std::abort();  // the walk ends after the last line
      const CrdModifier* m = credits.GetLineModifier();
      if (m && !m->GetFont()) std::abort();
      if (m) sink = sink + (u32)m->GetFont()->GetStringWidth(line) + (u32)m->GetDisplacementX();
    }
    if (walked != lines) std::abort();
    // Lines beyond the text take styles too.
    credits.NextLine(false);
    if (const CrdModifier* m = credits.GetLineModifier())
      if (!m->GetFont()) std::abort();
  }
  if (FontReferences() != fontsBefore) std::abort();
  return 0;
}
