/*
 * Builds the tree's panel and its toolbars, and runs search, filtering, selection colouring and
 * edge auto-scroll over the items below the search root. The constructor places the tree and a
 * search row in one vertical sizer; EnsureCommandToolbar later inserts a command bar above them.
 * Typing in the box goes to OnSearchTextChanged, which either walks the tree through FindFrom and
 * Matches or, while filtering, has the owner's fill callback rebuild the tree and then walks it.
 * m_found is shared by every search step: it both stops a walk and is the point Find Next and Find
 * Previous continue from.
 */
#include "host/XTreeCtrl.h"

#include <wx/accel.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "engine/core/Log.h"
#include "host/ToolImages.h"

namespace {

// The caption and the tool image name of one command tool kind, read by AddTool.
struct CommandTool {
  const char* label;
  const char* image;
};
// Kinds 1..9; any other kind above 9 is "New" again.
const CommandTool kCommandTools[] = {{"New", "newItem"},       {"Rename", "rename"},       {"Copy", "copy"},
                                     {"Delete", "delete"},     {"Property", "property"},   {"Move up", "moveUp"},
                                     {"Move down", "moveDown"}, {"New Folder", "newFolder"}, {"Reload", "reload"}};

}  // namespace

// The tree starts unconstructed and is created by Create as a child of its own panel, so the
// parent given here receives the panel, and the owner places GetPanel rather than the tree.
XTreeCtrl::XTreeCtrl(wxWindow* parent, const char* imageFolder, long style, wxWindowID id, const wxPoint& pos,
                     const wxSize& size)
    : wxTreeCtrl(), m_imageFolder(imageFolder ? imageFolder : ""), m_scrollTimer(this) {
  m_panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
  m_sizer = new wxBoxSizer(wxVERTICAL);
  m_panel->SetSizer(m_sizer);
  Create(m_panel, id, pos, size, style, wxDefaultValidator, "treeCtrl");
  m_sizer->Add(this, 1, wxEXPAND | wxFIXED_MINSIZE);

  wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
  m_searchBar = new wxToolBar(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxBORDER_NONE, "toolbar");
  m_searchBar->SetToolBitmapSize(wxSize(14, 14));
  m_searchBar->SetMargins(0, 0);
  m_searchBox = new wxTextCtrl(m_panel, ID_SEARCH_BOX, wxEmptyString, wxDefaultPosition, wxSize(-1, 18), 0,
                               wxDefaultValidator, "text");
  m_searchBox->SetToolTip("Find elements containing this text");
  row->Add(m_searchBox, 1, wxEXPAND | wxLEFT);
  row->Add(m_searchBar);
  m_searchBar->AddTool(TOOL_FIND_NEXT, wxEmptyString, LoadToolBitmap("nextDn"), "Find Next Element");
  m_searchBar->AddTool(TOOL_FIND_PREV, wxEmptyString, LoadToolBitmap("nextUp"), "Find Previous Element");
  // The filter check tool added after this Realize appears only once the bar is realized again, by
  // RealizeToolbars or SetTextSearchCallback.
  m_searchBar->Realize();
  m_searchBar->AddCheckTool(TOOL_FILTER, wxEmptyString, LoadToolBitmap("filter"), wxNullBitmap, "Filter Element(s)");
  m_searchBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnFindNext(); }, TOOL_FIND_NEXT);
  m_searchBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnFindPrev(); }, TOOL_FIND_PREV);
  m_searchBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnFilterToggle(); }, TOOL_FILTER);
  m_searchBox->Bind(wxEVT_TEXT, &XTreeCtrl::OnSearchTextChanged, this);
  // The timer was given this tree as its owner, so its ticks arrive here under the timer's id.
  Bind(wxEVT_TIMER, &XTreeCtrl::OnAutoScroll, this, m_scrollTimer.GetId());
  m_sizer->Add(row, 0, wxEXPAND | wxFIXED_MINSIZE);

  Bind(wxEVT_LEFT_UP, &XTreeCtrl::OnMouseEdge, this);
  Bind(wxEVT_RIGHT_UP, &XTreeCtrl::OnMouseEdge, this);
  Bind(wxEVT_LEAVE_WINDOW, &XTreeCtrl::OnMouseEdge, this);
  Bind(wxEVT_ENTER_WINDOW, &XTreeCtrl::OnMouseEdge, this);
  Bind(wxEVT_MENU, &XTreeCtrl::OnFocusSearch, this, ID_SEARCH_BOX);
  Bind(wxEVT_TREE_SEL_CHANGED, &XTreeCtrl::OnSelChanged, this);
  // Ctrl+F sends a menu event with ID_SEARCH_BOX, which OnFocusSearch turns into focus on the
  // search box.
  wxAcceleratorEntry entry(wxACCEL_CTRL, 'F', ID_SEARCH_BOX);
  SetAcceleratorTable(wxAcceleratorTable(1, &entry));
}

