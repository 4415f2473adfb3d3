// The text editor's model on arbitrary stores in a scratch data root. The
// input holds up to four stores cut by the line "\n--8<--\n": the language
// list "LangSets.bin", the editor's "languages/Languages.bin", and the
// stores of the first two languages of the list (written under the file
// names the list gives, when they are plain names). The model is loaded,
// every text is checked against its group and converted both ways, the ids
// are made unique, and the model is saved; a save that succeeds must load
// back as the same model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/RFile.h"
#include "fuzz/FuzzScratch.h"
#include "host/TextDatabase.h"

namespace {
volatile u32 g_sink = 0;

bool SameModel(TextDatabase& a, TextDatabase& b) {
  if (a.GetGroupCount() != b.GetGroupCount() || a.GetTextCount() != b.GetTextCount()) return false;
  for (s32 i = 0; i < a.GetGroupCount(); ++i) {
    const XTextsGroup* x = a.GetGroup(i);
    const XTextsGroup* y = b.GetGroup(i);
    if (x->GetName() != y->GetName() || (x->IsMultiLine() != 0) != (y->IsMultiLine() != 0) ||
        x->GetMin() != y->GetMin() || x->GetMax() != y->GetMax())
      return false;
  }
  for (size_t i = 0; i < a.GetTextCount(); ++i) {
    const CategTexts* x = a.GetText(i);
    const CategTexts* y = b.GetText(i);
    if (x->id != y->id || x->group != y->group || x->texts != y->texts) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  fuzz_scratch::Clear();
  RFile::SetRootDir(fuzz_scratch::Folder().c_str());
  RFile::InitDirStack();
  const std::vector<std::string> parts = fuzz_scratch::Split(data, size, 4);
  fuzz_scratch::Write("LangSets.bin", parts[0]);
  if (parts.size() > 1) fuzz_scratch::Write("languages/Languages.bin", parts[1]);
  GameString::Init();
  GameString::LoadLanguages("LangSets");
  for (s32 i = 0; i < 2 && i < GameString::GetLanguageCount(); ++i) {
    const char* file = GameString::GetLanguageFile(static_cast<s8>(i));
    if (parts.size() > static_cast<size_t>(2 + i) && fuzz_scratch::PlainName(file))
      fuzz_scratch::Write("languages/" + std::string(file) + ".bin", parts[static_cast<size_t>(2 + i)]);
  }
  {
    TextDatabase db("/languages");
    for (size_t i = 0; i < db.GetTextCount(); ++i) {
      CategTexts* text = db.GetText(i);
      const XTextsGroup* group = db.GetGroup(text->group);
      for (const std::string& t : text->texts) {
        if (group) g_sink = g_sink + group->CheckText(t.c_str());
        const std::string stored = TextDatabase::ConvertText(t.c_str(), true);
        g_sink = g_sink + static_cast<u32>(std::string(TextDatabase::ConvertText(stored.c_str(), false)).size());
      }
    }
    if (db.GetTextCount() <= 64)
      for (size_t i = 0; i < db.GetTextCount(); ++i) db.MakeUniqueId(db.GetText(i));
    if (db.Save()) {
      TextDatabase again("/languages");
      if (!SameModel(db, again)) abort();
    }
  }
  GameString::Release();
  GameString::Init();
  return 0;
}
