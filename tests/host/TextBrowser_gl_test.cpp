// The multilanguage text editor on the data root our tools make
// (tests/data/texteditor): building, showing and editing texts in both
// languages, the group and text commands, the close flow, saving, and the
// selection mode. Questions, boxes and the bell are answered by a scripted
// asker; items are selected and named through the editor's own handlers.
#include "host/TextBrowser.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/config.h>
#include <sys/stat.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/TextDatabase.h"
#include "host/ToolPrograms.h"
#include "host/XTreeCtrl.h"
#include "tests/support/Recorders.h"
#include "tests/support/TextRoot.h"

namespace {

void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

class ScriptedAsker : public TextBrowserAsker {
 public:
  int AskUser(wxWindow*, const std::string& message, const std::string& caption, bool withCancel) override {
    questions.push_back(caption + ": " + message);
    lastWithCancel = withCancel;
    if (answers.empty()) return wxNO;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowMessage(wxWindow*, const std::string& message, const std::string& caption) override {
    boxes.push_back(caption + ": " + message);
  }
  void Bell() override { ++bells; }
  std::deque<int> answers;
  std::vector<std::string> questions, boxes;
  bool lastWithCancel = false;
  int bells = 0;
};

class TextBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetTextBrowserAsker(&asker_);
    previousAssert_ = wxSetAssertHandler(&FailOnToolkitAssert);
    frame_ = new wxFrame(nullptr, wxID_ANY, "host");
    frame_->Show();
  }
  void TearDown() override {
    if (editor_) editor_->Destroy();
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
    SetTextBrowserAsker(previous_);
    wxSetAssertHandler(previousAssert_);
  }
  TextBrowser* Open(wxArrayString* ids = nullptr, bool several = false) {
    std::unique_ptr<TextDatabase> db(new TextDatabase("/languages", nullptr));
    db->AllowGroupEditing(true);
    editor_ = new TextBrowser(frame_, root_.At("").c_str(), "../", std::move(db), ids, several, 0);
    editor_->Show();
    return editor_;
  }
  // The first item of that label below parent, depth first.
  wxTreeItemId Find(const wxTreeItemId& parent, const wxString& label) {
    wxTreeItemIdValue cookie;
    XTreeCtrl* tree = editor_->GetTree();
    for (wxTreeItemId i = tree->GetFirstChild(parent, cookie); i.IsOk(); i = tree->GetNextChild(parent, cookie)) {
      if (tree->GetItemText(i) == label) return i;
      const wxTreeItemId below = Find(i, label);
      if (below.IsOk()) return below;
    }
    return wxTreeItemId();
  }
  // Selects the text or group item of that label, as a click would.
  void Select(const char* label) {
    const wxTreeItemId item = Find(editor_->GetTree()->GetRootItem(), label);
    ASSERT_TRUE(item.IsOk()) << label;
    editor_->GetTree()->SelectItem(item);
  }
  std::string Selected() { return std::string(editor_->GetTree()->GetItemText(editor_->GetTree()->GetSelection()).utf8_str()); }
  // Types a character into the current field as a key would.
  bool Key(int code, wxChar unicode) {
    wxTextCtrl* field = editor_->GetEditField();
    if (!editor_->FilterKey(field, code, unicode)) return false;
    field->WriteText(wxString(unicode));
    return true;
  }
  std::vector<std::string> Children(const wxTreeItemId& parent) {
    std::vector<std::string> out;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = editor_->GetTree()->GetFirstChild(parent, cookie); i.IsOk();
         i = editor_->GetTree()->GetNextChild(parent, cookie))
      out.push_back(std::string(editor_->GetTree()->GetItemText(i).utf8_str()));
    return out;
  }
  // Closes as the close box would; true when the editor went.
  bool CloseBox() {
    if (!editor_->TryClose()) return false;
    editor_ = nullptr;
    wxTheApp->ProcessPendingEvents();
    return true;
  }

  TextRootScope root_;
  ScriptedAsker asker_;
  TextBrowserAsker* previous_ = nullptr;
  wxAssertHandler_t previousAssert_ = nullptr;
  wxFrame* frame_ = nullptr;
  TextBrowser* editor_ = nullptr;
};