XTreeCtrl::~XTreeCtrl() {
  m_scrollTimer.Stop();
  m_imageFolder.clear();
}

// Each call replaces the callback and user data, but the "Search in Text" tool is added only on
// the first call. The new callback takes effect once the tool is toggled, when
// OnSearchInTextToggle copies it into m_activeSearch.
void XTreeCtrl::SetTextSearchCallback(TextSearchCallback callback, void* user) {
  m_search = callback;
  m_user = user;
  if (m_searchBar->FindById(TOOL_SEARCH_IN_TEXT)) return;
  m_searchBar->AddCheckTool(TOOL_SEARCH_IN_TEXT, wxEmptyString, LoadToolBitmap("find_text"), wxNullBitmap,
                            "Search in Text");
  m_searchBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { OnSearchInTextToggle(); }, TOOL_SEARCH_IN_TEXT);
  m_searchBar->Realize();
}

void XTreeCtrl::RealizeToolbars() {
  if (m_commandBar) m_commandBar->Realize();
  m_searchBar->Realize();
  m_panel->Layout();
}

// ---------------------------------------------------------------------------
// Searching

std::string XTreeCtrl::SearchText() const {
  // The box's text as UTF-8, cut to at most 259 bytes.
  std::string text(m_searchBox->GetValue().utf8_str().data());
  if (text.size() > 259) text.resize(259);
  return text;
}

// While a search callback is active, it alone decides and the mode is ignored. Otherwise
// MODE_EXACT compares the whole label case-sensitively, and the other modes look for the text
// anywhere in the label, ignoring case.
bool XTreeCtrl::Matches(const wxTreeItemId& item, const char* text, Mode mode) const {
  if (m_activeSearch) return m_activeSearch(text, item, m_user);
  // One search walks many items: the text is converted once.
  if (m_matchKey != text) {
    m_matchKey = text;
    m_matchText = wxString::FromUTF8(text);
    m_matchLower = m_matchText.Lower();
  }
  const wxString& label = GetItemText(item);
  return mode == MODE_EXACT ? label == m_matchText : label.Lower().Find(m_matchLower) != wxNOT_FOUND;
}

// A depth-first walk along a run of siblings, testing every item's children before the item
// itself. The backward mode starts at the last child and steps to previous siblings. The walk
// stops as soon as m_found is set. The search root is never tested; reaching it ends the walk.
// Example: root R holds A (child A1) and B; searching "a" from R descends into A, then A1, and
// selects A1 before A is tested.
void XTreeCtrl::FindFrom(const wxTreeItemId& start, const char* text, Mode mode, bool reset) {
  if (reset) m_found = wxTreeItemId();
  if (!text) text = "";
  wxTreeItemId item = start;
  while (item.IsOk() && !m_found.IsOk()) {
    wxTreeItemId child;
    if (mode == MODE_BACKWARD) {
      child = GetLastChild(item);
    } else {
      wxTreeItemIdValue cookie;
      child = GetFirstChild(item, cookie);
    }
    if (child.IsOk()) {
      FindFrom(child, text, mode, false);
      if (m_found.IsOk() && *text) return;
    }
    if (item == m_root) return;
    if (Matches(item, text, mode)) {
      m_found = item;
      SelectItem(item);
      EnsureVisible(item);
      return;
    }
    item = mode == MODE_BACKWARD ? GetPrevSibling(item) : GetNextSibling(item);
  }
}

// The active callback is swapped in only for this search and then restored, so the toolbar's
// search-in-text state survives.
void XTreeCtrl::FindFromRoot(const char* text, bool exact, bool useCallback) {
  const TextSearchCallback saved = m_activeSearch;
  m_activeSearch = useCallback ? m_search : nullptr;
  wxTreeItemIdValue cookie;
  if (m_root.IsOk()) FindFrom(GetFirstChild(m_root, cookie), text, exact ? MODE_EXACT : MODE_FORWARD, true);
  m_activeSearch = saved;
}

