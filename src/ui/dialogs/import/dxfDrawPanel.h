#pragma once
// The segment editor over a drawing before it becomes a program: every segment of the used
// layers listed and drawn; a segment switched off, given its own depth (or laser power), feed
// and tool, or moved to the end of its layer; "Optimize Segments" joins chains whose ends meet.
// Every edit is made in the post-processor at once (no undo, no cancel) and the program is
// written as the editor leaves it. SegmentEditor holds the rules; this is its window.
#include "importers/post/SegmentEditor.h"
#include "ui/dialogs/import/BasicDrawPane.h"

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxFocusEvent;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class PostProcessor;
class SegmentListCtrl;

class dxfDrawPanel : public wxDialog, public DrawPaneOwner {
public:
    dxfDrawPanel(wxWindow* parent, PostProcessor& pp, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    DrawViewState& DrawView() override { return editor_.View(); }
    const PostProcessor* DrawnProcessor() override;

    // The typed values reach the segment on every way out.
    void EndModal(int returnCode) override;

    SegmentEditor& Editor() { return editor_; }
    SegmentListCtrl* GetList() const { return list_; }
    BasicDrawPane* GetCanvas() const { return canvas_; }
    wxCheckBox* GetEnabledBox() const { return enabledBox_; }
    wxCheckBox* GetOwnValuesBox() const { return ownValuesBox_; }
    wxButton* GetMoveToEndButton() const { return moveToEnd_; }
    wxButton* GetMoveToFirstButton() const { return moveToFirst_; }
    wxStaticText* GetFirstLabel() const { return firstLabel_; }
    wxTextCtrl* GetFirstField() const { return firstField_; }
    wxTextCtrl* GetFeedField() const { return feedField_; }
    wxTextCtrl* GetToolField() const { return toolField_; }
    wxCheckBox* GetDeferredBox() const { return deferredBox_; }
    wxCheckBox* GetViewDeletedBox() const { return viewDeletedBox_; }
    wxButton* GetResetButton() const { return resetButton_; }
    wxButton* GetOptimizeButton() const { return optimizeButton_; }

private:
    void OnSegmentSelected(wxListEvent& event);
    void OnEnabledChanged(wxCommandEvent& event);
    void OnOwnValues(wxCommandEvent& event);
    void OnFieldEnter(wxCommandEvent& event);
    void OnFieldLeft(wxFocusEvent& event);
    void OnMoveToEnd(wxCommandEvent& event);
    void OnOptimizeSegments(wxCommandEvent& event);
    void OnResetPanZoom(wxCommandEvent& event);
    void OnDeactivateRefresh(wxCommandEvent& event);
    void OnViewDeleted(wxCommandEvent& event);

    // Stores a field's text and shows the value stored.
    void StoreField(wxTextCtrl* field);
    void StoreFields();
    // The check boxes and fields as the selected segment has them.
    void ShowSelection();
    // The rows anew, the selected segment's row selected.
    void RefillList();

    SegmentEditor editor_;
    SegmentListCtrl* list_ = nullptr;
    wxCheckBox* enabledBox_ = nullptr;
    wxButton* moveToEnd_ = nullptr;
    wxButton* moveToFirst_ = nullptr;
    wxCheckBox* ownValuesBox_ = nullptr;
    wxStaticText* firstLabel_ = nullptr;
    wxTextCtrl* firstField_ = nullptr;
    wxStaticText* feedLabel_ = nullptr;
    wxTextCtrl* feedField_ = nullptr;
    wxStaticText* toolLabel_ = nullptr;
    wxTextCtrl* toolField_ = nullptr;
    wxCheckBox* deferredBox_ = nullptr;
    wxCheckBox* viewDeletedBox_ = nullptr;
    wxButton* resetButton_ = nullptr;
    wxButton* optimizeButton_ = nullptr;
    BasicDrawPane* canvas_ = nullptr;
};

// Shows the segment editor over the drawing modally and deletes it; always true.
bool ShowPreview(wxWindow* parent, PostProcessor& pp);

} // namespace talvex
