/*
 * Loads and saves the editor's text model: group definitions and the id list in "Languages.bin",
 * one text store per game language. Load rebuilds groups, then records, then fills each record's
 * per-language texts from the language stores, turning stored escapes into real line breaks via
 * ConvertText. Save does the reverse into memory images first, keeping every record of the old
 * stores it does not own, and only then writes and commits the files. Both run inside a
 * FolderScope, so relative store names resolve against the model's folder and the file layer's
 * directory comes back on every exit, including early failures.
 */
#include "host/TextDatabase.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/core/AtomicFile.h"
#include "engine/core/GameString.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RDbWriter.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"

namespace {

const char kLanguagesStore[] = "Languages";
const char kGroups[] = "Groups";
const char kIdList[] = "ID_List";
const char kTexts[] = "Texts";

// The file layer's directory for the scope: pushed, changed, popped.
class FolderScope {
 public:
  // The pop in the destructor undoes this push even when Save returns early from inside the scope.
  explicit FolderScope(const std::string& folder) {
    RFile::PushDir(false);
    RFile::ChangeDir(folder.c_str(), false);
  }
  ~FolderScope() { RFile::PopDir(false); }
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
};

// The key buffer of 32 bytes holds the longest key made here, "Multi_" followed by any s32.
std::string Key(const char* format, s32 i) {
  char key[32];
  std::snprintf(key, sizeof key, format, i);
  return key;
}

// How many entries a count key may announce: each entry has a key of its
// own in a store that was written whole, so a count above the record's keys
// is a damaged store.
s32 BoundCount(RDb& db, const char* record, s32 count, const char* what) {
  // A missing record counts as zero keys, so any count it announces is cut to 0.
  const RDb::Record* rec = db.FindRecord(record);
  const s32 keys = rec ? rec->KeyCount() : 0;
  // Worked case: "Num" 10 in a record of 7 keys logs the damage and reads 7 entries; a negative
  // "Num" reads none.
  if (count < 0) count = 0;
  if (count > keys) {
    LogError(LOG_TOOLS, "%s: record %s: %s %d, but only %d keys; %d read", kLanguagesStore, record, what, count,
             keys, keys);
    count = keys;
  }
  return count;
}

void ReplaceAll(std::string& text, const char* from, const char* to) {
  const size_t n = std::strlen(from), m = std::strlen(to);
  // The search resumes after the inserted text, so a replacement containing the pattern is never
  // rescanned: "\n" becoming "\\n" ends instead of looping.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + m)) text.replace(at, n, to);
}

}  // namespace

// ---------------------------------------------------------------------------
// Groups

bool XTextsGroup::CheckText(const char* text) const {
  if (!text) text = "";
  // An empty single-line text still fails a nonzero minimum.
  if (!m_multiLine) return IsLengthInRange(static_cast<u32>(std::strlen(text)));
  // Worked case with min 1, max 3: "ab\ncde" passes (2, then 3), "abcd\nx" fails on the first
  // line, and "ab\n" fails because the empty last line is 0 long.
  for (;;) {
    const char* end = std::strchr(text, '\n');
    const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
    if (!IsLengthInRange(static_cast<u32>(length))) return false;
    if (!end) return true;
    text = end + 1;
  }
}

// ---------------------------------------------------------------------------
// The database

TextDatabase::TextDatabase(const char* folder) { Open(folder, false); }

TextDatabase::TextDatabase(const char* folder, void*) { Open(folder, true); }

void TextDatabase::Open(const char* folder, bool defaults) {
  // A null folder becomes "", which is then what the scope changes to.
  m_folder = folder ? folder : "";
  if (!RFile::CheckDir(m_folder.c_str(), true))
    LogError(LOG_TOOLS, "%s: the text folder cannot be made", m_folder.c_str());
  Load(defaults);
}

void TextDatabase::Clear() {
  m_groupEditing = 0;
  m_groups.clear();
  m_texts.clear();
}

