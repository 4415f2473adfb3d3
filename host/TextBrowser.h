#pragma once
// TextBrowser: the multilanguage text editor, "Multilanguage Text Editor". A
// resizable dialog showing every text of the game (TextDatabase) as a tree of
// groups and text ids (XTreeCtrl), the selected text in a read-only reference
// field and in an edit field, each with one tab per language of the game's
// list. It owns its database and frees it when it goes.
//
// Editing: a text of a multi-line group is edited in the multi-line field, of
// another group in the single-line field (its maximum length the group's
// maximum). A line of a multi-line text longer than the group's maximum, or
// a character that the language's code page (1250 + its OSLang; OSLang 8 and
// above: 1252) cannot hold, or that the game's fonts do not draw (code page
// 1252), is refused with the bell. Leaving a text that breaks its group's
// length rules, by selecting another item or collapsing an item above it, is
// refused with the box "Text out of range".
//
// Texts are 8-bit in the language's code page in the stores and shown in the
// font "DejaVu Sans Mono" (in place of "Courier New"), 9 points.
//
// The tree's menus (right click): root "New Group"; group "New Text",
// "Rename\tF2", "Delete this group", "Property" (while the database allows
// group editing); text "Rename\tF2", "Delete", "Move to..." (every group).
// Texts whose group index is outside the group list hang under a group item
// "?" and can be moved to a real group.
//
// Tools: Save, Reload, Expand, Collapse, Commit and Update (the version
// control client, "rabbitvcs" unless the setting Tools/VersionControl names
// another), Char Map (Tools/CharMap, "gucharmap"), and "Select empty texts in
// current language". Any change of the model sets the modified mark; Save
// clears it only when every store was written (a failure is shown in a box
// naming the file, and the mark stays). Closing with the mark asks "Text have
// been modified.\nDo you want to save?": Cancel keeps the editor open, Yes
// saves (and keeps it open when that fails), No reloads from the files.
// Escape does not close the editor.
//
// Selection mode (given an id array): a list of ids beside the tree, filled
// with the move buttons; OK hands the list back in the array.
//
// Questions, boxes and the bell go through a replaceable asker
// (TextBrowserAsker), so that tests answer them.
#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Types.h"

struct CategTexts;
class TextDatabase;
class TextGroupProperty;
class XTreeCtrl;
class wxArrayString;
class wxBitmapButton;
class wxBoxSizer;
class wxListBox;
class wxMenu;
class wxNotebook;
class wxBookCtrlEvent;
class wxTextCtrl;
class wxToolBar;

class TextBrowserAsker {
 public:
  virtual ~TextBrowserAsker() = default;
  // wxYES, wxNO or wxCANCEL.
  virtual int AskUser(wxWindow* parent, const std::string& message, const std::string& caption, bool withCancel) = 0;
  virtual void ShowMessage(wxWindow* parent, const std::string& message, const std::string& caption) = 0;
  virtual void Bell() = 0;
};
// The asker in use (the installed one, else the toolkit's boxes and bell);
// SetTextBrowserAsker installs one (borrowed; null: the boxes) and returns
// the previous one.
TextBrowserAsker& GetTextBrowserAsker();
TextBrowserAsker* SetTextBrowserAsker(TextBrowserAsker* asker);

// A tree item's data: a text record or none (a group item), and the group.
class TextItemRef : public wxTreeItemData {
 public:
  TextItemRef(CategTexts* text, s16 group) : m_text(text), m_group(group) {}
  bool IsGroup() const { return m_text == nullptr; }
  CategTexts* GetText() const { return m_text; }
  s16 GetGroup() const { return m_group; }

 private:
  CategTexts* m_text;
  s16 m_group;
};

