#include "engine/core/GameString.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/StringUtil.h"

RDb::Record* GameString::texts = nullptr;

namespace {

// The languages known, the current one, the file prefix and the stores read for them.
struct GameStringState {
  Array<LanguageParam, 4> languages;
  FastString<16> prefix;
  s8 current = -1;
  Array<RDb, 4> stores;
};

GameStringState& Strings() {
  static GameStringState s;
  return s;
}

// An s8 index can name no more languages.
const s32 kMaxLanguages = 127;
// OSLang given when there is no language to ask, or its value is negative.
const s32 kDefaultOSLang = 2;

s32 Resolve(s8 index) {
  if (index >= 0) return index;
  return Strings().current >= 0 ? Strings().current : 0;
}

}  // namespace

void GameString::Init() {
  texts = nullptr;
  Strings().current = -1;
}

bool GameString::LoadLanguages(const char* name) {
  RFile::PushDir(true);
  RFile::ChangeDir("/", false);
  Strings().languages.Reset();
  Strings().prefix = "";
  RDb db;
  bool result = false;
  if (db.Load(name)) {
    s32 n = db.Get<s32, 13>("Num", "Languages", 0);
    if (n > kMaxLanguages) {
      LogError(LOG_ENGINE, "GameString::LoadLanguages: %s: %d languages, %d read", name, n,
               kMaxLanguages);
      n = kMaxLanguages;
    }
    if (n > 0) {
      Strings().languages.Realloc(n);
      for (s32 i = 0; i < n; ++i) {
        FastString<64> key("Lang_%d", i);
        LanguageParam* lang = Strings().languages.AddNew();
        if (!lang) break;
        lang->Name = db.GetString("Name", key, nullptr);
        lang->File = db.GetString("File", key, nullptr);
        lang->Prefix = db.GetString("Prefix", key, nullptr);
        lang->Folder = db.GetString("Folder", key, nullptr);
        lang->OSLang = static_cast<s16>(db.Get<u16, 12>("OSLang", key, 65535));
        lang->ASRLang = db.Get<u8, 7>("ASRLang", key, 0);
      }
      result = true;
    }
    db.Unload();
  }
  RFile::PopDir(true);
  return result;
}

void GameString::SetLanguageByPrefix(const char* prefix) {
  Strings().current = 0;
  if (!prefix) return;
  for (s32 i = 0; i < Strings().languages.Count(); ++i) {
    if (StrCmpNoCase(Strings().languages.At(i)->Prefix, prefix) == 0) {
      Strings().current = static_cast<s8>(i);
      return;
    }
  }
}

void GameString::InitTexts() {
  s32 n = Strings().languages.Count();
  if (n <= 0) return;
  texts = nullptr;
  Strings().stores.Reset();
  Strings().stores.Realloc(n);
  Strings().stores.AddN(n);
  if (Strings().current >= 0)
    SelectLanguage(Strings().current, false, true);
  else
    SelectLanguage(0, true, true);
}

// With makeCurrent, selecting the current language again does nothing at all;
// otherwise index becomes current. With unloadAll every store is unloaded
// first. The store of index is loaded (and its texts unescaped) when it has
// no records, and its record "Texts" becomes the texts. Without makeCurrent
// the current language stays: another language's texts can be selected.
void GameString::SelectLanguage(s32 index, bool makeCurrent, bool unloadAll) {
  const s32 cnt = Strings().stores.Count();
  R_GUARD_MSG(index >= 0 && index < cnt, "GameString::SelectLanguage: no language %d", index);
  if (makeCurrent) {
    if (Strings().current >= 0 && Strings().current == index) return;
    Strings().current = static_cast<s8>(index);
  }
  if (unloadAll) {
    texts = nullptr;
    for (RDb& store : Strings().stores) store.Unload();
  }
  RDb* store = Strings().stores.At(index);
  if (store->GetRecordCount() == 0) {
    RFile::PushDir(true);
    RFile::ChangeDir("/languages", false);
    if (store->Load(Strings().languages.At(index)->File)) {
      RDb::Record* loaded = store->FindRecord("Texts");
      if (loaded) {
        for (s32 i = 0; i < loaded->KeyCount(); ++i) {
          const RDb::KeyRef k = loaded->KeyAt(i);
          if (k.type == 35) Unescape(reinterpret_cast<char*>(k.value), k.size);
        }
      }
    }
    RFile::PopDir(true);
  }
  texts = store->FindRecord("Texts");
}

