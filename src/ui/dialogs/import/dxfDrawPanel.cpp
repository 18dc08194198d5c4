/*
 * Runs the preview in which segments of a post processor's drawing are selected, switched on or
 * off, given their own values, moved and optimised. The dialog passes input to the segment editor
 * and then refreshes list, fields and canvas from it, so the editor holds the state that counts.
 * The entry fields always speak for the selected segment, which is why their texts are stored
 * before the list changes the selection, before a move or an optimisation, and on closing. While
 * the editor is busy, no drawing is handed out and the dialog does not close.
 */
#include "ui/dialogs/import/dxfDrawPanel.h"

#include "core/Translate.h"
#include "importers/post/PostProcessor.h"
#include "ui/dialogs/import/SegmentListCtrl.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {
namespace {

std::string Text(const wxTextCtrl* field)
{
    return field->GetValue().ToStdString(wxConvUTF8);
}

// Disables the dialog's controls for its lifetime and enables again those that were enabled.
class ControlsDisabled {
public:
    explicit ControlsDisabled(wxWindow& dialog)
    {
        // Only direct children are disabled; whatever sits inside them is blocked along with them.
        for (wxWindow* child : dialog.GetChildren())
            if (child->IsEnabled()) {
                child->Disable();
                // A control that was already off, such as moveToFirst_, is not remembered and so
                // stays off afterwards.
                disabled_.push_back(child);
            }
    }
    ~ControlsDisabled()
    {
        for (wxWindow* child : disabled_)
            child->Enable();
    }
    // A copy would enable the same controls a second time, possibly too early.
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    std::vector<wxWindow*> disabled_;
};

} // namespace