class TextBrowser : public wxDialog {
 public:
  enum : int {
    ID_DIALOG = 11000,
    ID_TREE = 11001,
    ID_REF_BOOK = 11002,
    ID_EDIT_BOOK = 11003,
    ID_REF_TEXT = 11005,
    ID_MULTI_LINE = 11006,
    ID_SINGLE_LINE = 11007,
    ID_LIST = 11009,
    ID_MOVE_RIGHT = 11010,
    ID_MOVE_LEFT = 11011,
    ID_MOVE_UP = 11012,
    ID_MOVE_DOWN = 11013,
    ID_EXPAND = 11014,
    ID_COLLAPSE = 11015,
    ID_SAVE = 11016,
    ID_RELOAD = 11017,
    ID_COMMIT = 11018,
    ID_UPDATE = 11019,
    ID_CHARMAP = 11020,
    ID_EMPTY_TEXTS = 11021,
    ID_NEW_GROUP = 11022,
    ID_RENAME_GROUP = 11023,
    ID_DELETE_GROUP = 11024,
    ID_PROPERTY_GROUP = 11025,
    ID_NEW_TEXT = 11026,
    ID_RENAME_TEXT = 11027,
    ID_DELETE_TEXT = 11028,
    ID_MOVE_TO = 11029,
    ID_MAIN_SPLITTER = 11030,
    ID_RIGHT_SPLITTER = 11031,
    ID_GROUP_DIALOG = 11032,
    ID_MOVE_FIRST = 11035,
    ID_MOVE_LAST = 11135
  };

  // baseFolder: the folder whose "languages" the version-control tools work
  // on; resourceFolder: the tree's image folder. ids: selection mode (null:
  // browse mode).
  TextBrowser(wxWindow* parent, const char* baseFolder, const char* resourceFolder,
              std::unique_ptr<TextDatabase> database, wxArrayString* ids = nullptr, bool several = false,
              int startIndex = 0);
  ~TextBrowser() override;

  TextDatabase* GetDatabase() const { return m_database.get(); }
  XTreeCtrl* GetTree() const { return m_tree; }
  wxToolBar* GetToolBar() const { return m_toolbar; }
  wxNotebook* GetReferenceBook() const { return m_refBook; }
  wxNotebook* GetEditBook() const { return m_editBook; }
  wxTextCtrl* GetReferenceField() const { return m_refText; }
  wxTextCtrl* GetMultiLineField() const { return m_multi; }
  wxTextCtrl* GetSingleLineField() const { return m_single; }
  wxTextCtrl* GetEditField() const { return m_current; }
  wxListBox* GetList() const { return m_list; }
  wxMenu* GetRootMenu() const { return m_rootMenu; }
  wxMenu* GetGroupMenu() const { return m_groupMenu; }
  wxMenu* GetTextMenu() const { return m_textMenu; }
  wxMenu* GetMoveMenu() const { return m_moveMenu; }
  TextGroupProperty* GetGroupDialog() const { return m_groupDialog; }
  bool IsModified() const { return m_modified; }
  bool IsNewEntry() const { return m_newEntry; }
  int GetEditLanguage() const;
  // The code page of a language (1250 + OSLang, 1252 from OSLang 8 on).
  static int CodePageOf(int language);

  // The tree builders (the tree's fill callbacks): the first text item added.
  wxTreeItemId FillTree(XTreeCtrl* tree, const char* filter);
  wxTreeItemId FillEmptyTextsTree(XTreeCtrl* tree, const char* filter);
  static bool MatchText(const char* text, const wxTreeItemId& item, void* editor);
  // Collapses everything; the group's text or group item of that label
  // (expanded), or none.
  wxTreeItemId FindItemByLabel(const wxString& label);

  // Commands (the menus' and tools' handlers).
  void Save();
  void Reload();
  void NewGroup();
  void NewText();
  void Rename();
  void DeleteGroup();
  void DeleteText();
  void MoveToGroup(int group);
  void OpenGroupProperties();
  void ExpandAll();
  void CollapseAll();
  void ShowEmptyTexts(bool on);
  void CharMap();
  // The "Report a Bug" tool at the end of the tool bar (the constructor adds
  // it when a bug tracker's address is set, Tools/BugTracker); its command
  // opens the tracker's advanced bug report page of the project in the web
  // browser (Tools/Browser). The tool's id, or -1 without a tool bar.
  int AddReportBugTool();
  void OnReportBug(wxCommandEvent& event);
  // The page the tool opens ("" without a tracker's address).
  static std::string ReportBugPage();
  void CommitTexts();
  void UpdateTexts();
  // Ends the naming of an item (what the tree's label edit ends in).
  void FinishNaming(const wxTreeItemId& item, const wxString& label, bool cancelled);
  // Selection mode.
  void MoveRight();
  void MoveLeft();
  void MoveUp();
  void MoveDown();
  void ListSelected();

