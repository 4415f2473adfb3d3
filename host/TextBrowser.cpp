/*
 * Runs a multilingual text editor dialog over a TextDatabase: a tree of groups and text ids on the
 * left, and on the right one edit field with a tab per language, plus either a read-only reference
 * field or, when the caller passes an id array, a list of chosen ids. Texts are kept as 8-bit
 * bytes per language in each CategTexts record; FromBytes and ToBytes convert them through
 * per-code-page tables built from the toolkit's converters. The tree is built by Fill, which
 * XTreeCtrl calls through the fill callback. Each text change is stored at once by OnTextChanged
 * and marks the browser modified, and Save, Accept and TryClose write the database. Every question
 * and message goes through a TextBrowserAsker, which SetTextBrowserAsker can replace.
 */
#include "host/TextBrowser.h"

#include <wx/bmpbuttn.h>
#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/strconv.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RFileName.h"
#include "engine/core/TextEncoding.h"
#include "host/ExternalTools.h"
#include "host/TextDatabase.h"
#include "host/TextGroupProperty.h"
#include "host/ToolImages.h"
#include "host/ToolPrograms.h"
#include "host/XTreeCtrl.h"

namespace {

// The asker used when none is installed: real message boxes, with AskUser returning the box's
// wxYES, wxNO or wxCANCEL.
class DialogAsker : public TextBrowserAsker {
 public:
  int AskUser(wxWindow* parent, const std::string& message, const std::string& caption, bool withCancel) override {
    // Only with withCancel does the box offer Cancel, so wxCANCEL can come back only from
    // TryClose's question.
    const long style = wxYES_NO | (withCancel ? wxCANCEL : 0) | wxICON_QUESTION | wxCENTRE;
    return wxMessageBox(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()), style, parent);
  }
  void ShowMessage(wxWindow* parent, const std::string& message, const std::string& caption) override {
    wxMessageBox(wxString::FromUTF8(message.c_str()), wxString::FromUTF8(caption.c_str()),
                 wxOK | wxICON_EXCLAMATION | wxCENTRE, parent);
  }
  void Bell() override { wxBell(); }
};

// The installed asker; null means the dialogs of DialogAsker are used.
TextBrowserAsker* g_asker = nullptr;

// Label of the tree item that gathers texts whose group index is outside the group list; its
// reference carries that out-of-range index.
const char kStrayGroup[] = "?";

// The keys that change the text without being printable (a modified mark).
bool IsEditingKey(int code) {
  // Consulted by FilterKey only for key codes that are not printable; a match marks the browser
  // modified and never stops the key.
  return code == 8 || code == 9 || code == 13 || code == 127 || code == 303 || code == 305 ||
         (code >= 324 && code <= 339) || (code >= 368 && code <= 370) || (code >= 385 && code <= 392);
}

// Relies on the toolkit's CP1250 to CP1257 enumerators following each other, which covers every
// value CodePageOf returns; for example 1252 gives wxFONTENCODING_CP1250 + 2.
wxFontEncoding EncodingOf(int codePage) {
  return static_cast<wxFontEncoding>(wxFONTENCODING_CP1250 + (codePage - 1250));
}

// A code page's characters, read once from the toolkit's converter (making a
// converter looks the system's tables up each time, and the texts are
// converted a character, or a text of the tree, at a time).
struct CodePageTable {
  // Byte 0 is never filled (the loop in TableOf starts at 1), so a text holding a NUL byte always
  // takes the Latin-1 fallback in FromBytes.
  wchar_t decode[256] = {};  // 0: the byte has no character
  // emplace keeps the first entry, so when two bytes decode to the same character the lower byte
  // is the one written back.
  std::unordered_map<wchar_t, char> encode;
};

// Each code page's table is built on first use and kept for the life of the program; later calls
// only look it up.
const CodePageTable& TableOf(int codePage) {
  static std::map<int, std::unique_ptr<CodePageTable>> tables;
  std::unique_ptr<CodePageTable>& table = tables[codePage];
  if (!table) {
    table.reset(new CodePageTable);
    wxCSConv conv(EncodingOf(codePage));
    for (int b = 1; b < 256; ++b) {
      const char in[2] = {static_cast<char>(b), 0};
      wchar_t out[4] = {0};
      // A byte counts only when it converts to exactly one non-zero wide character; bytes the code
      // page leaves undefined stay 0 in decode and get no encode entry.
      if (conv.ToWChar(out, 4, in, 1) != 1 || out[0] == 0) continue;
      table->decode[b] = out[0];
      table->encode.emplace(out[0], static_cast<char>(b));
    }
  }
  return *table;
}

// The character in the code page: false when it has no byte there, or (code
// page 1252, the game's own fonts) when the game does not draw it.
bool Encodable(wxChar c, int codePage, char* byte) {
  // Line breaks and tabs pass as their own byte, without the table lookup or the 1252 check below.
  if (c == '\n' || c == '\r' || c == '\t') {
    *byte = static_cast<char>(c);
    return true;
  }
  const CodePageTable& table = TableOf(codePage);
  const auto found = table.encode.find(static_cast<wchar_t>(c));
  if (found == table.encode.end()) return false;
  // In code page 1252 a character is refused when UnicodeCharToASCII turns it into '_', unless it
  // is '_' itself, so only characters the game's conversion keeps can be typed.
  if (codePage == 1252 && c != '_' && UnicodeCharToASCII(static_cast<char16_t>(c)) == '_') return false;
  *byte = found->second;
  return true;
}

// Turns a UTF-8 std::string into a toolkit string for labels and comparisons.
wxString Label(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// Whether the UTF-8 text holds the needle, given lower-cased: ASCII letters
// compared without case (text ids are ASCII; other bytes compare as they are).
bool ContainsLowered(const std::string& text, const std::string& lowered) {
  // Only A to Z are shifted, so the bytes of multi-byte UTF-8 characters compare unchanged.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (lowered.empty()) return true;
  // Also keeps the subtraction for last from wrapping below zero.
  if (lowered.size() > text.size()) return false;
  const char first = lowered[0];
  // Example: text "ABC" and needle "bc" give last = 1; at 0, 'a' is not 'b'; at 1 both characters
  // match and k reaches 2, so the result is true.
  for (size_t at = 0, last = text.size() - lowered.size(); at <= last; ++at) {
    if (lower(text[at]) != first) continue;
    size_t k = 1;
    while (k < lowered.size() && lower(text[at + k]) == lowered[k]) ++k;
    if (k == lowered.size()) return true;
  }
  return false;
}
// Lowers the filter with the same ASCII-only rule that ContainsLowered applies to the ids, once
// per Fill.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}
// The UTF-8 bytes of a toolkit string, used for ids and group names, which the database keeps as
// std::string.
std::string Utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

}  // namespace

// The installed asker when there is one, else a function-static DialogAsker shared by every
// browser.
TextBrowserAsker& GetTextBrowserAsker() {
  static DialogAsker dialogs;
  return g_asker ? *g_asker : static_cast<TextBrowserAsker&>(dialogs);
}

// Returns the asker it replaces so a caller can put it back later; passing null returns to the
// message boxes.
TextBrowserAsker* SetTextBrowserAsker(TextBrowserAsker* asker) {
  TextBrowserAsker* previous = g_asker;
  g_asker = asker;
  return previous;
}

// ---------------------------------------------------------------------------
// Construction

TextBrowser::TextBrowser(wxWindow* parent, const char* baseFolder, const char* resourceFolder,
                         std::unique_ptr<TextDatabase> database, wxArrayString* ids, bool several, int startIndex)
    : wxDialog(parent, ID_DIALOG, "Multilanguage Text Editor", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER, "dialog"),
      m_database(std::move(database)),
      m_baseFolder(baseFolder ? baseFolder : ""),
      m_resourceFolder(resourceFolder ? resourceFolder : ""),
      m_ids(ids),
      m_several(several),
      m_startIndex(startIndex > 0 ? startIndex : 0) {
  // Must come first: the sizer below finds the main splitter by ID_MAIN_SPLITTER, and m_multi,
  // m_tree and m_list are only set by CreateControls.
  CreateControls();

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(FindWindow(ID_MAIN_SPLITTER), 1, wxEXPAND);
  sizer->AddSpacer(2);
  if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL)) sizer->Add(buttons, 0, wxALIGN_CENTER);
  // With no affirmative or escape id, OK, Cancel and Escape are not handled by the dialog itself;
  // the Bind calls at the end send OK to Accept and Cancel to TryClose, so a modified browser is
  // never dismissed without the question.
  SetAffirmativeId(wxID_NONE);
  SetEscapeId(wxID_NONE);
  SetDefaultItem(m_multi);
  SetSizer(sizer);
  sizer->SetSizeHints(this);

  // The tree's first build (Refill with no filter) goes through the callback to FillTree, so the
  // callback has to be set before it.
  m_tree->SetClientData(this);
  m_tree->SetFillCallback([this](XTreeCtrl* tree, const char* filter) { return FillTree(tree, filter); });
  m_tree->Refill(nullptr);
  // Selection mode only: a start index past the list falls back to 0 (index 5 with 3 ids selects
  // the first), and ListSelected then selects that id in the tree.
  if (m_list && m_list->GetCount() > 0) {
    const unsigned index = static_cast<unsigned>(m_startIndex) < m_list->GetCount() ? m_startIndex : 0;
    m_list->SetSelection(static_cast<int>(index));
    ListSelected();
  }
  // Set after SetSizeHints, so the opening size is 650 by 400 rather than the fitted size.
  SetSize(650, 400);

  // Closing from the title bar also goes through TryClose, by way of OnClose.
  Bind(wxEVT_CLOSE_WINDOW, &TextBrowser::OnClose, this);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { TryClose(); }, wxID_CANCEL);
  Bind(wxEVT_IDLE, &TextBrowser::OnIdle, this);
}