// The defaults flag would only prepare six named groups that the emptying
// step drops again: a folder without stores loads as an empty model.
void TextDatabase::Load(bool) {
  FolderScope scope(m_folder);
  Clear();
  // Every record made during this load gets this many text slots, and Save never writes past it.
  m_languages = GameString::GetLanguageCount();

  RDb db;
  if (db.Load(kLanguagesStore)) {
    // Defaults when a key is missing: no groups, multi-line on, minimum and maximum 0. A negative
    // minimum or maximum becomes a large unsigned value through the cast.
    const s32 groups = BoundCount(db, kGroups, db.Get<s32, 13>("Num", kGroups, 0), "Num");
    m_groups.reserve(static_cast<size_t>(groups));
    for (s32 i = 0; i < groups; ++i) {
      const char* name = db.GetString(Key("%d", i).c_str(), kGroups, "");
      m_groups.emplace_back(name, db.Get<bool, 14>(Key("Multi_%d", i).c_str(), kGroups, 1),
                            static_cast<u32>(db.Get<s32, 13>(Key("Min_%d", i).c_str(), kGroups, 0)),
                            static_cast<u32>(db.Get<s32, 13>(Key("Max_%d", i).c_str(), kGroups, 0)));
    }
    const s32 texts = BoundCount(db, kIdList, db.Get<s32, 13>("Num", kIdList, 0), "Num");
    m_texts.reserve(static_cast<size_t>(texts));
    for (s32 j = 0; j < texts; ++j) {
      const char* id = db.GetString(Key("%d", j).c_str(), kIdList, "");
      // The id is longer than 127 bytes here, so copying its first 40 bytes for the log stays
      // inside it.
      if (std::strlen(id) > MAX_ID_LENGTH) {
        const std::string head(id, 40);
        LogError(LOG_TOOLS, "%s/%s: text %d: an id of %u characters (%u at most) is left out: %s...",
                 m_folder.c_str(), kLanguagesStore, j, static_cast<u32>(std::strlen(id)),
                 static_cast<u32>(MAX_ID_LENGTH), head.c_str());
        continue;
      }
      // The group index is taken as stored, with no range check; 0 when the key is missing.
      AddText(id, db.Get<s32, 13>(Key("%dGRP", j).c_str(), kIdList, 0));
    }
  }
  // The ids store is released before the language stores are opened one after the other.
  db.Unload();

  for (s32 language = 0; language < m_languages; ++language) {
    RDb store;
    // A missing language store leaves that language empty in every record.
    if (!store.Load(GameString::GetLanguageFile(static_cast<s8>(language)))) continue;
    const RDb::Record* record = store.FindRecord(kTexts);
    if (!record) continue;
    for (std::unique_ptr<CategTexts>& text : m_texts) {
      const RDb::KeyRef key = record->FindKey(text->id.c_str());
      // Keys that are missing, of another type, empty or not NUL-terminated are skipped, so the
      // text stays "" for that language.
      if (!key || key.type != 35 || !key.size || key.value[key.size - 1] != 0) continue;
      // The shared buffer is copied into the record at once, before the next conversion overwrites
      // it.
      text->texts[static_cast<size_t>(language)] = ConvertText(reinterpret_cast<const char*>(key.value), false);
    }
  }
}

const char* TextDatabase::ConvertText(const char* text, bool toStore) {
  // One static buffer serves every call, so a result must be copied before ConvertText is called
  // again.
  static std::string buffer;
  buffer = text ? text : "";
  if (buffer.find('\x85') != std::string::npos) ReplaceAll(buffer, "\x85", "...");
  if (toStore) {
    if (buffer.find('\n') != std::string::npos) ReplaceAll(buffer, "\n", "\\n");
    if (buffer.find('\r') != std::string::npos) ReplaceAll(buffer, "\r", "\\r");
  } else if (buffer.find('\\') != std::string::npos) {
    // Reading order: the stored "a\\nb" becomes "a", line feed, "b"; "\\r" is resolved after
    // "\\n".
    ReplaceAll(buffer, "\\n", "\n");
    ReplaceAll(buffer, "\\r", "\r");
  }
  return buffer.c_str();
}

void TextDatabase::MakeUniqueId(CategTexts* record) {
  if (!record) return;
  int counter = 0;
  // After each rename the scan starts over, because the new id may match a record already passed.
  // The counter only grows, so no number is tried twice.
  for (bool again = true; again;) {
    again = false;
    for (const std::unique_ptr<CategTexts>& other : m_texts) {
      // The record itself is skipped, so a single record never renames itself.
      if (other.get() == record || other->id != record->id) continue;
      RFileName::Path numbered;
      RFileName::SetNumber(numbered, record->id.c_str(), 255, counter++);
      record->id = numbered.c_str();
      again = true;
      break;
    }
  }
}