TEST_F(TextBrowserTest, BuildsTheTreeTabsAndMenusOfTheFixture) {
  Open();
  EXPECT_EQ(editor_->GetTitle(), "Multilanguage Text Editor");
  const wxTreeItemId root = editor_->GetTree()->GetRootItem();
  EXPECT_EQ(editor_->GetTree()->GetItemText(root), "Texts");
  // Groups sorted by name, texts in list order.
  EXPECT_EQ(Children(root), (std::vector<std::string>{"Generic", "Help", "Menu"}));
  EXPECT_EQ(Children(editor_->FindItemByLabel("Menu")), (std::vector<std::string>{"MENU_START", "MENU_QUIT"}));
  ASSERT_EQ(editor_->GetEditBook()->GetPageCount(), 2u);
  EXPECT_EQ(editor_->GetEditBook()->GetPageText(1), "Russkij");
  EXPECT_EQ(editor_->GetMoveMenu()->GetMenuItemCount(), 3u);
  EXPECT_NE(editor_->GetGroupMenu()->FindItem(TextBrowser::ID_PROPERTY_GROUP), nullptr);
  // Escape closes nothing: the dialog has no escape id.
  EXPECT_EQ(editor_->GetEscapeId(), wxID_NONE);
  EXPECT_FALSE(editor_->GetEditBook()->IsEnabled());
  // Code pages: OSLang 9 gives 1252, OSLang 1 gives 1251.
  EXPECT_EQ(TextBrowser::CodePageOf(0), 1252);
  EXPECT_EQ(TextBrowser::CodePageOf(1), 1251);
}

TEST_F(TextBrowserTest, ShowsEachTextInTheFieldOfItsGroup) {
  Open();
  Select("MENU_START");
  EXPECT_TRUE(editor_->GetEditBook()->IsEnabled());
  EXPECT_EQ(editor_->GetEditField(), editor_->GetSingleLineField());
  EXPECT_EQ(editor_->GetEditField()->GetValue(), "Start");
  EXPECT_EQ(editor_->GetReferenceField()->GetValue(), "Start");
  Select("HELP_INTRO");
  EXPECT_EQ(editor_->GetEditField(), editor_->GetMultiLineField());
  EXPECT_EQ(editor_->GetEditField()->GetValue(), "Line one\nLine two");
  editor_->GetEditBook()->SetSelection(1);
  EXPECT_EQ(editor_->GetEditField()->GetValue(), "Stroka 1\nStroka 2");
  editor_->GetEditBook()->SetSelection(0);
  // Trailing line feeds are not shown, and showing changes nothing.
  Select("GEN_TWO_LF");
  EXPECT_EQ(editor_->GetEditField()->GetValue(), "Ends");
  EXPECT_EQ(editor_->GetDatabase()->FindText("GEN_TWO_LF")->texts[0], "Ends\n\n");
  EXPECT_FALSE(editor_->IsModified());
  // A group: the fields are off, the reference keeps the last text.
  Select("Help");
  EXPECT_FALSE(editor_->GetEditBook()->IsEnabled());
  EXPECT_EQ(editor_->GetReferenceField()->GetValue(), "Ends\n\n");
}

TEST_F(TextBrowserTest, KeysKeepToTheLineLimitAndTheLanguagesCodePage) {
  Open();
  Select("HELP_INTRO");  // "Help": at most 10 characters a line
  wxTextCtrl* field = editor_->GetEditField();
  field->SetInsertionPoint(8);  // end of "Line one"
  EXPECT_TRUE(Key('!', '!'));
  EXPECT_TRUE(Key('!', '!'));
  EXPECT_EQ(asker_.bells, 0);
  EXPECT_FALSE(Key('x', 'x'));  // the eleventh character of the line
  EXPECT_EQ(asker_.bells, 1);
  EXPECT_TRUE(editor_->IsModified());
  field->SetInsertionPointEnd();
  EXPECT_TRUE(Key(WXK_RETURN, '\n'));
  for (char c : std::string("yes")) EXPECT_TRUE(Key(c, c));  // a new line may start
  EXPECT_EQ(editor_->GetDatabase()->FindText("HELP_INTRO")->texts[0], "Line one!!\nLine two\nyes");
  // Maximum 0: nothing refused.
  Select("Title");
  editor_->GetEditField()->SetInsertionPointEnd();
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(Key('z', 'z'));
  // A Cyrillic letter: refused in the first language (1252), taken in the
  // second (1251) and stored as that code page's byte.
  EXPECT_FALSE(Key(WXK_NONE, 0x0416));
  editor_->GetEditBook()->SetSelection(1);
  editor_->GetEditField()->SetInsertionPointEnd();
  EXPECT_TRUE(Key(WXK_NONE, 0x0416));
  EXPECT_EQ(editor_->GetDatabase()->FindText("Title")->texts[1], "Dorvelkin\xC6");
}