// The popup menus belong to no window, so the dialog has to delete them itself; m_moveMenu is a
// submenu of m_textMenu and goes with it.
TextBrowser::~TextBrowser() {
  delete m_rootMenu;
  delete m_groupMenu;
  delete m_textMenu;
}

// Builds every child window and binds their events; BuildMenus runs in here, so m_database must
// already be set.
void TextBrowser::CreateControls() {
  wxSplitterWindow* main = new wxSplitterWindow(this, ID_MAIN_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                                wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
  main->SetMinimumPaneSize(40);
  wxPanel* left = new wxPanel(main, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
  wxBoxSizer* leftSizer = new wxBoxSizer(wxVERTICAL);
  left->SetSizer(leftSizer);

  // The tool ids are bound to their actions at the end of this method.
  m_toolbar = new wxToolBar(left, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxBORDER_NONE, "toolbar");
  m_toolbar->SetToolBitmapSize(wxSize(16, 16));
  m_toolbar->SetMargins(0, 0);
  m_toolbar->AddTool(ID_SAVE, "Save", LoadToolBitmap("filesave"), LoadToolBitmap("filesave_d"), wxITEM_NORMAL, "Save");
  m_toolbar->AddTool(ID_RELOAD, "Reload", LoadToolBitmap("reload"), "Reload");
  m_toolbar->AddSeparator();
  m_toolbar->AddTool(ID_EXPAND, "Expand", LoadToolBitmap("treeExpand"), "Expand");
  m_toolbar->AddTool(ID_COLLAPSE, "Collapse", LoadToolBitmap("treeCollapse"), "Collapse");
  m_toolbar->AddSeparator();
  m_toolbar->AddTool(ID_COMMIT, wxEmptyString, LoadToolBitmap("TB_Commit"), "Commit");
  m_toolbar->AddTool(ID_UPDATE, wxEmptyString, LoadToolBitmap("TB_Update"), "Update");
  m_toolbar->AddSeparator();
  m_toolbar->AddTool(ID_CHARMAP, wxEmptyString, LoadToolBitmap("charmap"), "Char Map");
  m_toolbar->AddSeparator();
  m_toolbar->AddCheckTool(ID_EMPTY_TEXTS, wxEmptyString, LoadToolBitmap("newItem"), wxNullBitmap,
                          "Select empty texts in current language");
  m_toolbar->Realize();
  // The bug-report tool is added only when a tracker is configured; AddReportBugTool realizes the
  // toolbar again after adding it.
  if (!ReportBugPage().empty()) AddReportBugTool();
  leftSizer->Add(m_toolbar, 0, wxEXPAND);

  // The sizer gets the tree's own panel, which holds the tree together with its toolbars, rather
  // than the tree window itself.
  m_tree = new XTreeCtrl(left, m_resourceFolder.c_str(), wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS | wxTR_FULL_ROW_HIGHLIGHT,
                         ID_TREE);
  wxImageList* images = new wxImageList(16, 16, true);
  images->Add(LoadToolBitmap("f_open"));
  images->Add(LoadToolBitmap("f_closed"));
  images->Add(LoadToolBitmap("item"));
  m_tree->AssignImageList(images);
  // Images 0 and 1 are the open and closed folders; image 2 is the text item, used as a literal 2
  // in Fill and NewText.
  m_tree->SetFolderImages(0, 1);
  // MatchText gets this browser back as its user pointer.
  m_tree->SetTextSearchCallback(&TextBrowser::MatchText, this);
  m_tree->RealizeToolbars();
  leftSizer->Add(m_tree->GetPanel(), 1, wxEXPAND);

  BuildMenus();

  wxSplitterWindow* right = new wxSplitterWindow(main, ID_RIGHT_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                                 wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
  right->SetMinimumPaneSize(40);
  // Each notebook gets one tab per language, in language order, so a tab index is a language index
  // (see GetEditLanguage and OnPageChanged).
  const s32 languages = GameString::GetLanguageCount();
  wxWindow* top = nullptr;
  // Without an id array the dialog edits with a reference field; with one it becomes a selection
  // dialog, and m_refText and m_refBook stay null.
  if (!m_ids) {
    // The reference field above its notebook's tabs (one per language).
    wxPanel* refPanel = new wxPanel(right, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                    "panel");
    wxBoxSizer* refSizer = new wxBoxSizer(wxVERTICAL);
    refPanel->SetSizer(refSizer);
    m_refText = new wxTextCtrl(refPanel, ID_REF_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_RICH | wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    m_refBook = new wxNotebook(refPanel, ID_REF_BOOK, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM | wxBORDER_NONE,
                               "notebook");
    for (s32 i = 0; i < languages; ++i)
      m_refBook->AddPage(new wxPanel(m_refBook, wxID_ANY, wxDefaultPosition, wxSize(-1, 1)),
                         Label(GameString::GetLanguage(static_cast<s8>(i)).Name.c_str()), false);
    if (languages >= 2) {
      m_refBook->SetSelection(1);
      m_refBook->SetSelection(0);
    }
    refSizer->Add(m_refText, 1, wxEXPAND);
    refSizer->Add(m_refBook, 0, wxEXPAND);
    // Only the reference field gets its font here; the edit fields get theirs through
    // SetEditControl below.
    UpdateTextFont(false);
    top = refPanel;
  } else {
    wxPanel* selection = new wxPanel(right, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 0, 0);
    selection->SetSizer(grid);
    wxBoxSizer* buttons = new wxBoxSizer(wxVERTICAL);
    const char* names[4] = {"moveRight", "moveLeft", "moveUp", "moveDown"};
    // Button i gets id ID_MOVE_RIGHT + i, so the image names must follow the order of those ids;
    // the up and down buttons exist only when several ids may be chosen.
    for (int i = 0; i < (m_several ? 4 : 2); ++i) {
      // A small gap separates the right and left pair from the up and down pair.
      if (i == 2) buttons->AddSpacer(5);
      m_moveButtons[i] = new wxBitmapButton(selection, ID_MOVE_RIGHT + i, LoadToolBitmap(names[i]), wxDefaultPosition,
                                            wxSize(20, 20), wxBU_AUTODRAW, wxDefaultValidator, "button");
      buttons->Add(m_moveButtons[i], 0);
    }
    grid->Add(buttons, 1, wxALIGN_CENTER | wxFIXED_MINSIZE);
    // The list starts with the ids the caller passed in; Accept writes it back into the same
    // array.
    m_list = new wxListBox(selection, ID_LIST, wxDefaultPosition, wxDefaultSize, *m_ids, wxLB_SINGLE,
                           wxDefaultValidator, "listBox");
    grid->Add(m_list, 1, wxEXPAND);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(1);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveRight(); }, ID_MOVE_RIGHT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveLeft(); }, ID_MOVE_LEFT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveUp(); }, ID_MOVE_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveDown(); }, ID_MOVE_DOWN);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ListSelected(); });
    // A double-click on an entry removes it, since MoveLeft deletes the selected entry.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
      if (m_list->GetCount()) MoveLeft();
    });
    top = selection;
  }

  // The edit fields above their notebook's tabs.
  wxPanel* editSide = new wxPanel(right, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                  "panel");
  wxBoxSizer* editSideSizer = new wxBoxSizer(wxVERTICAL);
  editSide->SetSizer(editSideSizer);
  wxPanel* editPanel = new wxPanel(editSide, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  // This sizer holds exactly one of the two edit fields at a time; SetEditControl swaps them.
  m_editSizer = new wxBoxSizer(wxVERTICAL);
  editPanel->SetSizer(m_editSizer);
  m_multi = new wxTextCtrl(editPanel, ID_MULTI_LINE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_RICH | wxTE_MULTILINE, wxDefaultValidator, "text");
  m_single = new wxTextCtrl(editPanel, ID_SINGLE_LINE, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_RICH | wxTE_PROCESS_ENTER | wxHSCROLL, wxDefaultValidator, "text");
  m_editBook = new wxNotebook(editSide, ID_EDIT_BOOK, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM | wxBORDER_NONE,
                              "notebook");
  for (s32 i = 0; i < languages; ++i)
    m_editBook->AddPage(new wxPanel(m_editBook, wxID_ANY, wxDefaultPosition, wxSize(-1, 1)),
                        Label(GameString::GetLanguage(static_cast<s8>(i)).Name.c_str()), false);
  if (languages >= 2) {
    m_editBook->SetSelection(1);
    m_editBook->SetSelection(0);
  }
  editSideSizer->Add(editPanel, 1, wxEXPAND);
  editSideSizer->Add(m_editBook, 0, wxEXPAND);
  // Placing the single-line field first gives it the font for the current language too (its slot
  // in m_fontPages); the multi-line field ends up as the current one.
  SetEditControl(m_single);
  SetEditControl(m_multi);

  // Both fields share the handlers; OnTextChanged ignores events from whichever field is not
  // current.
  for (wxTextCtrl* field : {m_multi, m_single}) {
    field->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      // Taking the focus checks the font against the edit tab's code page again.
      UpdateTextFont(true);
      e.Skip();
    });
    field->Bind(wxEVT_CHAR, &TextBrowser::OnChar, this);
    field->Bind(wxEVT_TEXT, &TextBrowser::OnTextChanged, this);
  }
  m_tree->Bind(wxEVT_TREE_SEL_CHANGING, &TextBrowser::OnSelectionChanging, this);
  m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &TextBrowser::OnSelectionChanged, this);
  m_tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, &TextBrowser::OnItemCollapsing, this);
  m_tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &TextBrowser::OnItemRightClick, this);
  m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &TextBrowser::OnBeginLabelEdit, this);
  m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, &TextBrowser::OnEndLabelEdit, this);
  m_tree->Bind(wxEVT_TREE_KEY_DOWN, &TextBrowser::OnTreeKeyDown, this);
  // Activating a text (double-click or Enter) adds it to the chosen list; MoveRight does nothing
  // when there is no list.
  m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { MoveRight(); });
  if (m_refBook) m_refBook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TextBrowser::OnPageChanged, this);
  m_editBook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TextBrowser::OnPageChanged, this);

  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { Save(); }, ID_SAVE);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { Reload(); }, ID_RELOAD);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ExpandAll(); }, ID_EXPAND);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { CollapseAll(); }, ID_COLLAPSE);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { CommitTexts(); }, ID_COMMIT);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { UpdateTexts(); }, ID_UPDATE);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { CharMap(); }, ID_CHARMAP);
  Bind(wxEVT_TOOL, [this](wxCommandEvent& e) { ShowEmptyTexts(e.IsChecked()); }, ID_EMPTY_TEXTS);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { NewGroup(); }, ID_NEW_GROUP);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { NewText(); }, ID_NEW_TEXT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Rename(); }, ID_RENAME_GROUP);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { Rename(); }, ID_RENAME_TEXT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteGroup(); }, ID_DELETE_GROUP);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OpenGroupProperties(); }, ID_PROPERTY_GROUP);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteText(); }, ID_DELETE_TEXT);
  // One handler serves every "Move to" entry: ids found in m_moveIds move the selected text, and
  // any other id is skipped so other handlers still get it.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    auto found = m_moveIds.find(e.GetId());
    if (found == m_moveIds.end()) {
      e.Skip();
      return;
    }
    MoveToGroup(found->second);
  });

  right->SplitHorizontally(top, editSide);
  // The tree pane starts 250 pixels wide.
  main->SplitVertically(left, right, 250);
  // Double-clicks on both sashes are vetoed, so the panes always stay split.
  main->Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& e) { e.Veto(); });
  right->Bind(wxEVT_SPLITTER_DOUBLECLICKED, [](wxSplitterEvent& e) { e.Veto(); });
  // Nothing is selected yet: the add-to-list button and the edit tabs stay off until
  // OnSelectionChanged finds a text.
  if (m_moveButtons[0]) m_moveButtons[0]->Disable();
  m_editBook->Disable();
}

