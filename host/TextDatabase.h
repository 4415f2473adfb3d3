#pragma once
// TextDatabase: the model of the multilanguage text editor. Every text of the
// game, grouped, with one version per language, read from the game's own text
// data in a languages folder of the data root:
//
//   "Languages.bin"  (the editor's own store)
//     record "Groups":  s32 "Num" = N; for i in 0..N-1: text "%d" (the
//                       group's name), flag "Multi_%d" (default set), s32
//                       "Min_%d", s32 "Max_%d" (0: no maximum)
//     record "ID_List": s32 "Num" = M; for j in 0..M-1: text "%d" (the text
//                       id), s32 "%dGRP" (its group index)
//   "<File>.bin"     one store per language of the game's language list
//                     (GameString), record "Texts": text id -> text, the
//                     record the game itself reads
//
// Loading reads the folder through the file layer (archives first, so the
// languages folder is kept out of the archive). A missing store gives an empty
// or partial model and nothing is reported; a damaged store is refused by the
// store loader (one error naming it) and treated as missing. A text id of 128
// characters or more is refused: it is left out with an error naming the store
// and the id. A text whose group index is outside the group list loads as it
// is (the editor shows it under a group item of its own, "?").
//
// Saving writes "Languages.bin" (its records other than "Groups" and
// "ID_List" kept) and every language store (record "Texts" rebuilt from the
// model, the store's other records kept; an empty text is left out, as a
// missing key reads back empty) into the folder's place on the disk
// (RFile::MapToHost). Every file is prepared whole before any is put in
// place (a target that is no regular file stops the save before any file
// moves), and each is replaced whole or not at all (AtomicFile). A failure
// leaves the files as they were and GetLastError names the file and the
// reason. Two ids that differ only in the case of letters name one key of a
// store: such a model is refused by Save (the error names both ids).
//
// Group indices stay dense: deleting a group deletes its texts and moves the
// texts of every later group down by one.
//
// The database owns its groups and text records; a text record stays at its
// address until it is deleted or the model is reloaded.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"

class XTextsGroup {
 public:
  XTextsGroup() = default;
  XTextsGroup(const std::string& name, s32 multiLine, u32 min, u32 max)
      : m_name(name), m_multiLine(multiLine), m_min(min), m_max(max) {}

  const std::string& GetName() const { return m_name; }
  void SetName(const std::string& name) { m_name = name; }
  u32 GetMin() const { return m_min; }
  u32 GetMax() const { return m_max; }
  s32 IsMultiLine() const { return m_multiLine; }
  void SetMin(u32 min) { m_min = min; }
  void SetMax(u32 max) { m_max = max; }
  void SetMultiLine(s32 multiLine) { m_multiLine = multiLine; }

  // length >= minimum and (maximum 0 or length <= maximum), unsigned.
  bool IsLengthInRange(u32 length) const { return length >= m_min && (m_max == 0 || length <= m_max); }
  // A single-line group checks the whole length in bytes; a multi-line
  // group checks every line (cut at line feeds; a carriage return counts as a
  // character of its line). A null text has length 0.
  bool CheckText(const char* text) const;

 private:
  std::string m_name;
  s32 m_multiLine = 0;
  u32 m_min = 0;
  u32 m_max = 0;
};

struct CategTexts {
  s32 group = 0;
  std::string id;
  // One per language of the list at the record's creation.
  std::vector<std::string> texts;

  void Clear() {
    texts.clear();
    id.clear();
  }
};

class TextDatabase {
 public:
  enum : u32 { MAX_ID_LENGTH = 127 };

  // Stores the folder (an engine path, "/languages"), creates it with its
  // missing parents, then loads (the second form with the defaults flag; the
  // context is not read).
  explicit TextDatabase(const char* folder);
  TextDatabase(const char* folder, void* context);
  TextDatabase(const TextDatabase&) = delete;
  TextDatabase& operator=(const TextDatabase&) = delete;

  void Open(const char* folder, bool defaults);
  // Replaces the whole model from the folder's stores.
  void Load(bool defaults);
  // Empties both lists; group editing off.
  void Clear();
  // Write the model (see above); false with GetLastError on a failure.
  bool Save();
  bool Store(void* context);
  const std::string& GetLastError() const { return m_error; }

  // \n and \r escapes resolved (reading) or made (storing); byte 0x85 becomes
  // "..." both ways. The result lives in one shared buffer that the next call
  // overwrites; null gives "".
  static const char* ConvertText(const char* text, bool toStore);
  // Renames the record ("_00", "_01", ...) until no other record has its id
  // (compared with case).
  void MakeUniqueId(CategTexts* record);

  const std::string& GetFolder() const { return m_folder; }
  // Languages of the list at the last load (the size of new records' texts).
  s32 GetLanguageCount() const { return m_languages; }

  s32 GetGroupCount() const { return static_cast<s32>(m_groups.size()); }
  XTextsGroup* GetGroup(s32 index);
  const XTextsGroup* GetGroup(s32 index) const;
  // Appends a group; its index.
  s32 AddGroup(const XTextsGroup& group);
  // Deletes every text of the group, then the group; later groups' texts move
  // down by one. False for an index outside the list.
  bool DeleteGroup(s32 index);

  size_t GetTextCount() const { return m_texts.size(); }
  CategTexts* GetText(size_t index) { return index < m_texts.size() ? m_texts[index].get() : nullptr; }
  // A new record (empty texts, one per language) at the end of the list.
  CategTexts* AddText(const std::string& id, s32 group);
  bool DeleteText(const CategTexts* record);
  // The first record of that id (compared with case), or null.
  CategTexts* FindText(const std::string& id);
  // Counts the texts of a group.
  s32 CountTexts(s32 group) const;

  bool IsGroupEditingAllowed() const { return m_groupEditing != 0; }
  void AllowGroupEditing(bool on) { m_groupEditing = on ? 1 : 0; }

 private:
  std::string m_folder;
  std::vector<XTextsGroup> m_groups;
  std::vector<std::unique_ptr<CategTexts>> m_texts;
  s32 m_groupEditing = 0;
  s32 m_languages = 0;
  std::string m_error;
};