const LanguageParam& GameString::GetLanguage(s8 index) { return Strings().languages[Resolve(index)]; }

const char* GameString::GetLanguageFile(s8 index) { return GetLanguage(index).File; }

const char* GameString::GetLanguageFolder(s8 index) { return GetLanguage(index).Folder; }

u8 GameString::GetASRLang(s8 index) { return GetLanguage(index).ASRLang; }

const char* GameString::GetLanguagePrefix(s8 index, char suffix) {
  Strings().prefix = GetLanguage(index).Prefix;
  if (suffix) Strings().prefix += suffix;
  return Strings().prefix;
}

s32 GameString::GetOSLang(s8 index) {
  s32 i = index >= 0 ? index : (Strings().current >= 0 ? Strings().current : kDefaultOSLang);
  if (index < 0 && !Strings().languages.At(i)) return kDefaultOSLang;
  s32 v = Strings().languages[i].OSLang;
  return v < 0 ? kDefaultOSLang : v;
}

// With language 0 current and flags not negative the numbers swap (day and
// month order of the first language). Bit 0 pads to "%02d-%02d-%04d", bit 1
// uses '/' for '-'.
const char* GameString::FormatDate(s32 a, s32 b, s32 year, s8 flags) {
  static FastString<16> date;
  s32 first = a, second = b;
  if (flags >= 0 && Strings().current == 0) {
    first = b;
    second = a;
  }
  const char* format;
  if (flags & 1)
    format = (flags & 2) ? "%02d/%02d/%04d" : "%02d-%02d-%04d";
  else
    format = (flags & 2) ? "%d/%d/%d" : "%d-%d-%d";
  date.Printf(format, first, second, year);
  return date;
}

void GameString::LoadStaticMessages(const char**& out, const char* const* ids) {
  const char** staticMsgPtr = out;
  R_GUARD((staticMsgPtr==(0)) && "GameString::LoadStaticMessages() staticMsgPtr is not NULL!!!");
  if (!ids) return;
  size_t n = 0;
  while (ids[n] && ids[n][0]) ++n;
  out = static_cast<const char**>(std::calloc(n ? n : 1, sizeof(const char*)));
  if (!out) return;
  for (size_t i = 0; i < n; ++i) out[i] = GetText(ids[i]);
}

void GameString::SetLanguageList(const Array<LanguageParam, 4>& list, const char* prefix) {
  Strings().languages = list;
  Strings().prefix = prefix;
}

void GameString::Release() {
  texts = nullptr;
  Strings().stores.Reset();
  Strings().languages.Reset();
  Strings().prefix = "";
}

const char* GameString::GetText(const char* id) {
  if (!texts) return nullptr;
  return reinterpret_cast<const char*>(texts->GetValue(id, 35));
}

s8 GameString::GetCurrentLanguage() { return Strings().current; }

s32 GameString::GetLanguageCount() { return Strings().languages.Count(); }

RDb* GameString::GetStore(s32 index) { return Strings().stores.At(index); }

// Each output byte takes one source byte, or two for an escape. Output stops
// at limit - 1 bytes so that the terminator stays inside the value.
void GameString::Unescape(char* value, u32 limit) {
  if (!value || limit == 0) return;
  u32 in = 0, out = 0;
  while (out + 1 < limit && in < limit && value[in]) {
    char c = value[in++];
    if (c == '\\' && in < limit && value[in]) {
      char e = value[in++];
      c = e == 'n' ? '\n' : e == 'r' ? '\r' : static_cast<char>(e - 0x30);
    }
    value[out++] = c;
  }
  value[out] = 0;
}