// Builds the three popup menus OnItemRightClick shows, for the root, a group and a text.
void TextBrowser::BuildMenus() {
  m_rootMenu = new wxMenu;
  m_rootMenu->Append(ID_NEW_GROUP, "New Group");
  m_groupMenu = new wxMenu;
  m_groupMenu->Append(ID_NEW_TEXT, "New Text");
  m_groupMenu->Append(ID_RENAME_GROUP, "Rename\tF2");
  m_groupMenu->Append(ID_DELETE_GROUP, "Delete this group");
  // The Property entry exists only when the database allows group editing.
  if (m_database->IsGroupEditingAllowed()) m_groupMenu->Append(ID_PROPERTY_GROUP, "Property");
  m_textMenu = new wxMenu;
  m_textMenu->Append(ID_RENAME_TEXT, "Rename\tF2");
  m_textMenu->Append(ID_DELETE_TEXT, "Delete");
  // Left empty here; the first Fill calls RebuildMoveMenu, which replaces it.
  m_moveMenu = new wxMenu;
  m_textMenu->Append(ID_MOVE_TO, "Move to...", m_moveMenu);
}

// "Move to..." gets a new submenu, one entry per group: ids 11035 + index up
// to group 100, toolkit ids past it (mapped to their groups all the same).
void TextBrowser::RebuildMoveMenu() {
  // Collects the current group names, which decide whether the menu has to be rebuilt.
  std::vector<std::string> names;
  for (s32 i = 0; i < m_database->GetGroupCount(); ++i) names.push_back(m_database->GetGroup(i)->GetName());
  // The same groups: the entries stand as they are.
  if (names == m_moveNames && m_textMenu->FindItem(ID_MOVE_TO)) return;
  m_moveNames = names;
  // Destroying the item destroys its old submenu too, so m_moveMenu is replaced below.
  if (wxMenuItem* old = m_textMenu->FindItem(ID_MOVE_TO)) m_textMenu->Destroy(old);
  // Ids past ID_MOVE_LAST came from NewControlId and stay reserved until they are handed back
  // here, before the map forgets them.
  for (const auto& entry : m_moveIds)
    if (entry.first > ID_MOVE_LAST) wxWindow::UnreserveControlId(entry.first);
  m_moveIds.clear();
  m_moveMenu = new wxMenu;
  for (s32 i = 0; i < m_database->GetGroupCount(); ++i) {
    // m_moveIds maps each entry's id back to its group index, which is what the menu handler
    // passes to MoveToGroup.
    const int id = i <= ID_MOVE_LAST - ID_MOVE_FIRST ? ID_MOVE_FIRST + i : wxWindow::NewControlId();
    m_moveIds[id] = i;
    m_moveMenu->Append(id, Label(m_database->GetGroup(i)->GetName()));
  }
  m_textMenu->Append(ID_MOVE_TO, "Move to...", m_moveMenu);
}

// ---------------------------------------------------------------------------
// Language, fonts and the 8-bit texts

int TextBrowser::GetEditLanguage() const {
  // The edit notebook's tab is the language; before the notebook has pages the game's current
  // language is used, and a negative one becomes 0.
  if (m_editBook && m_editBook->GetPageCount()) return m_editBook->GetSelection();
  const s8 current = GameString::GetCurrentLanguage();
  return current < 0 ? 0 : current;
}

// A language out of range gives 1252; otherwise an OS language of 0 to 7 gives 1250 to 1257 and
// any other value, negative included, gives 1252. Example: 2 gives 1252, and 8 gives 1252 as well.
int TextBrowser::CodePageOf(int language) {
  if (language < 0 || language >= GameString::GetLanguageCount()) return 1252;
  const s32 osLang = GameString::GetOSLang(static_cast<s8>(language));
  return osLang >= 0 && osLang + 31 < 39 ? 1250 + osLang : 1252;
}

// A text with a byte that has no character in its code page is read byte
// for byte as Latin-1 instead.
wxString TextBrowser::FromBytes(const std::string& bytes, int language) const {
  // One wide character per byte, since every code page used here is single-byte.
  const CodePageTable& table = TableOf(CodePageOf(language));
  std::wstring text(bytes.size(), L' ');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const wchar_t c = table.decode[static_cast<u8>(bytes[i])];
    if (!c) return wxString::From8BitData(bytes.c_str(), bytes.size());
    text[i] = c;
  }
  return wxString(text);
}

// Writes one byte per character; a character the code page cannot hold becomes '_' and the result
// is false, for example "a?c" whose middle character cannot be encoded gives "a_c" and false.
// Callers store the text either way.
bool TextBrowser::ToBytes(const wxString& text, int language, std::string* bytes) const {
  const int codePage = CodePageOf(language);
  bool whole = true;
  bytes->clear();
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    char byte = '_';
    if (!Encodable(static_cast<wxChar>(*it), codePage, &byte)) {
      whole = false;
      byte = '_';
    }
    bytes->push_back(byte);
  }
  return whole;
}