// The id, position and size arguments are ignored: the sizer gives the size and Centre the place.
// The editor is built in the initialiser list because the list, the labels and the key filters
// below read from it.
dxfDrawPanel::dxfDrawPanel(wxWindow* parent, PostProcessor& pp, wxWindowID, const wxPoint&, const wxSize&)
    : wxDialog(parent, wxID_ANY, wxEmptyString), editor_(pp, OwnFeedMaximum())
{
    // At least as wide as its six columns, so that no column is hidden.
    wxSize listSize = ConvertDialogToPixels(wxSize(100, 100));
    // Starts with the vertical scroll bar and 8 pixels to spare, so that the bar takes no room
    // from the columns.
    int columnsWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) + 8;
    for (int c = 0; c < SegmentEditor::kColumns; ++c)
        columnsWidth += SegmentEditor::ColumnWidth(c);
    listSize.x = std::max(listSize.x, columnsWidth);
    list_ = new SegmentListCtrl(this, wxID_ANY, editor_, listSize);
    enabledBox_ = new wxCheckBox(this, wxID_ANY, UiText("Enabled"));
    moveToEnd_ = new wxButton(this, wxID_ANY, UiText("Move to end"));
    // Inserting at the front would renumber every segment of the layer: no action.
    moveToFirst_ = new wxButton(this, wxID_ANY, UiText("Move to first"));
    moveToFirst_->Disable();
    ownValuesBox_ = new wxCheckBox(this, wxID_ANY, UiText("Own Values"));
    firstLabel_ = new wxStaticText(this, wxID_ANY, UiText(editor_.FirstValueLabel().c_str()));
    // Without wxTE_PROCESS_ENTER the Enter key would go to the default button instead of raising
    // wxEVT_TEXT_ENTER.
    firstField_ =
        new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    feedLabel_ = new wxStaticText(this, wxID_ANY, UiText("Feed"));
    feedField_ =
        new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    toolLabel_ = new wxStaticText(this, wxID_ANY, UiText("Tool"));
    toolField_ =
        new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    const EntryRule& first = editor_.FirstValueRule();
    SetFloatKeyFilter(firstField_, first.Minimum(), first.Maximum());
    SetFloatKeyFilter(feedField_, editor_.FeedRule().Minimum(), editor_.FeedRule().Maximum());
    SetIntKeyFilter(toolField_, static_cast<int>(editor_.ToolRule().Minimum()),
                    static_cast<int>(editor_.ToolRule().Maximum()));
    deferredBox_ = new wxCheckBox(this, wxID_ANY, UiText("deactivate Refresh"));
    viewDeletedBox_ = new wxCheckBox(this, wxID_ANY, UiText("view deleted"));
    resetButton_ = new wxButton(this, wxID_ANY, UiText("Reset Pan/Zoom"));
    optimizeButton_ = new wxButton(this, wxID_ANY, UiText("Optimize Segments"));
    optimizeButton_->SetToolTip(UiText("Be carefully on double lines"));

    auto* editGrid = new wxFlexGridSizer(0, 2, 0, 0);
    editGrid->AddGrowableCol(1);
    editGrid->Add(enabledBox_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    editGrid->Add(moveToEnd_, 0, wxALL | wxEXPAND, 5);
    // Fills the cell under moveToEnd_'s row so that both move buttons stand in the right column.
    editGrid->AddSpacer(0);
    editGrid->Add(moveToFirst_, 0, wxALL | wxEXPAND, 5);
    editGrid->Add(ownValuesBox_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    editGrid->AddSpacer(0);
    for (auto [label, field] : {std::pair<wxWindow*, wxWindow*>{firstLabel_, firstField_},
                                {feedLabel_, feedField_},
                                {toolLabel_, toolField_}}) {
        editGrid->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        editGrid->Add(field, 1, wxALL | wxEXPAND, 5);
    }

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(list_, 1, wxALL | wxEXPAND, 5);
    left->Add(editGrid, 0, wxALL | wxEXPAND, 0);
    left->Add(deferredBox_, 0, wxALL, 5);
    left->Add(viewDeletedBox_, 0, wxALL, 5);
    left->Add(resetButton_, 0, wxALL | wxEXPAND, 5);
    left->Add(optimizeButton_, 0, wxALL | wxEXPAND, 5);

    auto* outer = new wxFlexGridSizer(0, 3, 0, 0);
    outer->AddGrowableCol(1);
    outer->AddGrowableRow(0);
    outer->Add(left, 1, wxALL | wxEXPAND, 0);
    auto* canvasHost = new wxBoxSizer(wxVERTICAL);
    outer->Add(canvasHost, 1, wxALL | wxEXPAND, 0);
    // This spacer and the one of 350 by 13 below act as struts. The first keeps the top row at
    // least 250 dialog units high, the second keeps the middle column at least 350 wide, and the
    // canvas lies where the two cross.
    outer->Add(ConvertDialogToPixels(wxSize(13, 250)).x, ConvertDialogToPixels(wxSize(13, 250)).y);
    outer->AddSpacer(0);
    outer->Add(ConvertDialogToPixels(wxSize(350, 13)).x, ConvertDialogToPixels(wxSize(350, 13)).y);
    outer->AddSpacer(0);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->Realize();
    outer->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    outer->AddSpacer(0);
    outer->AddSpacer(0);

    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &dxfDrawPanel::OnSegmentSelected, this);
    enabledBox_->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnEnabledChanged, this);
    moveToEnd_->Bind(wxEVT_BUTTON, &dxfDrawPanel::OnMoveToEnd, this);
    ownValuesBox_->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnOwnValues, this);
    for (wxTextCtrl* field : {firstField_, feedField_, toolField_}) {
        field->Bind(wxEVT_TEXT_ENTER, &dxfDrawPanel::OnFieldEnter, this);
        field->Bind(wxEVT_KILL_FOCUS, &dxfDrawPanel::OnFieldLeft, this);
    }
    deferredBox_->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnDeactivateRefresh, this);
    viewDeletedBox_->Bind(wxEVT_CHECKBOX, &dxfDrawPanel::OnViewDeleted, this);
    resetButton_->Bind(wxEVT_BUTTON, &dxfDrawPanel::OnResetPanZoom, this);
    optimizeButton_->Bind(wxEVT_BUTTON, &dxfDrawPanel::OnOptimizeSegments, this);

    // The canvas last, filling its cell.
    canvas_ = new BasicDrawPane(this, *this);
    canvasHost->Add(canvas_, 1, wxALL | wxEXPAND, 0);
    SetSizer(outer);
    // Fits the dialog to its contents and makes that its smallest size.
    outer->SetSizeHints(this);
    ShowSelection();
    Centre();
}

const PostProcessor* dxfDrawPanel::DrawnProcessor()
{
    // Null while the editor is busy, since a paint can arrive in the middle of an optimisation;
    // callers have to test for it.
    return editor_.Busy() ? nullptr : &editor_.Processor();
}

void dxfDrawPanel::EndModal(int returnCode)
{
    // A request to close is dropped here, not postponed: the user has to close again once the
    // editor is done.
    if (editor_.Busy())
        return;
    // The field that still has the focus may hold text that no focus event has stored yet.
    StoreFields();
    wxDialog::EndModal(returnCode);
}

void dxfDrawPanel::StoreField(wxTextCtrl* field)
{
    const std::string text = Text(field);
    if (field == firstField_) {
        // On true the field is rewritten from the editor, so it shows the stored value and not the
        // typing; on false the typed text stays. The other two fields work alike.
        if (editor_.StoreFirstValue(text))
            field->ChangeValue(wxString::FromUTF8(editor_.FirstValueText()));
    } else if (field == feedField_) {
        if (editor_.StoreFeed(text))
            field->ChangeValue(wxString::FromUTF8(editor_.FeedText()));
    } else if (field == toolField_) {
        if (editor_.StoreTool(text))
            field->ChangeValue(wxString::FromUTF8(editor_.ToolText()));
    }
}

void dxfDrawPanel::StoreFields()
{
    for (wxTextCtrl* field : {firstField_, feedField_, toolField_})
        StoreField(field);
}

