// The developer tools' building blocks on a display: the embedded tool
// images and their bitmap handler, the tree control's search, filter and
// command tools, and the group properties dialog.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <memory>
#include <string>
#include <vector>

#include "host/TextBrowser.h"
#include "host/TextDatabase.h"
#include "host/TextGroupProperty.h"
#include "host/ToolImages.h"
#include "host/XTreeCtrl.h"
#include "tests/support/Recorders.h"
#include "tests/support/TextRoot.h"

namespace {

// A failed check of the toolkit fails the test (its default opens a dialog).
void FailOnToolkitAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
  ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

class ToolkitAsserts {
 public:
  ToolkitAsserts() : previous_(wxSetAssertHandler(&FailOnToolkitAssert)) {}
  ~ToolkitAsserts() { wxSetAssertHandler(previous_); }

 private:
  wxAssertHandler_t previous_;
};

TEST(ToolImages, EveryPngLoadsByNameAndThePlainBitmapDoesNot) {
  AddPNGResourceHandler();
  ASSERT_NE(wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE), nullptr);
  EXPECT_EQ(wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE)->GetName(), "Windows png resource");
  unsigned pngs = 0;
  for (unsigned i = 0; i < kToolImageCount; ++i) {
    SCOPED_TRACE(kToolImages[i].name);
    wxBitmap bitmap = LoadToolBitmap(kToolImages[i].name);
    if (kToolImages[i].kind == TOOL_IMAGE_PNG) {
      ++pngs;
      EXPECT_TRUE(bitmap.IsOk());
      EXPECT_EQ(bitmap.GetWidth(), 16);
    } else {
      EXPECT_FALSE(bitmap.IsOk());
    }
  }
  EXPECT_EQ(pngs, 49u);
  // Names without case, through the handler as the toolkit would call it.
  wxBitmap expand;
  EXPECT_TRUE(wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE)
                  ->LoadFile(&expand, "treeExpand", wxBITMAP_TYPE_PNG_RESOURCE, -1, -1));
  EXPECT_TRUE(expand.IsOk());
  wxBitmap log(3, 3);
  EXPECT_FALSE(wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE)
                   ->LoadFile(&log, "TB_LOG", wxBITMAP_TYPE_PNG_RESOURCE, -1, -1));
  EXPECT_EQ(log.GetWidth(), 3);  // unchanged
  EXPECT_FALSE(LoadToolBitmap("NO_SUCH_IMAGE").IsOk());
  RemovePNGResourceHandler();
  EXPECT_EQ(wxBitmap::FindHandler(wxBITMAP_TYPE_PNG_RESOURCE), nullptr);
  // Without the handler the images still decode for the windows.
  EXPECT_TRUE(LoadToolBitmap("TREEEXPAND").IsOk());
}

// A tree of groups A (a1, a2), B (b1 with child deep), C (c1) in a frame.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "tree");
    tree_ = new XTreeCtrl(frame_, "/", wxTR_HAS_BUTTONS | wxTR_EDIT_LABELS, 11001);
    tree_->RealizeToolbars();
    Build(nullptr);
    frame_->Show();
  }
  void TearDown() override { frame_->Destroy(); }

  wxTreeItemId Build(const char* filter) {
    tree_->DeleteAllItems();
    root_ = tree_->AddRoot("Texts");
    tree_->SetSearchRoot(root_);
    wxTreeItemId first;
    const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
        {"A", {"a1", "a2"}}, {"B", {"b1"}}, {"C", {"c1"}}};
    for (const auto& g : groups) {
      const wxTreeItemId group = tree_->AppendItem(root_, g.first);
      for (const char* t : g.second) {
        if (filter && !wxString(t).Contains(filter)) continue;
        const wxTreeItemId item = tree_->AppendItem(group, t);
        if (!first.IsOk()) first = item;
        if (std::string(t) == "b1") tree_->AppendItem(item, "deep a");
      }
    }
    tree_->ExpandAll();
    return first;
  }
  std::string Found() { return tree_->GetFound().IsOk() ? std::string(tree_->GetItemText(tree_->GetFound()).utf8_str()) : ""; }
  void Type(const char* text) { tree_->GetSearchBox()->SetValue(text); }

  ToolkitAsserts asserts_;
  wxFrame* frame_ = nullptr;
  XTreeCtrl* tree_ = nullptr;
  wxTreeItemId root_;
};