void TextBrowser::UpdateTextFont(bool edit) {
  // One function-static font serves every field; its encoding is reset before each SetFont to
  // match the field's language.
  static wxFont font(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "DejaVu Sans Mono");
  int language = -1;
  // The language comes from the edit tab for the edit field and from the reference tab for the
  // reference field, else from the game's current language (0 when negative).
  if (edit && m_editBook && m_editBook->GetPageCount()) language = m_editBook->GetSelection();
  if (!edit && m_refBook && m_refBook->GetPageCount()) language = m_refBook->GetSelection();
  if (language < 0) language = GameString::GetCurrentLanguage() < 0 ? 0 : GameString::GetCurrentLanguage();
  wxTextCtrl* field = edit ? m_current : m_refText;
  if (!field) return;
  // A field keeps the font and style it was given: only a change of code
  // page needs them again (comparing fonts costs more than the texts).
  const int codePage = CodePageOf(language);
  // Slot 0 belongs to the reference field, slot 1 to the multi-line field and slot 2 to the
  // single-line field.
  int& applied = field == m_refText ? m_fontPages[0] : field == m_multi ? m_fontPages[1] : m_fontPages[2];
  if (applied == codePage) return;
  applied = codePage;
  font.SetEncoding(EncodingOf(codePage));
  field->SetFont(font);
  // Edit fields get default colours; the read-only reference text is drawn in the system's grey
  // text colour.
  if (edit)
    field->SetDefaultStyle(wxTextAttr(wxNullColour, wxNullColour, font));
  else
    field->SetDefaultStyle(wxTextAttr(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), wxNullColour, font));
}

// placed is true when the field is already current and is the sizer's only item; then the relayout
// is skipped and only the enabling, showing and font step remain.
void TextBrowser::SetEditControl(wxTextCtrl* field) {
  const bool placed = m_current == field && m_editSizer->GetItemCount() == 1 && m_editSizer->GetItem(field);
  m_current = field;
  field->Enable();
  field->Show();
  if (!placed) {
    // Clear(false) detaches without deleting the windows, since both fields live as long as the
    // dialog.
    m_editSizer->Clear(false);
    m_editSizer->Add(field, 1, wxEXPAND);
    field->GetParent()->Layout();
  }
  UpdateTextFont(true);
}

// ---------------------------------------------------------------------------
// The tree

TextItemRef* TextBrowser::RefOf(const wxTreeItemId& item) const {
  // The TextItemRef behind an item, or null for an invalid item or one with no data yet, such as a
  // new item before it is named.
  return item.IsOk() ? static_cast<TextItemRef*>(m_tree->GetItemData(item)) : nullptr;
}

// Null when a group, the root, an unnamed new item or nothing is selected.
CategTexts* TextBrowser::SelectedText() const {
  TextItemRef* ref = RefOf(m_tree->GetSelection());
  return ref ? ref->GetText() : nullptr;
}

// Both fill variants go through Fill; ShowEmptyTexts chooses which one the tree calls.
wxTreeItemId TextBrowser::FillTree(XTreeCtrl* tree, const char* filter) { return Fill(tree, filter, false); }
wxTreeItemId TextBrowser::FillEmptyTextsTree(XTreeCtrl* tree, const char* filter) { return Fill(tree, filter, true); }

// A filter's rebuild keeps the root and the group items of the last build
// when they are all still there as it made them (the same groups, names and
// root, no "?" item, nothing added): only the texts below them are made
// again, and the groups a former filter removed are put back in their
// sorted places.
bool TextBrowser::CanKeepGroupItems(XTreeCtrl* tree, const wxString& rootLabel) const {
  // A different root label means a switch between "Texts" and "Empty Texts", which always needs a
  // full build.
  const wxTreeItemId root = tree->GetRootItem();
  if (!m_groupsKeepable || !root.IsOk() || tree->GetItemText(root) != rootLabel) return false;
  // m_groupItems holds one id per group index (invalid for groups a filter removed), and
  // m_groupItemNames the names they were built with, so a renamed or added group forces a full
  // build.
  if (static_cast<s32>(m_groupItems.size()) != m_database->GetGroupCount()) return false;
  for (s32 i = 0; i < m_database->GetGroupCount(); ++i)
    if (m_database->GetGroup(i)->GetName() != m_groupItemNames[static_cast<size_t>(i)]) return false;
  // The root's children are exactly the group items still standing, in order.
  std::vector<void*> standing;
  for (const wxTreeItemId& item : m_groupItems)
    if (item.IsOk()) standing.push_back(item.GetID());
  std::vector<void*> children;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(root, cookie); c.IsOk(); c = tree->GetNextChild(root, cookie))
    children.push_back(c.GetID());
  std::sort(standing.begin(), standing.end());
  std::sort(children.begin(), children.end());
  return standing == children;
}

// Rebuilds the tree for a filter (null: none) and returns the first text item it adds, or an
// invalid id when there is none.
wxTreeItemId TextBrowser::Fill(XTreeCtrl* tree, const char* filter, bool emptyOnly) {
  // Run on every build, so the move menu follows groups added, renamed or deleted since the last
  // one.
  RebuildMoveMenu();
  const int closed = tree->GetClosedFolderImage(), open = tree->GetOpenFolderImage();
  const wxString rootLabel = emptyOnly ? "Empty Texts" : "Texts";
  const s32 groups = m_database->GetGroupCount();
  wxTreeItemId root;
  std::vector<wxTreeItemId>& items = m_groupItems;
  // Items are kept only for a filtered build; a null filter always clears the tree and builds it
  // all again.
  if (filter && CanKeepGroupItems(tree, rootLabel)) {
    root = tree->GetRootItem();
    for (s32 i = 0; i < groups; ++i) {
      wxTreeItemId& item = items[static_cast<size_t>(i)];
      if (item.IsOk()) {
        // A standing group only loses its texts here; the matching ones are added again below.
        tree->DeleteChildren(item);
        continue;
      }
      const wxString name = Label(m_database->GetGroup(i)->GetName());
      // before ends at the first child whose label sorts after the name: with children "A" and
      // "C", group "B" is inserted at 1.
      size_t before = 0;
      wxTreeItemIdValue cookie;
      for (wxTreeItemId c = tree->GetFirstChild(root, cookie); c.IsOk(); c = tree->GetNextChild(root, cookie), ++before)
        if (wxStrcmp(tree->GetItemText(c), name) > 0) break;
      item = tree->InsertItem(root, before, name, closed, -1, new TextItemRef(nullptr, static_cast<s16>(i)));
      tree->SetItemImage(item, open, wxTreeItemIcon_Expanded);
    }
  } else {
    tree->DeleteAllItems();
    root = tree->AddRoot(rootLabel, closed);
    tree->SetItemImage(root, open, wxTreeItemIcon_Expanded);
    items.assign(static_cast<size_t>(groups), wxTreeItemId());
    m_groupItemNames.clear();
    for (s32 i = 0; i < groups; ++i) {
      m_groupItemNames.push_back(m_database->GetGroup(i)->GetName());
      items[static_cast<size_t>(i)] = tree->AppendItem(root, Label(m_database->GetGroup(i)->GetName()), closed, -1,
                                                       new TextItemRef(nullptr, static_cast<s16>(i)));
      tree->SetItemImage(items[static_cast<size_t>(i)], open, wxTreeItemIcon_Expanded);
    }
    // Only the display order is sorted; m_groupItems stays indexed by group number.
    if (groups) tree->SortChildren(root);
  }
  tree->SetSearchRoot(root);
  wxTreeItemId first;
  // Texts whose group is not in the list hang under "?" (by their own index).
  std::map<s32, wxTreeItemId> stray;
  const int language = GetEditLanguage();
  // wanted serves a search in the texts themselves (all letters lowered by the toolkit);
  // wantedBytes serves a search in the ids, which lowers only ASCII letters.
  const wxString wanted = filter ? wxString::FromUTF8(filter).Lower() : wxString();
  const std::string wantedBytes = filter ? LowerAscii(filter) : std::string();
  const std::string none;
  for (size_t i = 0; i < m_database->GetTextCount(); ++i) {
    CategTexts* text = m_database->GetText(i);
    // A record with fewer texts than the edit language's index reads as empty, so it is listed
    // among the empty texts.
    const std::string& inLanguage =
        language >= 0 && static_cast<size_t>(language) < text->texts.size() ? text->texts[static_cast<size_t>(language)]
                                                                            : none;
    if (emptyOnly) {
      if (!inLanguage.empty()) continue;
    } else if (filter) {
      // The tree's search mode decides whether the filter looks in the edit language's text or in
      // the id.
      if (tree->IsSearchInText()) {
        if (FromBytes(inLanguage, language).Lower().Find(wanted) == wxNOT_FOUND) continue;
      } else if (!ContainsLowered(text->id, wantedBytes)) {
        continue;
      }
    }
    wxTreeItemId parent;
    // In a full build every group slot is set; in a kept build the loop above has just restored
    // any slot a filter cleared, so items[group] is valid either way.
    if (text->group >= 0 && text->group < groups) {
      parent = items[static_cast<size_t>(text->group)];
    } else {
      auto found = stray.find(text->group);
      if (found == stray.end()) {
        // The warning is written once until Reload clears m_loggedStray; it is set after the loop
        // as soon as any "?" item was made.
        if (!m_loggedStray)
          LogWarning(LOG_TOOLS, "%s: text %s names group %d of %d: shown under \"%s\"",
                     m_database->GetFolder().c_str(), text->id.c_str(), text->group, groups, kStrayGroup);
        parent = tree->AppendItem(root, kStrayGroup, closed, -1, new TextItemRef(nullptr, static_cast<s16>(text->group)));
        stray[text->group] = parent;
      } else {
        parent = found->second;
      }
    }
    // Each text item's data points at its database record, so after the database reloads the tree
    // has to be filled again, as Reload does.
    const wxTreeItemId item =
        tree->AppendItem(parent, Label(text->id), 2, -1, new TextItemRef(text, static_cast<s16>(text->group)));
    // The first text added is returned to the caller of the fill; FinishNaming selects it after
    // adding a group.
    if (!first.IsOk()) first = item;
  }
  if (!stray.empty()) m_loggedStray = true;
  // A "?" item is made again each time: the next filter builds all anew.
  m_groupsKeepable = stray.empty();
  // With a filter, groups left with no matching text are removed and their slots cleared, so a
  // later filter puts them back in their sorted places.
  if (filter) {
    // The empty groups are gathered first and deleted afterwards, so no item is deleted while its
    // siblings are still being walked.
    std::vector<wxTreeItemId> empty;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId g = tree->GetFirstChild(root, cookie); g.IsOk(); g = tree->GetNextChild(root, cookie))
      if (!tree->HasChildren(g)) empty.push_back(g);
    for (const wxTreeItemId& g : empty) {
      for (wxTreeItemId& kept : items)
        if (kept == g) kept = wxTreeItemId();
      tree->Delete(g);
    }
  }
  // Only the root is expanded; the group items keep their own state, and new ones start collapsed.
  tree->Expand(root);
  return first;
}