void dxfDrawPanel::ShowSelection()
{
    enabledBox_->SetValue(editor_.EnabledShown());
    const bool own = editor_.OwnValuesShown();
    ownValuesBox_->SetValue(own);
    firstField_->ChangeValue(wxString::FromUTF8(editor_.FirstValueText()));
    feedField_->ChangeValue(wxString::FromUTF8(editor_.FeedText()));
    toolField_->ChangeValue(wxString::FromUTF8(editor_.ToolText()));
    // The fields are filled even without own values and are then only greyed out, together with
    // their labels.
    for (wxWindow* w : std::initializer_list<wxWindow*>{firstLabel_, firstField_, feedLabel_, feedField_,
                                                        toolLabel_, toolField_})
        w->Enable(own);
}

void dxfDrawPanel::RefillList()
{
    list_->Refill();
    // Row numbers can differ after a move or an optimisation, so the selected segment is looked up
    // again instead of reusing its old row.
    list_->ShowRow(editor_.RowOf(editor_.View().selectedLayer, editor_.View().selectedSegment));
}

void dxfDrawPanel::OnSegmentSelected(wxListEvent& event)
{
    // What was typed for the segment selected until now is kept.
    StoreFields();
    // From here on the editor works on the new segment; texts stored after this would land in the
    // wrong one.
    editor_.SelectRow(static_cast<int>(event.GetIndex()));
    ShowSelection();
    canvas_->PaintNow();
}

void dxfDrawPanel::OnEnabledChanged(wxCommandEvent&)
{
    // If the editor reports no change, nothing is repainted, and ShowSelection below sets the box
    // back to the state that holds.
    if (editor_.SetEnabled(enabledBox_->GetValue())) {
        canvas_->PaintNow();
        const int row = editor_.RowOf(editor_.View().selectedLayer, editor_.View().selectedSegment);
        // The row is -1 when the segment is not listed. Redrawing one row is enough, as the
        // virtual list reads its texts again.
        if (row >= 0)
            list_->RefreshItem(row);
    }
    ShowSelection();
}

void dxfDrawPanel::OnOwnValues(wxCommandEvent&)
{
    // When the box is cleared, the typed texts go to the editor first, because ShowSelection below
    // overwrites the fields.
    if (!ownValuesBox_->GetValue())
        StoreFields();
    editor_.SetOwnValues(ownValuesBox_->GetValue());
    ShowSelection();
}

void dxfDrawPanel::OnFieldEnter(wxCommandEvent& event)
{
    auto* field = static_cast<wxTextCtrl*>(event.GetEventObject());
    StoreField(field);
    // Enter goes round in a circle: first value, feed, tool, and back to the first value.
    wxTextCtrl* next = field == firstField_ ? feedField_ : field == feedField_ ? toolField_ : firstField_;
    // Moving the focus also raises the kill-focus event of the field just left, so OnFieldLeft
    // stores it once more.
    next->SetFocus();
    event.Skip();
}

void dxfDrawPanel::OnFieldLeft(wxFocusEvent& event)
{
    StoreField(static_cast<wxTextCtrl*>(event.GetEventObject()));
    event.Skip();
}

void dxfDrawPanel::OnMoveToEnd(wxCommandEvent&)
{
    StoreFields();
    // A refused move leaves list and canvas alone, but the typed texts are stored by then.
    if (!editor_.MoveToEnd())
        return;
    RefillList();
    canvas_->PaintNow();
    // The arrow keys then go on from the row that RefillList has just selected.
    list_->SetFocus();
}

void dxfDrawPanel::OnOptimizeSegments(wxCommandEvent&)
{
    // Comes first because ShowSelection at the end overwrites whatever is still only typed.
    StoreFields();
    {
        // The optimiser yields to the toolkit: nothing may reach the drawing meanwhile.
        ControlsDisabled disabled(*this);
        // The controls come back on at the end of this block, before ShowSelection. The other way
        // round, the entry fields would be enabled again even for a segment without own values.
        editor_.Optimize();
    }
    canvas_->PaintNow();
    RefillList();
    ShowSelection();
}

void dxfDrawPanel::OnResetPanZoom(wxCommandEvent&)
{
    editor_.View().ResetPanZoom();
    // The view is reset in either case; only the repaint depends on the flag.
    if (editor_.View().drawn)
        canvas_->PaintNow();
}

void dxfDrawPanel::OnDeactivateRefresh(wxCommandEvent&)
{
    // Sets only the flag; unlike "view deleted" below, it paints nothing by itself.
    editor_.View().deferredRedraw = deferredBox_->GetValue();
}

void dxfDrawPanel::OnViewDeleted(wxCommandEvent&)
{
    editor_.View().showDeleted = viewDeletedBox_->GetValue();
    canvas_->PaintNow();
}

bool ShowPreview(wxWindow* parent, PostProcessor& pp)
{
    // The dialog lives only for this call and is destroyed after its modal loop. The result is
    // true however it was ended.
    auto dialog = std::make_unique<dxfDrawPanel>(parent, pp);
    dialog->ShowModal();
    return true;
}

} // namespace talvex
