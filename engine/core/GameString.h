#pragma once
// Texts by language.
//
// The language list comes from a small store in the data root (record
// "Languages" with "Num", records "Lang_%d"); each language's texts are an
// RDb in "/languages" named by its File, whose record "Texts" maps text ids
// to texts. A store is loaded when its language is first selected, and its
// texts are unescaped once, in place:
//   \n -> line feed, \r -> carriage return, '\' + any other byte c -> c - 0x30,
//   a '\' that ends the text stays.
#include "engine/core/Array.h"
#include "engine/core/FastString.h"
#include "engine/core/RDb.h"
#include "engine/core/Types.h"

struct LanguageParam {
  FastString<16> Name;
  FastString<16> File;
  FastString<8> Folder;
  FastString<7> Prefix;
  s16 OSLang;
  u8 ASRLang;

  LanguageParam() : OSLang(-1), ASRLang(0) {}
};

class GameString {
 public:
  // The record "Texts" of the last selected store, or null.
  static RDb::Record* texts;

  // No texts, no current language.
  static void Init();
  // Reads the language list from the store name in the data root's top folder.
  static bool LoadLanguages(const char* name);
  // The first language whose Prefix equals prefix ignoring case becomes
  // current; none: language 0.
  static void SetLanguageByPrefix(const char* prefix);
  // One empty store per language, then the current language (or 0) selected.
  static void InitTexts();
  // Selects the texts of language index (see the comments in the source).
  static void SelectLanguage(s32 index, bool makeCurrent, bool unloadAll);

  // A negative index means the current language (language 0 when none). An
  // index outside the list is reported and gives an empty language.
  static const LanguageParam& GetLanguage(s8 index);
  static const char* GetLanguageFile(s8 index);
  static const char* GetLanguageFolder(s8 index);
  static u8 GetASRLang(s8 index);
  // The Prefix of the language followed by suffix (when not 0), in one shared
  // buffer that every call overwrites.
  static const char* GetLanguagePrefix(s8 index, char suffix);
  // The OSLang of the language; a negative index means the current language,
  // or language 2 when none is current; 2 when that language does not exist
  // or its stored value is negative.
  static s32 GetOSLang(s8 index);
  // "%d-%d-%d" style date in a shared buffer (see the source).
  static const char* FormatDate(s32 a, s32 b, s32 year, s8 flags);
  // Fills a new array (malloc) with the texts of the ids (the list ends with
  // an empty text); out must be null on entry.
  static void LoadStaticMessages(const char**& out, const char* const* ids);
  // Replaces the language list (and the prefix buffer) by copies.
  static void SetLanguageList(const Array<LanguageParam, 4>& list, const char* prefix);
  // Unloads every store, empties the list; the current index stays.
  static void Release();

  // The text of id in the selected texts, or null.
  static const char* GetText(const char* id);
  static s8 GetCurrentLanguage();
  static s32 GetLanguageCount();
  // The store of language index, or null.
  static RDb* GetStore(s32 index);

  // Resolves the escapes of one value in place; never writes past limit bytes
  // (the result is cut to limit - 1 bytes and terminated).
  static void Unescape(char* value, u32 limit);
};