// The tree's text search: true when the item's text in the edit language contains the search text,
// compared without case.
bool TextBrowser::MatchText(const char* text, const wxTreeItemId& item, void* user) {
  TextBrowser* self = static_cast<TextBrowser*>(user);
  // user is the browser given to SetTextSearchCallback.
  if (!self || !item.IsOk() || !text) return false;
  // The item's own record when its id is the label (it always is once
  // named), else the record of that id.
  const std::string label = Utf8(self->m_tree->GetItemText(item));
  TextItemRef* ref = self->RefOf(item);
  CategTexts* record = ref && ref->GetText() && ref->GetText()->id == label ? ref->GetText()
                                                                            : self->m_database->FindText(label);
  if (!record) return false;
  const int language = self->GetEditLanguage();
  // A record with no text for the edit language never matches.
  if (language < 0 || static_cast<size_t>(language) >= record->texts.size()) return false;
  // One search text is looked for in many items: lower-cased once.
  if (self->m_matchKey != text) {
    self->m_matchKey = text;
    self->m_matchLower = wxString::FromUTF8(text).Lower();
  }
  return self->FromBytes(record->texts[static_cast<size_t>(language)], language).Lower().Find(self->m_matchLower) !=
         wxNOT_FOUND;
}

// Collapses every group, then looks for the label among each group's texts before the group's own
// label, so a text named like its own group is found first; EnsureVisible then opens only that
// text's group. Returns an invalid id when nothing matches.
wxTreeItemId TextBrowser::FindItemByLabel(const wxString& label) {
  const wxTreeItemId root = m_tree->GetRootItem();
  if (!root.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue groups;
  for (wxTreeItemId g = m_tree->GetFirstChild(root, groups); g.IsOk(); g = m_tree->GetNextChild(root, groups))
    m_tree->Collapse(g);
  for (wxTreeItemId g = m_tree->GetFirstChild(root, groups); g.IsOk(); g = m_tree->GetNextChild(root, groups)) {
    wxTreeItemIdValue texts;
    for (wxTreeItemId t = m_tree->GetFirstChild(g, texts); t.IsOk(); t = m_tree->GetNextChild(g, texts)) {
      if (m_tree->GetItemText(t) == label) {
        m_tree->EnsureVisible(t);
        return t;
      }
    }
    if (m_tree->GetItemText(g) == label) {
      m_tree->Expand(g);
      return g;
    }
  }
  return wxTreeItemId();
}

// ---------------------------------------------------------------------------
// Showing and editing

void TextBrowser::ShowText(wxTextCtrl* field, int language) {
  // While a new item is being named nothing is shown, since no record stands behind it yet.
  if (m_newEntry || !field) return;
  CategTexts* text = SelectedText();
  wxString value;
  // The group is null for a text under "?", which is then edited in the multi-line field.
  const XTextsGroup* group = text ? m_database->GetGroup(text->group) : nullptr;
  if (text && language >= 0 && static_cast<size_t>(language) < text->texts.size())
    value = FromBytes(text->texts[static_cast<size_t>(language)], language);
  unsigned long maxLength = 0;
  // For the edit field the group picks the control: no group or a multi-line group uses m_multi;
  // otherwise m_single, limited to the group's maximum length.
  if (field == m_current && text) {
    if (!group || group->IsMultiLine()) {
      m_single->Hide();
      m_single->Disable();
      SetEditControl(m_multi);
    } else {
      m_multi->Hide();
      m_multi->Disable();
      SetEditControl(m_single);
      maxLength = group->GetMax();
    }
    // field now points at whichever control just became current.
    field = m_current;
    while (value.EndsWith("\n")) value.RemoveLast();
  }
  // m_showing tells OnTextChanged that this change comes from here, not from the user.
  m_showing = true;
  // A maximum of 0, which multi-line groups and texts without a group keep, leaves the single-line
  // field unlimited.
  if (field == m_single) field->SetMaxLength(maxLength);
  field->ChangeValue(value);
  m_showing = false;
  // The reference field's font follows the tab whose text it now shows.
  if (field == m_refText) UpdateTextFont(false);
}

// Writes the edit field back into the selected record for the edit language; nothing happens
// without a text or for a language the record has no slot for.
void TextBrowser::StoreEditedText() {
  CategTexts* text = SelectedText();
  const int language = GetEditLanguage();
  if (!text || language < 0 || static_cast<size_t>(language) >= text->texts.size()) return;
  const wxString value = m_current->GetValue();
  std::string bytes;
  // The return value is not checked: characters the code page cannot hold are stored as '_'.
  ToBytes(value, language, &bytes);
  std::string& stored = text->texts[static_cast<size_t>(language)];
  // Only a real difference marks the browser modified.
  if (stored.empty() || stored != bytes) {
    if (stored != bytes) MarkModified();
    stored = bytes;
  }
  if (value.empty()) UpdateTextFont(true);
}

// Stores every change the user makes to the current field right away, so the records always hold
// what is shown.
void TextBrowser::OnTextChanged(wxCommandEvent& event) {
  event.Skip();
  // Changes made by ShowText and events from the field that is not current are ignored.
  if (m_showing || event.GetEventObject() != m_current) return;
  StoreEditedText();
  // When both notebooks show the same language, the reference field mirrors the edit; Freeze and
  // Thaw hold its repaint until the new value and its font are in.
  if (m_refText && m_refBook && m_refBook->GetSelection() == GetEditLanguage()) {
    m_refText->Freeze();
    m_showing = true;
    m_refText->ChangeValue(m_current->GetValue());
    m_showing = false;
    UpdateTextFont(false);
    m_refText->Thaw();
  }
}

// Decides whether a typed key reaches the field: true lets it through, false drops it.
bool TextBrowser::FilterKey(wxTextCtrl* field, int keyCode, wxChar unicode) {
  // With no field, a disabled field or no text selected, the key goes through untouched.
  if (!field || !field->IsEnabled() || !SelectedText()) return true;
  // A printable character must have a byte in the edit language's code page; one that has none
  // rings the bell and is dropped.
  if (unicode >= 32 && unicode != 127 && keyCode != WXK_DELETE) {
    char byte = 0;
    if (!Encodable(unicode, CodePageOf(GetEditLanguage()), &byte)) {
      GetTextBrowserAsker().Bell();
      return false;
    }
  }
  // The per-line limit applies only to the multi-line field; the single-line field is limited by
  // SetMaxLength in ShowText.
  if (field != m_multi) return true;
  // The toolkit's special keys have codes of 300 and above, so this counts only ordinary
  // characters.
  const bool printable = keyCode >= 32 && keyCode != 127 && keyCode < 300;
  if (printable) {
    const XTextsGroup* group = m_database->GetGroup(SelectedText()->group);
    long x = 0, y = 0;
    field->PositionToXY(field->GetInsertionPoint(), &x, &y);
    const long length = field->GetLineLength(y);
    // The new character counts before it is inserted: with a maximum of 20, a caret line of 20
    // characters refuses the key and one of 19 takes it.
    if (group && group->GetMax() != 0 && static_cast<u32>(length + 1) > group->GetMax()) {
      GetTextBrowserAsker().Bell();
      return false;
    }
    MarkModified();
    return true;
  }
  // Keys that change the text without printing, such as Backspace, also mark the browser modified.
  if (IsEditingKey(keyCode)) MarkModified();
  return true;
}

// Not skipping the event is what drops a refused key.
void TextBrowser::OnChar(wxKeyEvent& event) {
  wxTextCtrl* field = wxDynamicCast(event.GetEventObject(), wxTextCtrl);
  if (FilterKey(field, event.GetKeyCode(), event.GetUnicodeKey())) event.Skip();
}

// True unless a text is selected and its current edit value fails its group's CheckText; then the
// group's limits are shown and false is returned.
bool TextBrowser::SelectedTextMayLeave() {
  const wxTreeItemId now = m_tree->GetSelection();
  if (!now.IsOk() || now == m_tree->GetRootItem()) return true;
  TextItemRef* ref = RefOf(now);
  if (!ref || ref->IsGroup()) return true;
  const XTextsGroup* group = m_database->GetGroup(ref->GetGroup());
  if (!group || !m_current) return true;
  std::string bytes;
  // Checks the edit field as it stands, converted the way it is stored, with characters that
  // cannot be encoded as '_'.
  ToBytes(m_current->GetValue(), GetEditLanguage(), &bytes);
  if (group->CheckText(bytes.c_str())) return true;
  const char* unit = group->IsMultiLine() ? "characters per line of text" : "characters";
  char message[512];
  std::snprintf(message, sizeof message,
                "Input text is out of characters range for group '%s':\n\rMin. %d %s\n\rMax. %d %s",
                group->GetName().c_str(), static_cast<int>(group->GetMin()), unit, static_cast<int>(group->GetMax()),
                unit);
  GetTextBrowserAsker().ShowMessage(this, message, "Text out of range");
  return false;
}

// The veto keeps the selection on a text that is out of its group's range.
void TextBrowser::OnSelectionChanging(wxTreeEvent& event) {
  if (!event.GetItem().IsOk()) return;
  if (!SelectedTextMayLeave()) event.Veto();
}

// Collapsing an item above the selected text hides the text, and the toolkit
// then moves the selection to the collapsed item on its next idle without a
// selection-changing event: the same check as leaving the text.
void TextBrowser::OnItemCollapsing(wxTreeEvent& event) {
  // Only an ancestor of the selected item hides it; collapsing the selected item itself or an
  // unrelated group passes.
  const wxTreeItemId collapsing = event.GetItem();
  const wxTreeItemId selected = m_tree->GetSelection();
  if (!collapsing.IsOk() || !selected.IsOk() || collapsing == selected) return;
  for (wxTreeItemId above = m_tree->GetItemParent(selected); above.IsOk(); above = m_tree->GetItemParent(above)) {
    if (above == collapsing) {
      if (!SelectedTextMayLeave()) event.Veto();
      return;
    }
  }
}

// Also called directly by FinishNaming with an event it makes, to show a newly named text.
void TextBrowser::OnSelectionChanged(wxTreeEvent& event) {
  event.Skip();
  const wxTreeItemId item = event.GetItem();
  // Only a text turns the edit side on; groups, the root and unnamed new items turn it off.
  const bool isText = item.IsOk() && item != m_tree->GetRootItem() && SelectedText() != nullptr;
  if (m_moveButtons[0]) m_moveButtons[0]->Enable(isText);
  m_editBook->Enable(isText);
  if (isText) {
    m_current->Enable();
    // The reference field shows its own tab's language, and the edit field the edit tab's
    // language.
    if (m_refText) ShowText(m_refText, m_refBook->GetSelection());
    ShowText(m_current, GetEditLanguage());
  } else if (m_current) {
    m_current->Disable();
  }
  // An open group property dialog follows the selection.
  if (m_groupDialog) m_groupDialog->ShowSelection();
}

// Both notebooks share this handler; the event's object tells which field to refill, and the new
// tab index is the language.
void TextBrowser::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  if (!m_tree->GetSelection().IsOk()) return;
  if (event.GetEventObject() == m_refBook)
    ShowText(m_refText, event.GetSelection());
  else if (event.GetEventObject() == m_editBook)
    ShowText(m_current, event.GetSelection());
}

