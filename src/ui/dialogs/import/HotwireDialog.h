#pragma once
// The drawing import of a hot-wire foam cutter: a profile file for the east and the west side
// of the wire, each side's scale, offsets and rotation, the workpiece, and a preview of the
// dialog's post-processor that drags pan and zoom. The profile loaders read nothing yet:
// choosing a file shows its path and logs the side, the type and the path, so the preview
// stays empty, and OK and Cancel only close the dialog.
#include "importers/post/DrawPreview.h"
#include "importers/post/PostProcessor.h"
#include "ui/dialogs/import/BasicDrawPane.h"
#include "ui/dialogs/common/FileChooser.h"

#include <memory>
#include <string>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxNotebook;
class wxRadioBox;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class HotwireDialog : public wxDialog, public DrawPaneOwner {
public:
    // Without a chooser the toolkit's file dialog over this dialog is used.
    HotwireDialog(wxWindow* parent, std::unique_ptr<FileChooser> chooser = nullptr);
    ~HotwireDialog() override;

    DrawViewState& DrawView() override { return view_; }
    const PostProcessor* DrawnProcessor() override { return &pp_; }

    // Pan and zoom back to the start; repaints once something was drawn.
    void ResetView();
    // The profile of a side ("East" or "West") from the file its label shows; 0.
    int LoadDxfProfile(const std::string& side);
    int LoadDatProfile(const std::string& side);

    PostProcessor& Processor() { return pp_; }
    BasicDrawPane* Canvas() const { return canvas_; }
    wxNotebook* Notebook() const { return notebook_; }
    wxRadioBox* EastType() const { return eastType_; }
    wxRadioBox* WestType() const { return westType_; }
    wxButton* EastOpen() const { return eastOpen_; }
    wxButton* WestOpen() const { return westOpen_; }
    wxStaticText* EastFile() const { return eastFile_; }
    wxStaticText* WestFile() const { return westFile_; }

private:
    void BuildFilesPage(wxWindow* page);
    void BuildSidesPage(wxWindow* page);
    void BuildWorkpiecePage(wxWindow* page);
    void OnWestFileType(wxCommandEvent& event);
    void OnOpenEastFile(wxCommandEvent& event);
    void OnOpenWestFile(wxCommandEvent& event);
    // Shows the chooser for a type ("dxf" or "dat") and, when a file was chosen, its path in
    // the label and the type's loader.
    void OpenProfile(const std::string& side, const std::string& type, wxStaticText* label);
    void LogProfile(const std::string& side, const char* type);
    // Shows a side's path whole in its label, in lines as wide as the label's column, broken
    // after a "/" where one is.
    void ShowFile(wxStaticText* label, const std::string& path);

    PostProcessor pp_;
    DrawViewState view_;
    std::unique_ptr<FileChooser> chooser_;
    wxNotebook* notebook_ = nullptr;
    wxRadioBox* eastType_ = nullptr;
    wxRadioBox* westType_ = nullptr;
    wxButton* eastOpen_ = nullptr;
    wxButton* westOpen_ = nullptr;
    wxStaticText* eastFile_ = nullptr;
    wxStaticText* westFile_ = nullptr;
    std::string eastPath_, westPath_; // what the labels show, unbroken
    BasicDrawPane* canvas_ = nullptr;
};

} // namespace talvex
