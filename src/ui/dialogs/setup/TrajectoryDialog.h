#pragma once
// "Trajectory Settings": the CV mode default and its corner tolerance, a global replacement of F
// and S (permanent or for this job), drum engraving with its size kept in step as diameter,
// radius and circumference, and the tools that take part in the job, each with its own F and S
// in "Tool Settings" (double click). ShowModal loads the controls from the settings and writes
// them back when it ends; the state lives in TrajectorySettings.
#include "ui/setup/TrajectorySettings.h"

#include <array>
#include <utility>
#include <vector>
#include <wx/dialog.h>

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class TrajectoryDialog : public wxDialog {
public:
    TrajectoryDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

    // Loads, shows and writes back; a file that could not be written is told.
    int ShowModal() override;
    bool IsChanged() const { return model_.IsChanged(); }
    // Each listed tool with whether the 3-D view shows it.
    std::vector<std::pair<int, bool>> ToolChecks() const { return model_.ToolChecks(); }

    wxNotebook* Notebook() const { return notebook_; }
    wxTextCtrl* Field(TrajectorySettings::Field field) const { return fields_.at(field); }
    wxCheckBox* Box(TrajectorySettings::Box box) const { return boxes_.at(box); }
    wxChoice* ReplaceChoice() const { return choice_; }
    wxStaticText* DrumAxisLabel() const { return drumAxis_; }
    wxCheckListBox* ToolList() const { return tools_; }

private:
    void ShowFields();
    void ShowLines();
    void PassControls();

    void OnDrumActive(wxCommandEvent& event);
    void OnDrumText(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnToolChecked(wxCommandEvent& event);
    void OnToolDoubleClick(wxCommandEvent& event);

    TrajectorySettings model_;
    wxNotebook* notebook_ = nullptr;
    std::array<wxTextCtrl*, TrajectorySettings::kFieldCount> fields_{};
    std::array<wxCheckBox*, TrajectorySettings::kBoxCount> boxes_{};
    wxChoice* choice_ = nullptr;
    wxStaticText* drumAxis_ = nullptr;
    wxCheckListBox* tools_ = nullptr;
};

} // namespace talvex