void TextBrowser::OnItemRightClick(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk()) return;
  // The item is selected first, so the chosen menu entry acts on it; while a label is being edited
  // no menu opens.
  m_tree->SelectItem(item);
  if (m_tree->GetEditControl()) return;
  if (item == m_tree->GetRootItem()) {
    PopupMenu(m_rootMenu);
    return;
  }
  TextItemRef* ref = RefOf(item);
  // Entries are matched to the text's own group by name, so every group with that name is
  // disabled.
  if (ref && !ref->IsGroup()) {
    const XTextsGroup* own = m_database->GetGroup(ref->GetText()->group);
    for (wxMenuItem* entry : m_moveMenu->GetMenuItems())
      entry->Enable(!own || entry->GetItemLabelText() != Label(own->GetName()));
    PopupMenu(m_textMenu);
    return;
  }
  PopupMenu(m_groupMenu);
}

// ---------------------------------------------------------------------------
// Naming, new, delete, move

void TextBrowser::OnBeginLabelEdit(wxTreeEvent& event) {
  // Only the root's label may not be edited.
  if (event.GetItem() == m_tree->GetRootItem()) event.Veto();
}

void TextBrowser::OnTreeKeyDown(wxTreeEvent& event) {
  if (event.GetKeyCode() == WXK_F2)
    Rename();
  else
    event.Skip();
}

// Opens the label editor on the selected item; F2 and the Rename menu entries both come here.
void TextBrowser::Rename() {
  const wxTreeItemId item = m_tree->GetSelection();
  if (!item.IsOk() || item == m_tree->GetRootItem()) return;
  if (wxTextCtrl* edit = m_tree->EditLabel(item)) {
    edit->SetInsertionPointEnd();
    // A Space and a Backspace typed at the end: the field counts as edited
    // (its text unchanged), as a user's touch would leave it. The keys go to
    // the field itself, never to whatever window has the keyboard.
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = WXK_SPACE;
    key.m_uniChar = ' ';
    edit->EmulateKeyPress(key);
    key.m_keyCode = WXK_BACK;
    key.m_uniChar = WXK_BACK;
    edit->EmulateKeyPress(key);
    // Labels are limited to 31 characters.
    edit->SetMaxLength(31);
  }
}

// The label is taken from the event, and FinishNaming handles it after this event returns.
void TextBrowser::OnEndLabelEdit(wxTreeEvent& event) {
  // The tree's own label change is refused: the naming sets the label
  // itself, once the edit control is gone.
  event.Veto();
  const wxTreeItemId item = event.GetItem();
  const wxString label = event.GetLabel();
  const bool cancelled = event.IsEditCancelled();
  CallAfter([this, item, label, cancelled] { FinishNaming(item, label, cancelled); });
}