TEST_F(TreeTest, TypingSelectsTheFirstMatchChildrenFirstAndFindNextGoesOn) {
  struct Case {
    const char* text;
    const char* found;
  };
  // Children before their parent; case does not matter; the root never
  // matches; an empty text selects nothing.
  const Case cases[] = {{"A", "a1"}, {"DEEP", "deep a"}, {"b", "b1"}, {"c", "c1"}, {"Texts", ""}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Type(c.text);
    EXPECT_EQ(Found(), c.found);
    if (*c.found) {
      EXPECT_EQ(tree_->GetItemText(tree_->GetSelection()), c.found);
    }
  }
  Type("a");
  EXPECT_EQ(Found(), "a1");
  tree_->OnFindNext();
  EXPECT_EQ(Found(), "a2");
  // Past a2 (no later sibling) the search goes on after its parent.
  tree_->OnFindNext();
  EXPECT_EQ(Found(), "deep a");
  // Backwards, children first too: the last child of the group before.
  tree_->OnFindPrev();
  EXPECT_EQ(Found(), "a2");
  // The last one found stays when nothing follows.
  Type("c1");
  tree_->OnFindNext();
  EXPECT_EQ(Found(), "c1");
  // The selected item is drawn red, the one before black again.
  EXPECT_EQ(tree_->GetItemTextColour(tree_->GetSelection()), wxColour(200, 0, 0));
}

TEST_F(TreeTest, FilteringAsksTheOwnerToRebuildAndLogsWithoutACallback) {
  LogRecorder log;
  tree_->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, true);
  tree_->OnFilterToggle();
  Type("x");
  Type("xy");
  int complaints = 0;
  for (const LogRecord& r : log.records()) complaints += r.text == "XTreeCtrl::OnFilter: callback not set!";
  EXPECT_EQ(complaints, 3);  // the toggle and each keystroke

  std::vector<std::string> filters;
  tree_->SetFillCallback([&](XTreeCtrl*, const char* filter) {
    filters.push_back(filter ? filter : "(all)");
    return Build(filter);
  });
  Type("2");
  EXPECT_EQ(Found(), "a2");
  EXPECT_EQ(tree_->GetCount(), 1u + 3u + 1u);  // root, groups, a2
  tree_->GetSearchToolbar()->ToggleTool(XTreeCtrl::TOOL_FILTER, false);
  tree_->OnFilterToggle();
  EXPECT_EQ(filters, (std::vector<std::string>{"2", "(all)"}));
}

TEST_F(TreeTest, AutoScrollAndCommandTools) {
  struct Case {
    int y;
    int lines;
  };
  // A window at top 0, 200 high: its last row is 199.
  const Case cases[] = {{259, 3}, {209, 0}, {100, 0}, {-60, -3}, {-10, 0}};
  for (const Case& c : cases) EXPECT_EQ(XTreeCtrl::AutoScrollLines(c.y, 0, 200), c.lines) << c.y;

  EXPECT_EQ(tree_->GetCommandToolbar(), nullptr);
  int clicks = 0;
  tree_->AddTool(XTreeCtrl::KIND_NEW, [&](wxCommandEvent&) { ++clicks; });
  tree_->AddTool(12, [&](wxCommandEvent&) { clicks += 10; });
  tree_->AddTool(XTreeCtrl::KIND_REALIZE, nullptr);
  wxToolBar* bar = tree_->GetCommandToolbar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetToolsCount(), 2u);
  EXPECT_EQ(bar->GetToolByPos(0)->GetShortHelp(), "New");
  EXPECT_EQ(bar->GetToolByPos(1)->GetShortHelp(), "New");
  wxCommandEvent click(wxEVT_TOOL, bar->GetToolByPos(1)->GetId());
  click.SetEventObject(bar);
  bar->ProcessWindowEvent(click);
  EXPECT_EQ(clicks, 10);
}