// Searches the siblings after the item, each with its subtree, then the siblings after each
// ancestor, stopping below the root. With keep, m_found is cleared so the walk can run, and
// restored when nothing is found, so a failed Find Next leaves the last match in place. The id is
// copied because from may be m_found itself, which is cleared.
void XTreeCtrl::FindNextFrom(const wxTreeItemId& from, const char* text, bool keep) {
  const wxTreeItemId item = from;  // from may be the found item itself
  if (!item.IsOk()) return;
  const wxTreeItemId remembered = m_found;
  if (keep) m_found = wxTreeItemId();
  FindFrom(GetNextSibling(item), text, MODE_FORWARD, false);
  const wxTreeItemId parent = GetItemParent(item);
  if (!m_found.IsOk() && parent.IsOk() && parent != m_root) FindNextFrom(parent, text, false);
  if (keep && !m_found.IsOk()) m_found = remembered;
}

// Mirrors FindNextFrom: earlier siblings are walked backward, last child first, then the earlier
// siblings of each ancestor.
void XTreeCtrl::FindPrevFrom(const wxTreeItemId& from, const char* text, bool keep) {
  const wxTreeItemId item = from;
  if (!item.IsOk()) return;
  const wxTreeItemId remembered = m_found;
  if (keep) m_found = wxTreeItemId();
  FindFrom(GetPrevSibling(item), text, MODE_BACKWARD, false);
  const wxTreeItemId parent = GetItemParent(item);
  if (!m_found.IsOk() && parent.IsOk() && parent != m_root) FindPrevFrom(parent, text, false);
  if (keep && !m_found.IsOk()) m_found = remembered;
}

void XTreeCtrl::OnSearchTextChanged(wxCommandEvent&) {
  if (m_filtering)
    OnFilter();
  else
    OnSearchText();
}

// An empty text clears the found item and selects nothing. Focus is put back in the box so typing
// can go on after the selection moves.
void XTreeCtrl::OnSearchText() {
  if (m_root.IsOk()) {
    m_found = wxTreeItemId();
    const std::string text = SearchText();
    if (!text.empty()) FindFrom(m_root, text.c_str(), MODE_FORWARD, true);
  }
  if (wxWindow::FindFocus() != m_searchBox) m_searchBox->SetFocus();
}

// The found and coloured ids are dropped first because the rebuild replaces the items they point
// to.
void XTreeCtrl::Refill(const char* filter) {
  if (!m_fill) return;
  m_found = wxTreeItemId();
  m_coloured = wxTreeItemId();
  m_fill(this, filter);
}

// Freeze and Thaw wrap the rebuild and ExpandAll so the tree redraws once. The first match is then
// selected among the filtered items.
void XTreeCtrl::OnFilter() {
  if (!m_fill) {
    LogError(LOG_TOOLS, "XTreeCtrl::OnFilter: callback not set!");
  } else {
    const std::string text = SearchText();
    Freeze();
    Refill(text.c_str());
    ExpandAll();
    Thaw();
    FindFrom(m_root, text.c_str(), MODE_FORWARD, true);
  }
  if (wxWindow::FindFocus() != m_searchBox) m_searchBox->SetFocus();
}

void XTreeCtrl::OnFilterToggle() {
  if (m_searchBar->GetToolState(TOOL_FILTER)) {
    m_filtering = true;
    OnFilter();
  } else {
    m_filtering = false;
    Refill(nullptr);
    OnSearchText();
  }
}

// Unchecking drops the callback and rebuilds the whole tree. Either way, OnFilterToggle then
// reapplies the current filter state with the new matching rule.
void XTreeCtrl::OnSearchInTextToggle() {
  if (!m_searchBar->GetToolState(TOOL_SEARCH_IN_TEXT)) {
    m_activeSearch = nullptr;
    Refill(nullptr);
  } else {
    m_activeSearch = m_search;
  }
  OnFilterToggle();
}

// Continuing needs an earlier match; with none, the button does nothing.
void XTreeCtrl::OnFindNext() {
  if (!m_found.IsOk()) return;
  const std::string text = SearchText();
  FindNextFrom(m_found, text.c_str(), true);
}

void XTreeCtrl::OnFindPrev() {
  if (!m_found.IsOk()) return;
  const std::string text = SearchText();
  FindPrevFrom(m_found, text.c_str(), true);
}