// Three cases: a new group (its item has no data), a renamed group, or a new or renamed text.
void TextBrowser::FinishNaming(const wxTreeItemId& item, const wxString& label, bool cancelled) {
  if (!item.IsOk() || item == m_tree->GetRootItem()) return;
  TextItemRef* ref = RefOf(item);
  // An empty or cancelled label removes a new, still unnamed item; a renamed item keeps its old
  // label.
  if (label.empty() || cancelled) {
    if (m_newEntry && !ref) m_tree->Delete(item);
    m_newEntry = false;
    return;
  }
  const wxTreeItemId parent = m_tree->GetItemParent(item);
  if (parent == m_tree->GetRootItem()) {
    if (!ref) {
      m_newEntry = false;
      // The new group is added to the database, and the whole tree is then rebuilt unfiltered by
      // FillTree, whatever fill mode the tree is in.
      const s32 index = m_database->AddGroup(XTextsGroup(Utf8(label), 1, 0, 0));
      m_tree->SetItemData(item, new TextItemRef(nullptr, static_cast<s16>(index)));
      MarkModified();
      const wxTreeItemId first = FillTree(m_tree, nullptr);
      if (first.IsOk()) m_tree->SelectItem(first);
      return;
    }
    R_GUARD(ref->IsGroup() && "TextBrowser::OnItemEditEnd = wrong reference (!IsGroup while renaming a group ID) ");
    // The group's name changes in place; CanKeepGroupItems then sees a name differ from
    // m_groupItemNames and forces a full build at the next filter.
    if (XTextsGroup* group = m_database->GetGroup(ref->GetGroup())) group->SetName(Utf8(label));
    m_tree->SetItemText(item, label);
    RebuildMoveMenu();
    MarkModified();
    return;
  }
  std::string id = Utf8(label);
  // Text ids are upper-cased: ASCII a to z, and the bytes 0xE0 to 0xFC, move down by 0x20, so
  // "intro_1" becomes "INTRO_1".
  for (char& c : id)
    if ((c >= 'a' && c <= 'z') || (static_cast<u8>(c) >= 0xE0 && static_cast<u8>(c) <= 0xFC))
      c = static_cast<char>(c - 0x20);
  // MakeValid works in place on a NUL-terminated buffer, hence the copy with a terminator.
  std::vector<char> buffer(id.begin(), id.end());
  buffer.push_back(0);
  RFileName::MakeValid(buffer.data());
  id = buffer.data();
  // A new text joins its parent's group (0 when the parent has no reference); MakeUniqueId may
  // change the id, so the label is taken from the record afterwards.
  if (!ref) {
    m_newEntry = false;
    TextItemRef* groupRef = RefOf(parent);
    const s32 group = groupRef ? groupRef->GetGroup() : 0;
    CategTexts* text = m_database->AddText(id, group);
    m_database->MakeUniqueId(text);
    m_tree->SetItemData(item, new TextItemRef(text, static_cast<s16>(group)));
    m_tree->SetItemText(item, Label(text->id));
    MarkModified();
    // The selection did not change, so a made-up selection event is needed to show the new text's
    // fields.
    wxTreeEvent shown(wxEVT_TREE_SEL_CHANGED, m_tree, item);
    OnSelectionChanged(shown);
    return;
  }
  CategTexts* text = ref->GetText();
  if (!text) return;
  // List entries holding the old id are renamed, so a chosen id follows its text.
  const wxString old = Label(text->id);
  text->id = id;
  m_database->MakeUniqueId(text);
  if (m_list)
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
      if (m_list->GetString(i) == old) m_list->SetString(i, Label(text->id));
  m_tree->SetItemText(item, Label(text->id));
  MarkModified();
}

// Adds a placeholder item with no data and opens its label editor; m_newEntry stays set until
// FinishNaming ends the naming.
void TextBrowser::NewGroup() {
  const wxTreeItemId root = m_tree->GetRootItem();
  if (!root.IsOk()) return;
  const wxTreeItemId item = m_tree->AppendItem(root, "GROUP", m_tree->GetClosedFolderImage());
  m_tree->SetItemImage(item, m_tree->GetOpenFolderImage(), wxTreeItemIcon_Expanded);
  m_newEntry = true;
  m_tree->SelectItem(item);
  Rename();
}

// Works only when a group is selected; the placeholder is named like a new group.
void TextBrowser::NewText() {
  const wxTreeItemId group = m_tree->GetSelection();
  TextItemRef* ref = RefOf(group);
  if (!ref || !ref->IsGroup()) return;
  const wxTreeItemId item = m_tree->AppendItem(group, "ITEM", 2);
  m_newEntry = true;
  m_tree->Expand(group);
  m_tree->SelectItem(item);
  Rename();
}

void TextBrowser::DeleteGroup() {
  const wxTreeItemId item = m_tree->GetSelection();
  TextItemRef* ref = RefOf(item);
  if (!ref || !ref->IsGroup()) return;
  // g may be a "?" item's out-of-range index, which the database cannot delete as a group.
  const s32 g = ref->GetGroup();
  // Every text of the group, also those a filter hides.
  const s32 n = m_database->CountTexts(g);
  if (n > 0) {
    char message[512];
    std::snprintf(message, sizeof message,
                  "%s group contains %d texts.\nDo you want to delete the group with all related texts?",
                  Utf8(m_tree->GetItemText(item)).c_str(), n);
    // Only Yes goes on; there is no Cancel.
    if (GetTextBrowserAsker().AskUser(this, message, "Childs detected", false) != wxYES) return;
  }
  // The group's texts leave the chosen list before the database deletes them, while their ids can
  // still be read.
  if (m_list)
    for (size_t i = 0; i < m_database->GetTextCount(); ++i)
      if (m_database->GetText(i)->group == g) {
        const int at = m_list->FindString(Label(m_database->GetText(i)->id), true);
        if (at != wxNOT_FOUND) m_list->Delete(static_cast<unsigned>(at));
      }
  if (!m_database->DeleteGroup(g)) {
    // A "?" item: its texts go, the groups stay.
    for (size_t i = m_database->GetTextCount(); i-- > 0;)
      if (m_database->GetText(i)->group == g) m_database->DeleteText(m_database->GetText(i));
  }
  // The tree is rebuilt, since group indices, and so the items' references, may change.
  m_tree->Refill(nullptr);
  MarkModified();
  if (m_groupDialog) m_groupDialog->ShowSelection();
}

void TextBrowser::DeleteText() {
  const wxTreeItemId item = m_tree->GetSelection();
  if (!item.IsOk()) return;
  char message[512];
  std::snprintf(message, sizeof message, "Are you sure you want to delete text '%s'?",
                Utf8(m_tree->GetItemText(item)).c_str());
  if (GetTextBrowserAsker().AskUser(this, message, "Delete text", false) != wxYES) return;
  TextItemRef* ref = RefOf(item);
  // Only a text item may be deleted here: the menu offering this is shown for texts alone.
  R_GUARD(ref && ref->IsGroup() == false && "TextBrowser::OnMenuDeleteText IsGroup detected while deleting text!");
  CategTexts* text = ref->GetText();
  if (m_list) {
    const int at = m_list->FindString(Label(text->id), true);
    if (at != wxNOT_FOUND) m_list->Delete(static_cast<unsigned>(at));
  }
  const wxTreeItemId parent = m_tree->GetItemParent(item);
  m_tree->Delete(item);
  m_database->DeleteText(text);
  // The selection moves to the deleted text's group.
  if (parent.IsOk()) m_tree->SelectItem(parent);
  MarkModified();
}

// group is an index from m_moveIds; an index out of range changes nothing.
void TextBrowser::MoveToGroup(int group) {
  CategTexts* text = SelectedText();
  if (!text || group < 0 || group >= m_database->GetGroupCount()) return;
  text->group = group;
  m_tree->Refill(nullptr);
  MarkModified();
  // After the rebuild the moved text is found by its id and selected again; FindItemByLabel leaves
  // only its group open.
  const wxTreeItemId moved = FindItemByLabel(Label(text->id));
  if (moved.IsOk()) m_tree->SelectItem(moved);
}

// One property dialog is kept and reused; its close handler clears the pointer, so the next call
// makes a new one.
void TextBrowser::OpenGroupProperties() {
  TextItemRef* ref = RefOf(m_tree->GetSelection());
  R_GUARD(ref && ref->IsGroup() &&
          "TextBrowser::OnMenuPropertyGroup = wrong reference (!IsGroup while editing a group ID) ");
  if (!m_groupDialog) {
    m_groupDialog = new TextGroupProperty(this, ID_GROUP_DIALOG, m_database.get());
    m_groupDialog->SetTree(m_tree);
    m_groupDialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      m_groupDialog = nullptr;
      e.Skip();
    });
  }
  m_groupDialog->ShowSelection();
  m_groupDialog->Show();
  // The limits are model changes too.
  MarkModified();
}

// Only the root's children are expanded; nothing happens when the database has no groups, even
// when a "?" item is shown.
void TextBrowser::ExpandAll() {
  const wxTreeItemId root = m_tree->GetRootItem();
  if (!root.IsOk() || !m_database->GetGroupCount()) return;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId g = m_tree->GetFirstChild(root, cookie); g.IsOk(); g = m_tree->GetNextChild(root, cookie))
    m_tree->Expand(g);
}

void TextBrowser::CollapseAll() {
  const wxTreeItemId root = m_tree->GetRootItem();
  if (!root.IsOk() || !m_database->GetGroupCount()) return;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId g = m_tree->GetFirstChild(root, cookie); g.IsOk(); g = m_tree->GetNextChild(root, cookie))
    m_tree->Collapse(g);
}

// Swaps the fill callback between all texts and the texts empty in the edit language; the Refill
// with no filter drops any filter.
void TextBrowser::ShowEmptyTexts(bool on) {
  if (on)
    m_tree->SetFillCallback([this](XTreeCtrl* tree, const char* f) { return FillEmptyTextsTree(tree, f); });
  else
    m_tree->SetFillCallback([this](XTreeCtrl* tree, const char* f) { return FillTree(tree, f); });
  m_tree->Refill(nullptr);
}

// ---------------------------------------------------------------------------
// Save, reload, close, OK

void TextBrowser::Save() {
  // A failed save shows the database's error and keeps the modified flag, so closing still asks.
  if (!m_database->Save()) {
    GetTextBrowserAsker().ShowMessage(this, "The texts could not be saved:\n" + m_database->GetLastError(),
                                      "Save failed");
    return;
  }
  m_modified = false;
}