// Each language's texts are read in its code page, in the fields and in the
// search in texts, language by language.
TEST_F(TextBrowserTest, TextsAreReadInTheirLanguagesCodePage) {
  Open();
  TextDatabase* db = editor_->GetDatabase();
  db->FindText("Title")->texts[0] = "Caf\xE9";           // 1252: e acute
  db->FindText("Title")->texts[1] = "\xC6\xE8\xE2";      // 1251: Zhe, i, ve
  db->FindText("GEN_TWO_LF")->texts[0] = "a\x81";        // 0x81: no character in 1252
  Select("Title");
  EXPECT_EQ(editor_->GetEditField()->GetValue(), wxString(L"Caf\u00E9"));
  editor_->GetEditBook()->SetSelection(1);
  EXPECT_EQ(editor_->GetEditField()->GetValue(), wxString(L"\u0416\u0438\u0432"));
  editor_->GetReferenceBook()->SetSelection(1);
  EXPECT_EQ(editor_->GetReferenceField()->GetValue(), wxString(L"\u0416\u0438\u0432"));
  editor_->GetReferenceBook()->SetSelection(0);
  EXPECT_EQ(editor_->GetReferenceField()->GetValue(), wxString(L"Caf\u00E9"));
  // Searching in texts: in the edited language, ASCII letters without case.
  const wxTreeItemId title = editor_->GetTree()->GetSelection();
  EXPECT_TRUE(TextBrowser::MatchText("\xD0\x96\xD0\xB8", title, editor_));  // UTF-8 "Zhi"
  EXPECT_FALSE(TextBrowser::MatchText("caf", title, editor_));
  editor_->GetEditBook()->SetSelection(0);
  EXPECT_TRUE(TextBrowser::MatchText("CAF\xC3\xA9", title, editor_));  // UTF-8 "CAF" and e acute
  EXPECT_FALSE(TextBrowser::MatchText("\xD0\x96\xD0\xB8", title, editor_));
  // A byte without a character: the text is read as Latin-1, unchanged.
  Select("GEN_TWO_LF");
  EXPECT_EQ(editor_->GetEditField()->GetValue(), wxString(L"a\u0081"));
  EXPECT_EQ(db->FindText("GEN_TWO_LF")->texts[0], "a\x81");
  EXPECT_FALSE(editor_->IsModified());
}

TEST_F(TextBrowserTest, LeavingATextOutOfRangeIsRefusedWithABox) {
  Open();
  XTextsGroup* menu = editor_->GetDatabase()->GetGroup(0);
  menu->SetMin(3);
  menu->SetMax(0);
  Select("MENU_QUIT");
  editor_->GetEditField()->SetValue("ab");
  Select("MENU_START");
  ASSERT_EQ(asker_.boxes.size(), 1u);
  EXPECT_EQ(asker_.boxes[0],
            "Text out of range: Input text is out of characters range for group 'Menu':\n\rMin. 3 characters\n\rMax. "
            "0 characters");
  EXPECT_EQ(Selected(), "MENU_QUIT");
}