void XTreeCtrl::OnFocusSearch(wxCommandEvent&) { m_searchBox->SetFocus(); }

// ---------------------------------------------------------------------------
// Selection colour and scrolling

void XTreeCtrl::OnSelChanged(wxTreeEvent& event) {
  // The previously selected item goes back to black text. Skip lets other handlers still receive
  // the selection change.
  const wxTreeItemId old = event.GetOldItem();
  if (old.IsOk()) SetItemTextColour(old, wxColour(0, 0, 0, 255));
  const wxTreeItemId now = event.GetItem();
  if (now.IsOk()) SetItemTextColour(now, wxColour(200, 0, 0, 255));
  m_coloured = now;
  event.Skip();
}

// Leaving the window with a button held starts the timer, once. Entering again, or any event with
// no button down, stops it.
void XTreeCtrl::OnMouseEdge(wxMouseEvent& event) {
  const bool down = event.ButtonIsDown(wxMOUSE_BTN_ANY);
  if (event.Leaving() && down) {
    if (!m_scrollTimer.IsRunning()) m_scrollTimer.Start(AUTO_SCROLL_MS);
  } else if (event.Entering() || !down) {
    m_scrollTimer.Stop();
  }
  event.Skip();
}

// Example: top 0 and height 100 give bottom 99. y 139 gives 40 x 0.05 = 2 lines down, and y -30
// gives -(30 x 0.05) = -1.5, truncated to -1. Within 19 pixels of either edge the result is 0.
int XTreeCtrl::AutoScrollLines(int y, int top, int height) {
  const int bottom = top + height - 1;
  if (y > bottom) return static_cast<int>(static_cast<double>(y - bottom) * 0.05);
  if (top - y >= 1) return -static_cast<int>(static_cast<double>(top - y) * 0.05);
  return 0;
}

// Each tick reads the pointer afresh, so the speed follows how far it has been dragged.
void XTreeCtrl::OnAutoScroll(wxTimerEvent&) {
  const wxPoint mouse = ScreenToClient(wxGetMousePosition());
  const wxRect rect = GetRect();
  const int lines = AutoScrollLines(mouse.y, rect.y, rect.height);
  if (lines) ScrollLines(lines);
}

// ---------------------------------------------------------------------------
// Command tools

void XTreeCtrl::EnsureCommandToolbar() {
  // Made once, on first need, and inserted at sizer index 0 so it sits above the tree.
  if (m_commandBar) return;
  m_commandBar = new wxToolBar(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT,
                               "toolbar");
  m_sizer->Insert(0, m_commandBar, 0, wxEXPAND | wxFIXED_MINSIZE);
}

void XTreeCtrl::AddCommandTool(const wxString& label, const wxBitmap& bitmap, ToolHandler handler) {
  EnsureCommandToolbar();
  // Every tool gets a fresh id. Its handler is bound on the panel, where the toolbar's tool events
  // reach it. An unloadable bitmap falls back to the "newItem" image.
  const int id = wxWindow::NewControlId();
  m_commandBar->AddTool(id, label, bitmap.IsOk() ? bitmap : LoadToolBitmap("newItem"), label);
  if (handler) m_panel->Bind(wxEVT_TOOL, handler, id);
}

void XTreeCtrl::AddNewTool(ToolHandler handler) {
  AddCommandTool("New", LoadToolImageFile(m_imageFolder.c_str(), "img/new_file.png"), std::move(handler));
}

void XTreeCtrl::AddPropertyTool(ToolHandler handler) {
  AddCommandTool("Property", LoadToolImageFile(m_imageFolder.c_str(), "img/property.png"), std::move(handler));
}

// KIND_REALIZE only makes sure the bar exists and realizes it, and negative kinds add nothing.
// Example: kind 5 picks kCommandTools[4], "Property" with the "property" library image, unlike
// AddPropertyTool, which reads its image file from the image folder.
void XTreeCtrl::AddTool(int kind, ToolHandler handler) {
  if (kind == KIND_REALIZE) {
    EnsureCommandToolbar();
    m_commandBar->Realize();
    return;
  }
  if (kind < 0) return;
  const CommandTool& tool = kind >= 1 && kind <= 9 ? kCommandTools[kind - 1] : kCommandTools[0];
  AddCommandTool(tool.label, LoadToolBitmap(tool.image), std::move(handler));
}
