// The ".fnt" reader, fed from memory: a font it accepts is then measured and
// laid out in a text box with every alignment, so that any metrics the reader
// lets through are also used by the layout.
#include <cstddef>
#include <cstdint>

#include "engine/render/FontPrint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  FontData* parsed = FontData::Parse(data, static_cast<u32>(size), "fuzz.fnt");
  if (!parsed) return 0;
  FontPrint font;
  font.data = parsed;
  static const char kText[] =
      "  Dorvelkin \x01 wakes up\tand\ncries  for   milk \xE9\xE8\xFF "
      "a longer line of words that has to wrap inside the box";
  volatile s32 sink = font.GetStringWidth(kText);
  TextState& st = GetTextState();
  const TextState saved = st;
  TextRect::Set(st.box, -60, 40, 60, -40);
  static const u8 kAligns[] = {ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CENTRED | ALIGN_MIDDLE, ALIGN_JUSTIFIED};
  for (u8 align : kAligns) {
    st.align = align;
    st.lineSpacing = static_cast<s8>(size & 7);
    s32 bounds[4];
    font.GetTextBounds(bounds, kText, 2048);
    sink = sink + bounds[0] + bounds[2];
    sink = sink + font.PrintInBox(kText, static_cast<s32>(size % 97));
    font.PrintAlignedUnderlined(0, 0, kText);
  }
  st = saved;
  return 0;
}