// Collapsing the group that holds the selected text would move the
// selection without a change event (the toolkit selects the group on its
// next idle): a text out of range keeps the group open and the text selected.
TEST_F(TextBrowserTest, CollapsingTheGroupOfATextOutOfRangeIsRefusedWithABox) {
  Open();
  XTextsGroup* menu = editor_->GetDatabase()->GetGroup(0);
  menu->SetMin(3);
  menu->SetMax(0);
  XTreeCtrl* tree = editor_->GetTree();
  const wxTreeItemId group = Find(tree->GetRootItem(), "Menu");
  Select("MENU_QUIT");
  editor_->GetEditField()->SetValue("ab");
  tree->Collapse(group);
  wxTheApp->ProcessIdle();
  ASSERT_EQ(asker_.boxes.size(), 1u);
  EXPECT_EQ(asker_.boxes[0].substr(0, 19), "Text out of range: ");
  EXPECT_TRUE(tree->IsExpanded(group));
  EXPECT_EQ(Selected(), "MENU_QUIT");
  EXPECT_TRUE(editor_->GetEditField()->IsEnabled());
  // The collapse tool and the root too.
  editor_->CollapseAll();
  tree->Collapse(tree->GetRootItem());
  wxTheApp->ProcessIdle();
  EXPECT_EQ(asker_.boxes.size(), 3u);
  EXPECT_TRUE(tree->IsExpanded(group));
  EXPECT_EQ(Selected(), "MENU_QUIT");
  // Another group collapses freely; once the text fits, its own does too.
  const wxTreeItemId help = Find(tree->GetRootItem(), "Help");
  Select("MENU_QUIT");
  tree->Collapse(help);
  EXPECT_FALSE(tree->IsExpanded(help));
  editor_->GetEditField()->SetValue("abc");
  tree->Collapse(group);
  wxTheApp->ProcessIdle();
  EXPECT_FALSE(tree->IsExpanded(group));
  EXPECT_EQ(Selected(), "Menu");
  EXPECT_EQ(asker_.boxes.size(), 3u);
}

TEST_F(TextBrowserTest, NamingNewTextsAndGroups) {
  Open();
  Select("Generic");
  editor_->NewText();
  EXPECT_TRUE(editor_->IsNewEntry());
  editor_->GetTree()->EndEditLabel(editor_->GetTree()->GetSelection(), true);
  editor_->FinishNaming(editor_->GetTree()->GetSelection(), "hello world!", false);
  EXPECT_FALSE(editor_->IsNewEntry());
  EXPECT_EQ(Selected(), "HELLO_WORLD_");
  Select("Generic");
  editor_->NewText();
  editor_->GetTree()->EndEditLabel(editor_->GetTree()->GetSelection(), true);
  editor_->FinishNaming(editor_->GetTree()->GetSelection(), "hello world!", false);
  EXPECT_EQ(Selected(), "HELLO_WORLD__00");
  CategTexts* made = editor_->GetDatabase()->FindText("HELLO_WORLD__00");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->group, 2);
  EXPECT_TRUE(editor_->IsModified());

  // A new group named with nothing is taken back.
  const s32 groups = editor_->GetDatabase()->GetGroupCount();
  editor_->NewGroup();
  const wxTreeItemId fresh = editor_->GetTree()->GetSelection();
  EXPECT_EQ(editor_->GetTree()->GetItemText(fresh), "GROUP");
  editor_->GetTree()->EndEditLabel(fresh, true);
  editor_->FinishNaming(fresh, "", true);
  EXPECT_EQ(editor_->GetDatabase()->GetGroupCount(), groups);
  EXPECT_FALSE(editor_->FindItemByLabel("GROUP").IsOk());
  // Named: a group of several lines without limits, in the move menu.
  editor_->NewGroup();
  const wxTreeItemId named = editor_->GetTree()->GetSelection();
  editor_->GetTree()->EndEditLabel(named, true);
  editor_->FinishNaming(named, "Extra", false);
  ASSERT_EQ(editor_->GetDatabase()->GetGroupCount(), groups + 1);
  EXPECT_NE(editor_->GetDatabase()->GetGroup(groups)->IsMultiLine(), 0);
  EXPECT_EQ(editor_->GetMoveMenu()->GetMenuItemCount(), static_cast<size_t>(groups + 1));
  // Renaming a text replaces its id (unique, upper case).
  Select("MENU_QUIT");
  editor_->FinishNaming(editor_->GetTree()->GetSelection(), "menu start", false);
  EXPECT_EQ(Selected(), "MENU_START_00");
}