XTextsGroup* TextDatabase::GetGroup(s32 index) {
  // Null for a negative index or one past the end, so callers can pass a stray group index from a
  // text.
  return index >= 0 && index < GetGroupCount() ? &m_groups[static_cast<size_t>(index)] : nullptr;
}

const XTextsGroup* TextDatabase::GetGroup(s32 index) const {
  return index >= 0 && index < GetGroupCount() ? &m_groups[static_cast<size_t>(index)] : nullptr;
}

s32 TextDatabase::AddGroup(const XTextsGroup& group) {
  m_groups.push_back(group);
  return GetGroupCount() - 1;
}

bool TextDatabase::DeleteGroup(s32 index) {
  if (index < 0 || index >= GetGroupCount()) return false;
  // Surviving records are moved as pointers into a new list, so their addresses stay valid. Worked
  // case: deleting group 1 with texts in groups 0, 1 and 2 drops the group-1 texts and renumbers 2
  // to 1.
  std::vector<std::unique_ptr<CategTexts>> kept;
  kept.reserve(m_texts.size());
  for (std::unique_ptr<CategTexts>& text : m_texts) {
    if (text->group == index) continue;
    if (text->group > index) --text->group;
    kept.push_back(std::move(text));
  }
  m_texts.swap(kept);
  m_groups.erase(m_groups.begin() + index);
  return true;
}

CategTexts* TextDatabase::AddText(const std::string& id, s32 group) {
  std::unique_ptr<CategTexts> record(new CategTexts);
  record->id = id;
  record->group = group;
  // Sized to the languages of the last load, which keeps Save's indexing by language in range.
  record->texts.resize(static_cast<size_t>(m_languages));
  m_texts.push_back(std::move(record));
  return m_texts.back().get();
}

// Matching is by address; deleting frees the record, so pointers to it, such as tree item data,
// must be dropped first.
bool TextDatabase::DeleteText(const CategTexts* record) {
  for (auto it = m_texts.begin(); it != m_texts.end(); ++it) {
    if (it->get() != record) continue;
    m_texts.erase(it);
    return true;
  }
  return false;
}

CategTexts* TextDatabase::FindText(const std::string& id) {
  for (std::unique_ptr<CategTexts>& text : m_texts)
    if (text->id == id) return text.get();
  return nullptr;
}

s32 TextDatabase::CountTexts(s32 group) const {
  s32 n = 0;
  // Each match adds 1 as a bool; a stray index outside the list is counted like any other.
  for (const std::unique_ptr<CategTexts>& text : m_texts) n += text->group == group;
  return n;
}

// ---------------------------------------------------------------------------
// Saving

bool TextDatabase::Store(void*) { return Save(); }

