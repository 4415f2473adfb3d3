/*
 * A small tool window with a property grid that shows and edits the multi-line flag, minimum and
 * maximum of the group selected in the editor's tree. The tree comes from the dialog's client
 * data, which must be set before ShowSelection can do anything. A text item shows its parent
 * group. Grid edits go straight into the database's group through Apply, which keeps the two
 * bounds ordered by moving the other bound along. While no real group is selected, edits change
 * nothing.
 */
#include "host/TextGroupProperty.h"

#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/sizer.h>

#include "host/TextBrowser.h"
#include "host/TextDatabase.h"
#include "host/ToolImages.h"
#include "host/XTreeCtrl.h"

wxIMPLEMENT_CLASS(TextGroupProperty, wxDialog);

namespace {
const char kMulti[] = "Multiple Lines";
const char kMin[] = "Min Characters";
const char kMax[] = "Max Characters";
}  // namespace

TextGroupProperty::TextGroupProperty(wxWindow* parent, wxWindowID id, TextDatabase* database)
    : wxDialog(parent, id, "Properties of group", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLIP_CHILDREN | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                   wxFRAME_FLOAT_ON_PARENT,
               "dialog"),
      m_database(database) {
  // Its icon: the property tool's image of the library.
  wxIcon icon;
  icon.CopyFromBitmap(LoadToolBitmap("PROPERTY"));
  if (icon.IsOk()) SetIcon(icon);
  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  m_grid = new wxPropertyGrid(this, id + 1, wxDefaultPosition, wxDefaultSize, wxPG_DEFAULT_STYLE, "wxPropertyGrid");
  m_grid->Bind(wxEVT_PG_CHANGED, &TextGroupProperty::OnPropertyChanged, this);
  m_grid->Append(new wxBoolProperty(kMulti, kMulti, true));
  m_grid->Append(new wxUIntProperty(kMin, kMin, 0));
  m_grid->Append(new wxUIntProperty(kMax, kMax, 0xFFFFFFFFul));
  sizer->Add(m_grid, 1, wxEXPAND, 4);
  SetSize(DIALOG_WIDTH, DIALOG_HEIGHT);
  const wxPoint at = GetPosition();
  // Shifts the window left by its own width from where it was placed.
  Move(at.x - GetSize().x, at.y);
}

void TextGroupProperty::OnTreeSelection(wxTreeEvent& event) {
  // Skipping lets the tree's other handlers still receive the selection change.
  event.Skip();
  ShowSelection();
}

void TextGroupProperty::ShowSelection() {
  XTreeCtrl* tree = static_cast<XTreeCtrl*>(GetClientData());
  if (!tree) return;
  wxTreeItemId item = tree->GetSelection();
  if (!item.IsOk()) return;
  TextItemRef* ref = static_cast<TextItemRef*>(tree->GetItemData(item));
  if (!ref) return;
  if (!ref->IsGroup()) {
    item = tree->GetItemParent(item);
    ref = item.IsOk() ? static_cast<TextItemRef*>(tree->GetItemData(item)) : nullptr;
    if (!ref) return;
  }
  // A "?" group or a stale index leaves m_group at -1: the title still changes, but the grid keeps
  // its old values and later edits are ignored.
  m_group = -1;
  SetTitle("Group: " + tree->GetItemText(item));
  if (m_database && m_database->GetGroup(ref->GetGroup())) m_group = ref->GetGroup();
  ShowGroup();
}

void TextGroupProperty::ShowGroup() {
  const XTextsGroup* group = m_database ? m_database->GetGroup(m_group) : nullptr;
  if (!group) return;
  m_grid->GetProperty(kMin)->SetValue(wxVariant(wxULongLong(group->GetMin())));
  m_grid->GetProperty(kMax)->SetValue(wxVariant(wxULongLong(group->GetMax())));
  m_grid->SetPropertyValue(kMulti, group->IsMultiLine() != 0);
  m_grid->Refresh();
}

void TextGroupProperty::Apply(const wxString& name, u32 v) {
  XTextsGroup* group = m_database ? m_database->GetGroup(m_group) : nullptr;
  if (!group) return;
  if (name == kMulti) {
    group->SetMultiLine(v ? 1 : 0);
  } else if (name == kMin) {
    // Worked case: with max 10, setting min 15 raises max to 15 in both the group and the grid.
    if (group->GetMax() != 0 && v > group->GetMax()) {
      group->SetMax(v);
      m_grid->GetProperty(kMax)->SetValue(wxVariant(wxULongLong(v)));
    }
    group->SetMin(v);
  } else if (name == kMax) {
    // Worked case: with min 5, setting max 3 lowers min to 3.
    if (group->GetMin() != 0 && v < group->GetMin()) {
      group->SetMin(v);
      m_grid->GetProperty(kMin)->SetValue(wxVariant(wxULongLong(v)));
    }
    group->SetMax(v);
  }
}

void TextGroupProperty::OnPropertyChanged(wxPropertyGridEvent& event) {
  wxPGProperty* property = event.GetProperty();
  if (!property || m_group < 0) return;
  const wxVariant value = property->GetValue();
  u32 v = 0;
  // Integer properties may report their value as "ulonglong" or as a long; either way it is cut to
  // 32 bits.
  if (value.GetType() == "bool")
    v = value.GetBool() ? 1 : 0;
  else if (value.GetType() == "ulonglong")
    v = static_cast<u32>(value.GetULongLong().GetValue());
  else
    v = static_cast<u32>(value.GetLong());
  Apply(property->GetName(), v);
}

// The programmatic counterpart of a grid edit: it updates the shown value, then applies the same
// bound rules.
void TextGroupProperty::SetValue(const char* property, u32 value) {
  wxPGProperty* p = m_grid->GetProperty(property);
  if (!p) return;
  if (wxString(property) == kMulti)
    p->SetValue(value != 0);
  else
    p->SetValue(wxVariant(wxULongLong(value)));
  Apply(property, value);
}