// Renaming opens the label's field with the caret at its end after a Space
// and a Backspace typed there: the text as it was, the field edited, and a
// label of the full 31 characters kept whole.
TEST_F(TextBrowserTest, RenameTypesSpaceAndBackspaceIntoTheLabelsField) {
  Open();
  const std::string full(31, 'K');
  for (const std::string& label : {std::string("MENU_QUIT"), full}) {
    SCOPED_TRACE(label);
    Select("MENU_QUIT");
    editor_->GetTree()->SetItemText(editor_->GetTree()->GetSelection(), wxString::FromUTF8(label.c_str()));
    editor_->Rename();
    wxTextCtrl* edit = editor_->GetTree()->GetEditControl();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(std::string(edit->GetValue().utf8_str()), label);
    EXPECT_TRUE(edit->IsModified());
    EXPECT_EQ(edit->GetInsertionPoint(), static_cast<long>(label.size()));
    // The limit holds after them: one more character is refused.
    edit->EmulateKeyPress([] {
      wxKeyEvent k(wxEVT_CHAR);
      k.m_keyCode = 'A';
      k.m_uniChar = 'A';
      return k;
    }());
    EXPECT_EQ(edit->GetValue().length(), std::min<size_t>(label.size() + 1, 31));
    editor_->GetTree()->EndEditLabel(editor_->GetTree()->GetSelection(), true);
    wxTheApp->ProcessPendingEvents();
    editor_->GetTree()->SetItemText(editor_->GetTree()->GetSelection(), "MENU_QUIT");
  }
}

// Each filter keystroke rebuilds the tree to the matches: groups without
// matches go, and come back in their sorted places when they match again.
TEST_F(TextBrowserTest, FilterKeystrokesBuildTheTreeOfTheMatches) {
  Open();
  XTreeCtrl* tree = editor_->GetTree();
  tree->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, true);
  tree->OnFilterToggle();
  // The tree as "group: text text | group: ...".
  auto shown = [&] {
    std::string out;
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    for (wxTreeItemId g = tree->GetFirstChild(root, cookie); g.IsOk(); g = tree->GetNextChild(root, cookie)) {
      out += (out.empty() ? "" : " | ") + std::string(tree->GetItemText(g).utf8_str()) + ":";
      for (const std::string& t : Children(g)) out += " " + t;
    }
    return out;
  };
  struct Case {
    const char* filter;
    const char* tree;
    const char* selected;
  };
  const Case cases[] = {
      {"menu", "Menu: MENU_START MENU_QUIT", "MENU_START"},
      {"o", "Generic: GEN_TWO_LF ONLY_ENGLISH | Help: HELP_INTRO HELP_MORE", "GEN_TWO_LF"},
      {"help", "Help: HELP_INTRO HELP_MORE", "HELP_INTRO"},
      {"t", "Generic: Title GEN_TWO_LF | Help: HELP_INTRO | Menu: MENU_START MENU_QUIT", "Title"},
      {"zz", "", "Texts"},
      {"_", "Generic: GEN_TWO_LF ONLY_ENGLISH | Help: HELP_INTRO HELP_MORE | Menu: MENU_START MENU_QUIT",
       "GEN_TWO_LF"},
      // An empty search ends on the first group (its texts matched first).
      {"", "Generic: Title GEN_TWO_LF ONLY_ENGLISH | Help: HELP_INTRO HELP_MORE | Menu: MENU_START MENU_QUIT",
       "Generic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    tree->GetSearchBox()->SetValue(c.filter);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(shown(), c.tree);
    EXPECT_EQ(Selected(), c.selected);
  }
  // The items carry their records and groups.
  tree->GetSearchBox()->SetValue("quit");
  EXPECT_EQ(Selected(), "MENU_QUIT");
  EXPECT_EQ(editor_->GetEditField(), editor_->GetSingleLineField());
  EXPECT_EQ(editor_->GetEditField()->GetValue(), "Quit");
  // A group renamed: the next keystroke shows its new name.
  Select("Menu");
  editor_->FinishNaming(tree->GetSelection(), "Main", false);
  tree->GetSearchBox()->SetValue("menu_");
  EXPECT_EQ(shown(), "Main: MENU_START MENU_QUIT");
  // A group added: there too.
  editor_->GetDatabase()->AddGroup(XTextsGroup("Extra", 1, 0, 0));
  editor_->GetDatabase()->FindText("Title")->group = 3;
  tree->GetSearchBox()->SetValue("t");
  EXPECT_EQ(shown(), "Extra: Title | Generic: GEN_TWO_LF | Help: HELP_INTRO | Main: MENU_START MENU_QUIT");
}

