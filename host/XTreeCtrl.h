#pragma once
// XTreeCtrl: the tree view of the developer tools. A toolkit tree inside a
// panel of its own (GetPanel, for the owner's sizer), with a search box
// (window id 4, Ctrl+F) and search tools under it, and an optional row of
// command tools above it.
//
// Searching: typing selects the first item, children first below the root,
// whose label holds the text in any case ("Find Next Element" and "Find
// Previous Element" go on from the found item: past the last sibling the
// search continues after the parent). With "Filter Element(s)" checked, each
// keystroke asks the owner's fill callback to rebuild the tree to the
// matching items, then selects the first match; unchecked, the whole tree is
// rebuilt. With "Search in Text" (added by SetTextSearchCallback) checked,
// the owner's callback decides what matches. The root never matches.
//
// The selected item is drawn in red (200, 0, 0). While a mouse button is
// held outside the window, a 100 ms timer scrolls the tree by 0.05 lines a
// pixel of distance (truncated).
//
// The owner sets the root item, the folder image indices and the fill
// callback, and calls RealizeToolbars after building.
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <functional>
#include <string>

class wxPanel;
class wxTextCtrl;
class wxToolBar;
class wxBoxSizer;

class XTreeCtrl : public wxTreeCtrl {
 public:
  enum : int {
    ID_SEARCH_BOX = 4,
    TOOL_FIND_NEXT = 0,
    TOOL_FIND_PREV = 1,
    TOOL_FILTER = 2,
    TOOL_SEARCH_IN_TEXT = 3,
    AUTO_SCROLL_MS = 100
  };
  enum Mode { MODE_EXACT = 0, MODE_BACKWARD = 1, MODE_FORWARD = 2 };
  enum Kind {
    KIND_REALIZE = 0,
    KIND_NEW = 1,
    KIND_RENAME,
    KIND_COPY,
    KIND_DELETE,
    KIND_PROPERTY,
    KIND_MOVE_UP,
    KIND_MOVE_DOWN,
    KIND_NEW_FOLDER,
    KIND_RELOAD
  };

  // (search text, item, user data) -> match.
  typedef bool (*TextSearchCallback)(const char* text, const wxTreeItemId& item, void* user);
  // Refills the tree with the items that pass the filter (null: all); the
  // result (the first item added) is discarded by the tree.
  typedef std::function<wxTreeItemId(XTreeCtrl* tree, const char* filter)> FillCallback;
  typedef std::function<void(wxCommandEvent&)> ToolHandler;

  // imageFolder: the engine folder the image files of AddNewTool and
  // AddPropertyTool are read from.
  XTreeCtrl(wxWindow* parent, const char* imageFolder, long style, wxWindowID id,
            const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~XTreeCtrl() override;

  wxPanel* GetPanel() const { return m_panel; }
  wxTextCtrl* GetSearchBox() const { return m_searchBox; }
  wxToolBar* GetSearchToolbar() const { return m_searchBar; }
  wxToolBar* GetCommandToolbar() const { return m_commandBar; }

  void SetSearchRoot(const wxTreeItemId& root) { m_root = root; }
  const wxTreeItemId& GetSearchRoot() const { return m_root; }
  const wxTreeItemId& GetFound() const { return m_found; }
  unsigned char GetOpenFolderImage() const { return m_openImage; }
  unsigned char GetClosedFolderImage() const { return m_closedImage; }
  void SetFolderImages(unsigned char open, unsigned char closed) {
    m_openImage = open;
    m_closedImage = closed;
  }
  void SetFillCallback(FillCallback fill) { m_fill = std::move(fill); }
  bool HasFillCallback() const { return static_cast<bool>(m_fill); }
  // The owner's fill callback reads this as the search-in-text flag.
  bool IsSearchInText() const { return m_activeSearch != nullptr; }

  void SetTextSearchCallback(TextSearchCallback callback, void* user);
  void RealizeToolbars();

  void FindFromRoot(const char* text, bool exact, bool useCallback);
  void FindFrom(const wxTreeItemId& item, const char* text, Mode mode, bool reset);
  void FindNextFrom(const wxTreeItemId& item, const char* text, bool keep);
  void FindPrevFrom(const wxTreeItemId& item, const char* text, bool keep);

  // Command tools (above the tree).
  void EnsureCommandToolbar();
  void AddNewTool(ToolHandler handler);
  void AddPropertyTool(ToolHandler handler);
  void AddTool(int kind, ToolHandler handler);

  // Rebuilds through the fill callback (null: the whole tree).
  void Refill(const char* filter);

  // Lines one auto-scroll tick moves for a pointer at y (client coordinates)
  // beside a window whose rectangle starts at top and is height high:
  // positive down, negative up, 0 inside.
  static int AutoScrollLines(int y, int top, int height);

  // Handlers (public for the tests, which send the toolkit's events).
  void OnSearchText();
  void OnFilter();
  void OnFilterToggle();
  void OnSearchInTextToggle();
  void OnFindNext();
  void OnFindPrev();

 private:
  std::string SearchText() const;
  bool Matches(const wxTreeItemId& item, const char* text, Mode mode) const;
  void AddCommandTool(const wxString& label, const wxBitmap& bitmap, ToolHandler handler);
  void OnSearchTextChanged(wxCommandEvent& event);
  void OnSelChanged(wxTreeEvent& event);
  void OnMouseEdge(wxMouseEvent& event);
  void OnAutoScroll(wxTimerEvent& event);
  void OnFocusSearch(wxCommandEvent& event);

  wxTreeItemId m_root;
  wxPanel* m_panel = nullptr;
  wxBoxSizer* m_sizer = nullptr;
  wxToolBar* m_commandBar = nullptr;
  wxTextCtrl* m_searchBox = nullptr;
  wxToolBar* m_searchBar = nullptr;
  wxTreeItemId m_found;
  TextSearchCallback m_search = nullptr;
  TextSearchCallback m_activeSearch = nullptr;
  void* m_user = nullptr;
  unsigned char m_openImage = 0xFF;
  unsigned char m_closedImage = 0xFF;
  std::string m_imageFolder;
  FillCallback m_fill;
  wxTimer m_scrollTimer;
  bool m_filtering = false;
  wxTreeItemId m_coloured;
  mutable std::string m_matchKey;  // the search text Matches last converted
  mutable wxString m_matchText, m_matchLower;
};
