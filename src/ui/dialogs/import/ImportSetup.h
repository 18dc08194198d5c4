#pragma once
// "DXF-Import Settings": the first question of every DXF import. It names the file and its layer
// count; "Start conversion" converts with the saved settings, "Setup Importfilter" (only for
// the right "Setup DXF-Import Filter") opens the DXF import dialog first. The close box ends the
// modal run with Cancel.
#include <string>
#include <wx/dialog.h>

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class ImportSetup : public wxDialog {
public:
    explicit ImportSetup(wxWindow* parent);

    void SetFileName(const std::string& name);
    void SetLayerCount(int count);
    // What the reader left out of the drawing, shown before the conversion; hidden when empty.
    void SetNotes(const std::string& notes);
    // The setup button is enabled only with the right.
    void EnableSetup(bool enable);
    // True only after "Setup Importfilter".
    bool SetupRequested() const { return setupRequested_; }

    wxTextCtrl* FileNameField() const { return fileName_; }
    wxStaticText* LayerCountText() const { return layerCount_; }
    wxStaticText* NotesText() const { return notes_; }
    wxButton* SetupButton() const { return setupButton_; }
    wxButton* StartButton() const { return startButton_; }

private:
    void OnSetupImportFilter(wxCommandEvent& event);
    void OnStartConversion(wxCommandEvent& event);

    wxTextCtrl* fileName_ = nullptr;
    wxStaticText* layerCount_ = nullptr;
    wxStaticText* notes_ = nullptr;
    wxButton* setupButton_ = nullptr;
    wxButton* startButton_ = nullptr;
    bool setupRequested_ = false;
};

} // namespace talvex