  // The key filter of the edit fields: false when the key is refused.
  bool FilterKey(wxTextCtrl* field, int keyCode, wxChar unicode);
  // The close flow: false when the editor stays open.
  bool TryClose();
  // OK.
  void Accept();
  // Runs the version-control client; its exit code (-1: not started).
  int RunVersionControl(const char* command, const std::string& path);
  std::string VersionControlPath() const;

 private:
  void CreateControls();
  void BuildMenus();
  void RebuildMoveMenu();
  wxTreeItemId Fill(XTreeCtrl* tree, const char* filter, bool emptyOnly);
  bool CanKeepGroupItems(XTreeCtrl* tree, const wxString& rootLabel) const;
  void ShowText(wxTextCtrl* field, int language);
  void SetEditControl(wxTextCtrl* field);
  void UpdateTextFont(bool edit);
  void StoreEditedText();
  void MarkModified() { m_modified = true; }
  CategTexts* SelectedText() const;
  TextItemRef* RefOf(const wxTreeItemId& item) const;
  wxString FromBytes(const std::string& bytes, int language) const;
  bool ToBytes(const wxString& text, int language, std::string* bytes) const;
  void CloseEditor();

  // False (after the box "Text out of range") while the selected text breaks
  // its group's length rules.
  bool SelectedTextMayLeave();
  void OnSelectionChanging(wxTreeEvent& event);
  void OnItemCollapsing(wxTreeEvent& event);
  void OnSelectionChanged(wxTreeEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnTextChanged(wxCommandEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnItemRightClick(wxTreeEvent& event);
  void OnBeginLabelEdit(wxTreeEvent& event);
  void OnEndLabelEdit(wxTreeEvent& event);
  void OnTreeKeyDown(wxTreeEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);

  std::unique_ptr<TextDatabase> m_database;
  std::string m_baseFolder;
  std::string m_resourceFolder;
  wxArrayString* m_ids = nullptr;
  bool m_several = false;
  int m_startIndex = 0;

  wxToolBar* m_toolbar = nullptr;
  XTreeCtrl* m_tree = nullptr;
  wxNotebook* m_refBook = nullptr;
  wxTextCtrl* m_refText = nullptr;
  wxListBox* m_list = nullptr;
  wxBitmapButton* m_moveButtons[4] = {nullptr, nullptr, nullptr, nullptr};
  wxNotebook* m_editBook = nullptr;
  wxBoxSizer* m_editSizer = nullptr;
  wxTextCtrl* m_multi = nullptr;
  wxTextCtrl* m_single = nullptr;
  wxTextCtrl* m_current = nullptr;
  wxMenu* m_rootMenu = nullptr;
  wxMenu* m_groupMenu = nullptr;
  wxMenu* m_textMenu = nullptr;
  wxMenu* m_moveMenu = nullptr;
  std::map<int, int> m_moveIds;  // menu id -> group index
  std::vector<std::string> m_moveNames;  // the groups the entries were made for
  TextGroupProperty* m_groupDialog = nullptr;
  bool m_modified = false;
  bool m_newEntry = false;
  bool m_showing = false;  // a field is being filled: its change is no edit
  bool m_loggedStray = false;
  int m_fontPages[3] = {0, 0, 0};
  // The group items of the last build by group index (none: removed by a
  // filter), the names they were made with, and whether a filter may keep them.
  std::vector<wxTreeItemId> m_groupItems;
  std::vector<std::string> m_groupItemNames;
  bool m_groupsKeepable = false;
  std::string m_matchKey;  // the last search text of MatchText, and lower-cased
  wxString m_matchLower;  // the code page of the font of the reference, multi- and single-line field
};