TEST_F(TextBrowserTest, DeletingTheMiddleGroupDeletesAllItsTextsEvenFilteredOnes) {
  Open();
  // A filter hides HELP_MORE from the tree; deleting "Help" still takes it.
  editor_->GetTree()->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, true);
  editor_->GetTree()->OnFilterToggle();
  editor_->GetTree()->GetSearchBox()->SetValue("INTRO");
  Select("Help");
  asker_.answers = {wxYES};
  editor_->DeleteGroup();
  ASSERT_EQ(asker_.questions.size(), 1u);
  EXPECT_EQ(asker_.questions[0],
            "Childs detected: Help group contains 2 texts.\nDo you want to delete the group with all related texts?");
  TextDatabase* db = editor_->GetDatabase();
  EXPECT_EQ(db->GetGroupCount(), 2);
  EXPECT_EQ(db->FindText("HELP_INTRO"), nullptr);
  EXPECT_EQ(db->FindText("HELP_MORE"), nullptr);
  EXPECT_EQ(db->FindText("Title")->group, 1);
  EXPECT_EQ(db->FindText("MENU_START")->group, 0);
  // Deleting a text asks first.
  Select("MENU_QUIT");
  asker_.answers = {wxNO};
  editor_->DeleteText();
  EXPECT_NE(db->FindText("MENU_QUIT"), nullptr);
  asker_.answers = {wxYES};
  editor_->DeleteText();
  EXPECT_EQ(db->FindText("MENU_QUIT"), nullptr);
  EXPECT_EQ(Selected(), "Menu");
}

TEST_F(TextBrowserTest, TextsOfAMissingGroupHangUnderAQuestionMarkAndMove) {
  Open();
  LogRecorder log;
  editor_->GetDatabase()->AddText("STRAY", 200);
  editor_->GetTree()->Refill(nullptr);
  EXPECT_TRUE(log.Contains("STRAY", 'W'));
  const wxTreeItemId stray = editor_->FindItemByLabel("?");
  ASSERT_TRUE(stray.IsOk());
  EXPECT_EQ(Children(stray), std::vector<std::string>{"STRAY"});
  Select("STRAY");
  editor_->MoveToGroup(0);
  EXPECT_EQ(editor_->GetDatabase()->FindText("STRAY")->group, 0);
  EXPECT_FALSE(editor_->FindItemByLabel("?").IsOk());
  EXPECT_TRUE(editor_->IsModified());
}

TEST_F(TextBrowserTest, EmptyTextsAndReload) {
  Open();
  editor_->GetEditBook()->SetSelection(1);
  editor_->GetToolBar()->ToggleTool(TextBrowser::ID_EMPTY_TEXTS, true);
  editor_->ShowEmptyTexts(true);
  const wxTreeItemId root = editor_->GetTree()->GetRootItem();
  EXPECT_EQ(editor_->GetTree()->GetItemText(root), "Empty Texts");
  EXPECT_EQ(Children(editor_->FindItemByLabel("Generic")), std::vector<std::string>{"ONLY_ENGLISH"});
  EXPECT_EQ(Children(root).size(), 3u);  // groups stay without a filter
  editor_->GetDatabase()->FindText("Title")->texts[0] = "changed";
  editor_->Reload();
  EXPECT_EQ(editor_->GetTree()->GetItemText(editor_->GetTree()->GetRootItem()), "Texts");
  EXPECT_TRUE(editor_->GetToolBar()->GetToolState(TextBrowser::ID_EMPTY_TEXTS));
  EXPECT_EQ(editor_->GetDatabase()->FindText("Title")->texts[0], "Dorvelkin");
}

