#pragma once
// TextGroupProperty: the small dialog "Properties of group" of the text
// editor. It shows and edits the limits of the group selected in the
// editor's tree: "Multiple Lines", "Min Characters" and "Max Characters"
// (0: no maximum). Changes go into the group at once (no OK or Cancel);
// setting a minimum above the maximum raises the maximum with it, a maximum
// below the minimum lowers the minimum (unsigned, so a maximum of 0 brings
// the minimum to 0); a maximum of 0 takes any minimum.
//
// It follows the tree: the editor passes every selection change on
// (OnTreeSelection); a text item shows its parent group. The dialog keeps the
// group's index, never a pointer into the list, so a group deleted or a model
// reloaded under it only makes it show the group found at the index (none:
// an empty title, nothing edited).
#include <wx/dialog.h>

#include "engine/core/Types.h"

class TextDatabase;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxTreeEvent;
class XTreeCtrl;

class TextGroupProperty : public wxDialog {
 public:
  enum : int { DIALOG_WIDTH = 220, DIALOG_HEIGHT = 180 };

  TextGroupProperty(wxWindow* parent, wxWindowID id, TextDatabase* database);

  // The tree the selection comes from (the dialog's client data).
  void SetTree(XTreeCtrl* tree) { SetClientData(tree); }
  void OnTreeSelection(wxTreeEvent& event);
  // Shows the group of the tree's selection.
  void ShowSelection();
  void OnPropertyChanged(wxPropertyGridEvent& event);
  // Writes a value as the grid would (property name, value).
  void SetValue(const char* property, u32 value);

  s32 GetGroupIndex() const { return m_group; }
  wxPropertyGrid* GetGrid() const { return m_grid; }

 private:
  void ShowGroup();
  void Apply(const wxString& name, u32 value);

  wxPropertyGrid* m_grid = nullptr;
  s32 m_group = -1;
  TextDatabase* m_database = nullptr;
  wxDECLARE_CLASS(TextGroupProperty);
};