// The group dialog on the text editor's fixture.
class GroupDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.reset(new TextDatabase("/languages"));
    frame_ = new wxFrame(nullptr, wxID_ANY, "groups");
    tree_ = new XTreeCtrl(frame_, "/", wxTR_HAS_BUTTONS, 11001);
    const wxTreeItemId root = tree_->AddRoot("Texts");
    tree_->SetSearchRoot(root);
    group_ = tree_->AppendItem(root, "Help", -1, -1, new TextItemRef(nullptr, 1));
    text_ = tree_->AppendItem(group_, "HELP_INTRO", -1, -1, new TextItemRef(db_->FindText("HELP_INTRO"), 1));
    dialog_ = new TextGroupProperty(frame_, TextBrowser::ID_GROUP_DIALOG, db_.get());
    dialog_->SetTree(tree_);
  }
  void TearDown() override { frame_->Destroy(); }

  TextRootScope root_;
  std::unique_ptr<TextDatabase> db_;
  wxFrame* frame_ = nullptr;
  XTreeCtrl* tree_ = nullptr;
  wxTreeItemId group_, text_;
  TextGroupProperty* dialog_ = nullptr;
};

TEST_F(GroupDialogTest, ATextShowsItsGroupAndLimitsMoveTogether) {
  EXPECT_EQ(dialog_->GetTitle(), "Properties of group");
  // Its icon is the library's property image.
  ASSERT_EQ(dialog_->GetIcons().GetIconCount(), 1u);
  const wxIcon icon = dialog_->GetIcons().GetIconByIndex(0);
  ASSERT_TRUE(icon.IsOk());
  const wxBitmap property = LoadToolBitmap("PROPERTY");
  ASSERT_TRUE(property.IsOk());
  EXPECT_EQ(icon.GetWidth(), property.GetWidth());
  EXPECT_EQ(icon.GetHeight(), property.GetHeight());
  tree_->SelectItem(text_);
  dialog_->ShowSelection();
  EXPECT_EQ(dialog_->GetTitle(), "Group: Help");
  EXPECT_EQ(dialog_->GetGroupIndex(), 1);
  XTextsGroup* help = db_->GetGroup(1);
  struct Case {
    u32 min, max;
    const char* property;
    u32 value;
    u32 newMin, newMax;
  };
  const Case cases[] = {
      {10, 20, "Max Characters", 5, 5, 5},
      {10, 20, "Min Characters", 30, 30, 30},
      {0, 0, "Min Characters", 50, 50, 0},   // no maximum: any minimum
      {10, 20, "Max Characters", 0, 0, 0},   // 0 is below 10 (unsigned)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    help->SetMin(c.min);
    help->SetMax(c.max);
    dialog_->ShowSelection();
    dialog_->SetValue(c.property, c.value);
    EXPECT_EQ(help->GetMin(), c.newMin);
    EXPECT_EQ(help->GetMax(), c.newMax);
    EXPECT_EQ(dialog_->GetGrid()->GetPropertyValue("Min Characters").GetULongLong(), c.newMin);
    EXPECT_EQ(dialog_->GetGrid()->GetPropertyValue("Max Characters").GetULongLong(), c.newMax);
  }
  dialog_->SetValue("Multiple Lines", 0);
  EXPECT_EQ(help->IsMultiLine(), 0);
  // The group deleted under the dialog: it edits nothing (no pointer kept).
  ASSERT_TRUE(db_->DeleteGroup(1));
  ASSERT_TRUE(db_->DeleteGroup(1));
  dialog_->SetValue("Min Characters", 3);
  EXPECT_EQ(db_->GetGroup(0)->GetMin(), 1u);
  // An item without data leaves the dialog as it was.
  const wxTreeItemId bare = tree_->AppendItem(tree_->GetRootItem(), "bare");
  tree_->SelectItem(bare);
  dialog_->ShowSelection();
  EXPECT_EQ(dialog_->GetTitle(), "Group: Help");
}

}  // namespace