// Drops every unsaved change and lets the stray-group warning be logged again.
void TextBrowser::Reload() {
  m_database->Load(true);
  m_loggedStray = false;
  if (m_toolbar->GetToolState(ID_EMPTY_TEXTS)) {
    // The full tree, the tool still checked.
    FillTree(m_tree, nullptr);
  } else {
    m_tree->Refill(nullptr);
  }
  m_modified = false;
  if (m_groupDialog) m_groupDialog->ShowSelection();
}

// Closes the property dialog first, then ends the modal loop with Cancel, or destroys a modeless
// browser.
void TextBrowser::CloseEditor() {
  if (m_groupDialog) {
    m_groupDialog->Destroy();
    m_groupDialog = nullptr;
  }
  if (IsModal())
    EndModal(wxID_CANCEL);
  else
    Destroy();
}

// Returns false and keeps the browser open when the user cancels or the save fails; No reloads the
// database, so its edits are dropped before closing.
bool TextBrowser::TryClose() {
  if (m_modified) {
    const int answer = GetTextBrowserAsker().AskUser(this, "Text have been modified.\nDo you want to save?",
                                                     "Text have been modified", true);
    if (answer == wxCANCEL) return false;
    if (answer == wxYES) {
      if (!m_database->Save()) {
        GetTextBrowserAsker().ShowMessage(this, "The texts could not be saved:\n" + m_database->GetLastError(),
                                          "Save failed");
        return false;
      }
      m_modified = false;
    } else {
      m_database->Load(true);
    }
  }
  CloseEditor();
  return true;
}

void TextBrowser::OnClose(wxCloseEvent& event) {
  // When the close cannot be vetoed, the window closes even though TryClose refused.
  if (!TryClose() && event.CanVeto()) event.Veto();
}

// The chosen ids are written back to the caller's array before saving, so they are already there
// when a failed save keeps the dialog open.
void TextBrowser::Accept() {
  if (m_ids && m_list) {
    m_ids->Clear();
    for (unsigned i = 0; i < m_list->GetCount(); ++i) m_ids->Add(m_list->GetString(i));
  }
  if (m_modified) {
    if (!m_database->Save()) {
      GetTextBrowserAsker().ShowMessage(this, "The texts could not be saved:\n" + m_database->GetLastError(),
                                        "Save failed");
      return;
    }
    m_modified = false;
  }
  if (m_groupDialog) {
    m_groupDialog->Destroy();
    m_groupDialog = nullptr;
  }
  if (IsModal())
    EndModal(wxID_OK);
  else
    Destroy();
}

// ---------------------------------------------------------------------------
// Selection mode

void TextBrowser::MoveRight() {
  CategTexts* text = SelectedText();
  if (!m_list || !text) return;
  const wxString id = Label(text->id);
  for (unsigned i = 0; i < m_list->GetCount(); ++i)
    if (m_list->GetString(i).CmpNoCase(id) == 0) return;
  if (!m_several) m_list->Clear();
  m_list->Append(id);
}

void TextBrowser::MoveLeft() {
  if (!m_list) return;
  const int at = m_list->GetSelection();
  if (at != wxNOT_FOUND) m_list->Delete(static_cast<unsigned>(at));
}

// Inserts a copy above and then deletes the old entry, which the insert pushed to i + 1; with i =
// 2 the copy goes to 1 and the entry now at 3 is deleted.
void TextBrowser::MoveUp() {
  if (!m_list) return;
  const int i = m_list->GetSelection();
  if (i == wxNOT_FOUND || i < 1) return;
  const wxString text = m_list->GetString(static_cast<unsigned>(i));
  m_list->Insert(text, static_cast<unsigned>(i - 1));
  m_list->Delete(static_cast<unsigned>(i + 1));
  m_list->SetSelection(i - 1);
}

// Inserts a copy two places down (or appends it when that is the end) and then deletes the old
// entry: with i = 1 of 4 the copy goes to 3, the entry at 1 is deleted, and the copy ends at 2.
void TextBrowser::MoveDown() {
  if (!m_list) return;
  const int i = m_list->GetSelection();
  if (i == wxNOT_FOUND || i + 1 >= static_cast<int>(m_list->GetCount())) return;
  const wxString text = m_list->GetString(static_cast<unsigned>(i));
  if (static_cast<unsigned>(i + 2) >= m_list->GetCount())
    m_list->Append(text);
  else
    m_list->Insert(text, static_cast<unsigned>(i + 2));
  m_list->Delete(static_cast<unsigned>(i));
  m_list->SetSelection(i + 1);
}

// Selects in the tree the text whose id the chosen list entry holds.
void TextBrowser::ListSelected() {
  if (!m_list) return;
  const int at = m_list->GetSelection();
  if (at == wxNOT_FOUND) return;
  m_tree->FindFromRoot(m_list->GetString(static_cast<unsigned>(at)).utf8_str().data(), true, false);
}

// The left, up and down buttons follow whether a list entry is selected; the add button follows
// the tree selection instead.
void TextBrowser::OnIdle(wxIdleEvent& event) {
  event.Skip();
  if (!m_list || !m_several) return;
  const bool selected = m_list->GetSelection() != wxNOT_FOUND;
  for (int i = 1; i < 4; ++i)
    if (m_moveButtons[i]) m_moveButtons[i]->Enable(selected);
}

// ---------------------------------------------------------------------------
// Outside programs

std::string TextBrowser::VersionControlPath() const {
  // The languages folder under the base folder: "game" gives "game/languages", and an empty base
  // gives "languages".
  std::string base = m_baseFolder;
  if (!base.empty() && base.back() != '/') base += '/';
  return base + "languages";
}

void TextBrowser::CommitTexts() { RunVersionControl("commit", VersionControlPath()); }
void TextBrowser::UpdateTexts() { RunVersionControl("update", VersionControlPath()); }

// Runs the version-control tool with the command and path, capturing its output; exit code 0 logs
// the output as information, anything else logs both streams as errors and shows a box.
int TextBrowser::RunVersionControl(const char* command, const std::string& path) {
  const std::string program = GetToolProgram(TOOL_VERSION_CONTROL);
  ToolLines output, errors;
  const s32 code = RunCaptured({program, command, path}, &output, &errors);
  if (code == 0) {
    for (const std::string& line : output) LogInfo(LOG_TOOLS, "%s", line.c_str());
    LogInfo(LOG_TOOLS, "---------------------------------------------------------------");
    return code;
  }
  for (const std::string& line : output) LogError(LOG_TOOLS, "%s", line.c_str());
  for (const std::string& line : errors) LogError(LOG_TOOLS, "%s", line.c_str());
  // A negative code means the program never started.
  std::string status = code < 0 ? program + " could not be started"
                                : program + " " + command + " ended with exit code " + std::to_string(code);
  LogError(LOG_TOOLS, "%s", status.c_str());
  LogError(LOG_TOOLS, "---------------------------------------------------------------");
  std::string box = status;
  // The box shows the status and at most the first 8 error lines.
  for (size_t i = 0; i < errors.size() && i < 8; ++i) box += "\n" + errors[i];
  GetTextBrowserAsker().ShowMessage(this, box, "Version control");
  return code;
}

// Empty when no tracker is set; trailing slashes are dropped before the fixed page path is added.
std::string TextBrowser::ReportBugPage() {
  std::string tracker = GetToolProgram(TOOL_BUG_TRACKER);
  if (tracker.empty()) return tracker;
  while (!tracker.empty() && tracker.back() == '/') tracker.pop_back();
  return tracker + "/mantis/set_project.php?ref=bug_report_advanced_page.php&project_id=15";
}

// Returns the toolkit-given id of the new tool, or -1 without a toolbar.
int TextBrowser::AddReportBugTool() {
  if (!m_toolbar) return -1;
  m_toolbar->AddSeparator();
  wxToolBarToolBase* tool = m_toolbar->AddTool(wxID_ANY, wxEmptyString, LoadToolBitmap("TB_Mantis"), "Report a Bug");
  const int id = tool->GetId();
  Bind(wxEVT_TOOL, &TextBrowser::OnReportBug, this, id);
  m_toolbar->Realize();
  return id;
}

void TextBrowser::OnReportBug(wxCommandEvent&) {
  // The page is read again on each click, so it reflects the tracker set at that moment.
  const std::string page = ReportBugPage();
  const std::string browser = GetToolProgram(TOOL_BROWSER);
  if (page.empty()) {
    GetTextBrowserAsker().ShowMessage(this, "No bug tracker is set (Tools/BugTracker)", "Report a Bug");
    return;
  }
  // A non-zero result from StartProcess means the browser could not be started.
  if (StartProcess({browser, page}) != 0)
    GetTextBrowserAsker().ShowMessage(this, browser + " could not be started", "Report a Bug");
}

// Starts the configured character-map program and says so when it cannot be started.
void TextBrowser::CharMap() {
  const std::string program = GetToolProgram(TOOL_CHARMAP);
  if (StartProcess({program}) != 0)
    GetTextBrowserAsker().ShowMessage(this, program + " could not be started", "Char Map");
}