bool TextDatabase::Save() {
  m_error.clear();
  // Every failure path records the reason for GetLastError, logs it and returns false, before any
  // file is touched or during the writes.
  auto fail = [this](const std::string& why) {
    m_error = why;
    LogError(LOG_TOOLS, "%s", why.c_str());
    return false;
  };

  // One key per id in each store: ids that only differ in case collide.
  std::unordered_map<u32, const std::string*> seen;
  for (const std::unique_ptr<CategTexts>& text : m_texts) {
    const u32 hash = Hash::Compute(text->id.c_str());
    auto found = seen.emplace(hash, &text->id);
    // Equal ids pass this check; only different ids landing on one hash stop the save, before any
    // image is built.
    if (!found.second && *found.first->second != text->id)
      return fail(m_folder + ": the ids " + *found.first->second + " and " + text->id +
                  " name one key of the stores; rename one before saving");
  }

  struct Output {
    std::string name;
    std::vector<u8> image;
  };
  std::vector<Output> outputs;
  {
    FolderScope scope(m_folder);
    // "Languages": the model's two records, the store's others kept.
    RDbWriter languages;
    RDb old;
    bool hasRevision = false;
    if (old.Load(kLanguagesStore)) {
      // Records are recognised by hash, the same way the store identifies them.
      const u32 groupsHash = Hash::Compute(kGroups), idsHash = Hash::Compute(kIdList);
      for (s32 i = 0; i < old.GetRecordCount(); ++i) {
        const u32 hash = old.GetRecordAt(i)->hash;
        if (hash == groupsHash || hash == idsHash) continue;
        hasRevision |= hash == Hash::Compute("FILE_INFO");
        languages.CopyRecord(old, i);
      }
    }
    old.Unload();
    // A revision record is added only when the old store had no "FILE_INFO" record to copy.
    if (!hasRevision) languages.AddRevision(1);
    const size_t groups = languages.AddRecord(kGroups);
    languages.AddS32(groups, "Num", GetGroupCount());
    for (s32 i = 0; i < GetGroupCount(); ++i) {
      const XTextsGroup& g = m_groups[static_cast<size_t>(i)];
      languages.AddText(groups, Key("%d", i).c_str(), g.GetName().c_str());
      const u8 multi = g.IsMultiLine() ? 1 : 0;
      languages.AddKey(groups, Key("Multi_%d", i).c_str(), 14, &multi, 1);
      languages.AddS32(groups, Key("Min_%d", i).c_str(), static_cast<s32>(g.GetMin()));
      languages.AddS32(groups, Key("Max_%d", i).c_str(), static_cast<s32>(g.GetMax()));
    }
    const size_t ids = languages.AddRecord(kIdList);
    languages.AddS32(ids, "Num", static_cast<s32>(m_texts.size()));
    for (size_t j = 0; j < m_texts.size(); ++j) {
      languages.AddText(ids, Key("%d", static_cast<s32>(j)).c_str(), m_texts[j]->id.c_str());
      languages.AddS32(ids, Key("%dGRP", static_cast<s32>(j)).c_str(), m_texts[j]->group);
    }
    outputs.push_back({kLanguagesStore, {}});
    std::string why;
    if (!languages.Build(outputs.back().image, &why)) return fail(m_folder + "/Languages.bin: " + why);

    // Each language: "Texts" rebuilt, the other records kept.
    const s32 count = m_languages < GameString::GetLanguageCount() ? m_languages : GameString::GetLanguageCount();
    for (s32 language = 0; language < count; ++language) {
      const char* file = GameString::GetLanguageFile(static_cast<s8>(language));
      RDbWriter store;
      RDb previous;
      bool hasInfo = false;
      if (previous.Load(file)) {
        for (s32 i = 0; i < previous.GetRecordCount(); ++i) {
          const u32 hash = previous.GetRecordAt(i)->hash;
          if (hash == Hash::Compute(kTexts)) continue;
          hasInfo |= hash == Hash::Compute("FILE_INFO");
          store.CopyRecord(previous, i);
        }
      }
      previous.Unload();
      if (!hasInfo) store.AddRevision(1);
      const size_t texts = store.AddRecord(kTexts);
      for (const std::unique_ptr<CategTexts>& text : m_texts) {
        const std::string& value = text->texts[static_cast<size_t>(language)];
        // Leaving out an empty text keeps the store smaller and reads back the same as a missing
        // key.
        if (value.empty()) continue;
        store.AddText(texts, text->id.c_str(), ConvertText(value.c_str(), true));
      }
      outputs.push_back({file, {}});
      if (!store.Build(outputs.back().image, &why))
        return fail(m_folder + "/" + std::string(file) + ".bin: " + why);
    }
  }

  // Every file whole on the disk before any takes its name.
  std::vector<std::unique_ptr<AtomicFile>> files;
  for (const Output& out : outputs) {
    const std::string name = m_folder + "/" + out.name + ".bin";
    std::string host;
    if (!RFile::MapToHost(name.c_str(), host)) return fail(name + ": the path does not fit");
    // A target that no file can replace stops the save before any file moves.
    struct stat st;
    // A target that does not exist yet passes, because stat fails and the check is skipped.
    if (::stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return fail(host + ": cannot be replaced: not a regular file");
    files.emplace_back(new AtomicFile(false));
    AtomicFile& file = *files.back();
    // Each file is written and finished under a temporary name. Commits begin only after every
    // output got this far, so an error in this loop moves no file into place.
    if (!file.Open(host.c_str()) || !file.Write(out.image.data(), out.image.size()) || !file.Finish())
      return fail(file.GetError());
  }
  for (std::unique_ptr<AtomicFile>& file : files)
    if (!file->Commit()) return fail(file->GetError());
  LogInfo(LOG_TOOLS, "%s: %d groups and %u texts saved in %u stores", m_folder.c_str(), GetGroupCount(),
          static_cast<u32>(m_texts.size()), static_cast<u32>(outputs.size()));
  return true;
}