TEST_F(TextBrowserTest, ClosingAsksOnlyWhenModified) {
  Open();
  EXPECT_TRUE(CloseBox());
  EXPECT_TRUE(asker_.questions.empty());

  Open();
  Select("Title");
  editor_->GetEditField()->SetValue("Edited");
  EXPECT_TRUE(editor_->IsModified());
  asker_.answers = {wxCANCEL};
  EXPECT_FALSE(CloseBox());
  EXPECT_TRUE(asker_.lastWithCancel);
  EXPECT_EQ(editor_->GetDatabase()->FindText("Title")->texts[0], "Edited");
  asker_.answers = {wxNO};
  TextDatabase* db = editor_->GetDatabase();
  EXPECT_EQ(db->FindText("Title")->texts[0], "Edited");
  EXPECT_TRUE(CloseBox());
  EXPECT_EQ(asker_.questions.back(), "Text have been modified: Text have been modified.\nDo you want to save?");

  // Yes saves; a save that fails keeps the editor open with its mark.
  Open();
  Select("Title");
  editor_->GetEditField()->SetValue("Saved");
  TempDir::Remove(root_.At("languages/Russian.bin"));
  root_.Dir().MakeDir("languages/Russian.bin");
  asker_.answers = {wxYES};
  EXPECT_FALSE(CloseBox());
  ASSERT_FALSE(asker_.boxes.empty());
  EXPECT_NE(asker_.boxes.back().find("Russian.bin"), std::string::npos) << asker_.boxes.back();
  EXPECT_TRUE(editor_->IsModified());
  TempDir::Remove(root_.At("languages/Russian.bin"));
  asker_.answers = {wxYES};
  EXPECT_TRUE(CloseBox());
  TextDatabase again("/languages");
  EXPECT_EQ(again.FindText("Title")->texts[0], "Saved");
}

TEST_F(TextBrowserTest, SelectionModeAssemblesAListOfIds) {
  wxArrayString ids;
  ids.Add("MENU_START");
  Open(&ids, false);
  ASSERT_NE(editor_->GetList(), nullptr);
  EXPECT_EQ(Selected(), "MENU_START");  // the start entry is shown
  Select("HELP_INTRO");
  editor_->MoveRight();
  editor_->MoveRight();
  ASSERT_EQ(editor_->GetList()->GetCount(), 1u);
  EXPECT_EQ(editor_->GetList()->GetString(0), "HELP_INTRO");
  editor_->Accept();
  editor_ = nullptr;
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], "HELP_INTRO");

  wxArrayString several;
  Open(&several, true);
  for (const char* label : {"MENU_START", "MENU_QUIT", "Title"}) {
    Select(label);
    editor_->MoveRight();
  }
  wxListBox* list = editor_->GetList();
  list->SetSelection(0);
  editor_->MoveUp();  // the first stays first
  list->SetSelection(2);
  editor_->MoveDown();  // the last stays last
  list->SetSelection(1);
  editor_->MoveUp();
  EXPECT_EQ(list->GetString(0), "MENU_QUIT");
  EXPECT_EQ(list->GetSelection(), 0);
  list->SetSelection(0);
  editor_->MoveDown();
  EXPECT_EQ(list->GetString(1), "MENU_QUIT");
  list->SetSelection(2);
  editor_->MoveLeft();
  editor_->Accept();
  editor_ = nullptr;
  EXPECT_EQ(several.size(), 2u);
  EXPECT_EQ(several[0], "MENU_START");
  EXPECT_EQ(several[1], "MENU_QUIT");

  wxArrayString emptied;
  emptied.Add("MENU_START");
  Open(&emptied, true);
  editor_->GetList()->SetSelection(0);
  editor_->MoveLeft();
  editor_->Accept();
  editor_ = nullptr;
  EXPECT_TRUE(emptied.empty());
}

}  // namespace

namespace {

// The outside programs: stand-ins named in the tools' settings.
// The "Report a Bug" tool: none without a bug tracker's address; with one,
// the last tool of the bar, whose command opens the tracker's advanced bug
// report page of the project in the set browser (a browser that cannot be
// started is told in a box).
TEST_F(TextBrowserTest, ReportABugOpensTheTrackersPageInTheBrowser) {
  SetToolConfigFile(root_.At("tools.ini"));
  auto reportTool = [this]() -> wxToolBarToolBase* {
    wxToolBar* bar = editor_->GetToolBar();
    for (size_t i = 0; i < bar->GetToolsCount(); ++i)
      if (bar->GetToolByPos(static_cast<int>(i))->GetShortHelp() == "Report a Bug")
        return const_cast<wxToolBarToolBase*>(bar->GetToolByPos(static_cast<int>(i)));
    return nullptr;
  };
  Open();
  EXPECT_EQ(reportTool(), nullptr);
  EXPECT_EQ(TextBrowser::ReportBugPage(), "");
  editor_->Destroy();
  editor_ = nullptr;
  wxTheApp->ProcessPendingEvents();

  root_.Dir().WriteText("browser", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.page\"\n");
  ::chmod(root_.At("browser").c_str(), 0755);
  GetToolConfig()->Write(GetToolProgramKey(TOOL_BROWSER), wxString::FromUTF8(root_.At("browser").c_str()));
  GetToolConfig()->Write(GetToolProgramKey(TOOL_BUG_TRACKER), "http://bugs.example/");
  const std::string page = "http://bugs.example/mantis/set_project.php?ref=bug_report_advanced_page.php&project_id=15";
  EXPECT_EQ(TextBrowser::ReportBugPage(), page);
  Open();
  wxToolBarToolBase* tool = reportTool();
  ASSERT_NE(tool, nullptr);
  wxToolBar* bar = editor_->GetToolBar();
  EXPECT_EQ(bar->GetToolByPos(static_cast<int>(bar->GetToolsCount()) - 1), tool);
  EXPECT_TRUE(tool->GetNormalBitmap().IsOk());
  wxCommandEvent press(wxEVT_TOOL, tool->GetId());
  press.SetEventObject(bar);
  bar->ProcessWindowEvent(press);
  std::string opened;
  for (int waited = 0; waited < 5000 && opened.empty(); waited += 20) {
    wxMilliSleep(20);
    opened = root_.Dir().ReadText("browser.page");
  }
  EXPECT_EQ(opened, page);
  EXPECT_TRUE(asker_.boxes.empty());

  GetToolConfig()->Write(GetToolProgramKey(TOOL_BROWSER), wxString::FromUTF8(root_.At("no-browser").c_str()));
  bar->ProcessWindowEvent(press);
  ASSERT_EQ(asker_.boxes.size(), 1u);
  EXPECT_NE(asker_.boxes[0].find("no-browser"), std::string::npos);
  SetToolConfigFile("");
}

TEST_F(TextBrowserTest, VersionControlAndCharMapRunTheSetProgramsAndReportFailures) {
  SetToolConfigFile(root_.At("tools.ini"));
  root_.Dir().WriteText("vc", "#!/bin/sh\necho \"$1 [$2]\"\n[ \"$1\" = update ] && { echo conflict >&2; exit 3; }\nexit 0\n");
  ::chmod(root_.At("vc").c_str(), 0755);
  GetToolConfig()->Write(GetToolProgramKey(TOOL_VERSION_CONTROL), wxString::FromUTF8(root_.At("vc").c_str()));
  GetToolConfig()->Write(GetToolProgramKey(TOOL_CHARMAP), wxString::FromUTF8(root_.At("no-charmap").c_str()));
  Open();
  LogRecorder log;
  EXPECT_EQ(editor_->VersionControlPath(), root_.At("languages"));
  EXPECT_EQ(editor_->RunVersionControl("commit", editor_->VersionControlPath()), 0);
  EXPECT_TRUE(log.Contains("commit [" + editor_->VersionControlPath() + "]", 'I'));
  EXPECT_TRUE(asker_.boxes.empty());
  EXPECT_EQ(editor_->RunVersionControl("update", editor_->VersionControlPath()), 3);
  EXPECT_TRUE(log.Contains("conflict", 'E'));
  EXPECT_TRUE(log.Contains("exit code 3", 'E'));
  ASSERT_EQ(asker_.boxes.size(), 1u);
  EXPECT_NE(asker_.boxes[0].find("conflict"), std::string::npos);
  editor_->CharMap();
  ASSERT_EQ(asker_.boxes.size(), 2u);
  EXPECT_NE(asker_.boxes[1].find("no-charmap"), std::string::npos);
  SetToolConfigFile("");
}

}  // namespace
