/*
 * Drives a firmware update from two flags, one for a usable module and one for a chosen file,
 * which together release the Update button. The caller sets the module before the modal run; the
 * init event then reads its identity, id and file mask and proposes a file. Browsing and typing
 * change only the path and its flag. Updating takes the path straight from the field, checks that
 * file against the module and only then transfers it. A failure is shown as text and leaves the
 * dialog open for another try.
 */
#include "ui/dialogs/hardware/BrikUpdate.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "driver/NetworkBuffer.h"
#include "io/MacAddress.h"
#include "ui/hardware/FirmwareFile.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/windowid.h>

#include <filesystem>
#include <memory>
#include <random>

namespace talvex {

namespace {

struct BrikUpdateIds {
    wxWindowID panel, infoLabel, info, fileLabel, path, browse, update;
};

// The ids are reserved on the first call and kept in a static, so later dialogs of this kind use
// the same numbers.
const BrikUpdateIds& BrikIds()
{
    static const BrikUpdateIds ids{wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
                                   wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
                                   wxIdManager::ReserveId()};
    return ids;
}

constexpr const char* kUpdateWarning =
    "IMPORTANT NOTE!\nProgramming an obsolete or incompatible version or loss of power or connection\nduring the "
    "update process can render the hardware inoperable or can even damage\nit. So always make sure that the firmware "
    "file you select is newer that the\ncurrently installed version and matches the hardware module type. DO NOT "
    "SWITCH\nPOWER OFF and DO NOT DISCONNECT the network plug under any circumstance while the\nupdate is beeing "
    "performed. Do you still want to proceed with the update?";

constexpr const char* kUpdateDone =
    "Please wait until the hardware module stops blinking\nwith both LEDs alternating or simply wait for 10 "
    "seconds.\nThen cycle the power and wait again for at least 5\nseconds. After that, press OK.";

} // namespace

// The file dialog is a member and is built before Create makes this window, so it gets no parent.
// Browse and Update start disabled; OnInit releases the first, EnableUpdate the second.
BrikUpdate::BrikUpdate(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : fileDialog_(nullptr, UiText("Select firmware file"), wxString(), wxString(), "*.rom",
                  wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "wxFileDialog")
{
    Create(parent, id, UiText("Firmware Update"), pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, BrikIds().panel, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);
    grid->Add(new wxStaticText(panel, BrikIds().infoLabel, UiText("Info"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT3"),
              0, wxALL | wxALIGN_TOP, 5);
    info_ = new wxStaticText(panel, BrikIds().info, UiText("Name:\nHardware:\nSoftware:\nMAC No:\n"), wxDefaultPosition,
                             wxDefaultSize, wxSUNKEN_BORDER | wxST_NO_AUTORESIZE, "ID_STATICTEXT5");
    // The placeholder label has the line breaks of the real text, so its best height reserves the
    // room now. With wxST_NO_AUTORESIZE the control keeps its size when ShowModuleInfo replaces
    // the label.
    info_->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(150, 0)).x, info_->GetBestSize().y));
    grid->Add(info_, 1, wxALL | wxEXPAND, 5);
    grid->Add(new wxStaticText(panel, BrikIds().fileLabel, UiText("File"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT4"),
              0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    path_ = new myTextCtrl(panel, BrikIds().path, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           "ID_TEXTCTRL1");
    path_->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(200, 0)).x, -1));
    fileRow->Add(path_, 1, wxALL | wxEXPAND, 0);
    browse_ = new wxButton(panel, BrikIds().browse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                           wxDefaultValidator, "ID_BUTTON2");
    browse_->Disable();
    fileRow->Add(browse_, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(fileRow, 1, wxALL | wxEXPAND, 5);
    column->Add(grid, 1, wxALL | wxEXPAND, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    update_ = new wxButton(panel, BrikIds().update, UiText("Update"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "ID_BUTTON3");
    update_->Disable();
    buttonRow->Add(update_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();
    buttonRow->Add(buttons, 1, wxALL | wxEXPAND, 0);
    column->Add(buttonRow, 0, wxALL | wxEXPAND, 5);
    panel->SetSizer(column);
    outer->Add(panel, 1, wxEXPAND, 0);
    SetSizerAndFit(outer);

    path_->Bind(wxEVT_TEXT, &BrikUpdate::OnPathTyped, this);
    browse_->Bind(wxEVT_BUTTON, &BrikUpdate::OnBrowse, this);
    update_->Bind(wxEVT_BUTTON, &BrikUpdate::OnUpdate, this);
    Bind(wxEVT_INIT_DIALOG, &BrikUpdate::OnInit, this);
}

// Without a module the mask stays "*.rom" and moduleValid_ stays false: a file can still be
// browsed for, but Update is not released.
void BrikUpdate::ShowModuleInfo()
{
    if (module_ == nullptr)
        return;
    MacAddress mac;
    mac.Set(module_->mac.data());
    // The c_str() pointers belong to temporaries that live until the end of this full expression,
    // so the formatting must stay inside it.
    info_->SetLabel(wxString::FromUTF8(FormatTranslated(
        "Name: %s\nHardware: %s\nSoftware: %s\nMAC No: %s", FieldText(module_->name).c_str(),
        FieldText(module_->hwVersion).c_str(), FieldText(module_->swVersion).c_str(), ModuleMacText(mac).c_str())));
    fileMask_ = FirmwareFileMask(*module_);
    moduleId_ = module_->id;
    // Id 0 counts as no module: its identity is shown, but the update stays locked.
    moduleValid_ = moduleId_ != 0;
}

// Must follow every change of moduleValid_ or fileChosen_, since the button does not watch them
// itself.
void BrikUpdate::EnableUpdate()
{
    update_->Enable(moduleValid_ && fileChosen_);
}

// ShowModuleInfo comes first because it sets the mask that both the file dialog and the search for
// a proposal use. Skip lets the standard dialog initialisation run as well.
void BrikUpdate::OnInit(wxInitDialogEvent& event)
{
    event.Skip();
    ShowModuleInfo();
    fileDialog_.SetWildcard(wxString::FromUTF8(fileMask_));
    browse_->Enable();
    const std::string proposed = PreselectFirmware(GetUpdateDir(), fileMask_);
    if (!proposed.empty()) {
        // ChangeValue sends no text event, so OnPathTyped does not run and the flag has to be set
        // by hand.
        path_->ChangeValue(wxString::FromUTF8(proposed));
        fileChosen_ = true;
    }
    EnableUpdate();
}

void BrikUpdate::OnBrowse(wxCommandEvent&)
{
    // Each browse is pointed at the update folder again, wherever the last one ended. On Cancel
    // the earlier path and its flag stay.
    fileDialog_.SetPath(wxString::FromUTF8(GetUpdateDir()));
    if (fileDialog_.ShowModal() == wxID_OK) {
        path_->ChangeValue(fileDialog_.GetPath());
        fileChosen_ = true;
    }
    EnableUpdate();
}

// A typed path counts as chosen as a picked one does: a file that is there.
void BrikUpdate::OnPathTyped(wxCommandEvent&)
{
    std::error_code error;
    // The overload with an error code reports a failed lookup as false instead of throwing, which
    // matters because this runs on each edit of the text. An empty text or a folder also gives
    // false and locks Update.
    fileChosen_ = std::filesystem::is_regular_file(std::filesystem::path(path_->GetValue().utf8_string()), error);
    EnableUpdate();
}

void BrikUpdate::OnUpdate(wxCommandEvent&)
{
    if (module_ == nullptr || !moduleValid_)
        return;
    if (wxMessageBox(UiText(kUpdateWarning), UiText("Update - Warning"), wxYES_NO, nullptr) != wxYES)
        return;
    std::string error;
    FirmwareFile file;
    // The flag only says that a file was chosen; whether it fits the module is decided here,
    // before anything is sent. The transfer then works on the loaded file, not on the path.
    bool done = CheckFirmwareFile(path_->GetValue().utf8_string(), *module_, file, error);
    if (done) {
        std::unique_ptr<wxProgressDialog> progress;
        FirmwareProgress steps;
        // The callbacks hold the progress pointer by reference, so they may be used only inside
        // this block. The window has no abort style: a running transfer cannot be cancelled from
        // it.
        steps.show = [&] {
            progress = std::make_unique<wxProgressDialog>(UiText("Firmware Update"), UiText("Performing update..."),
                                                          kFirmwareImageSize, this, wxPD_APP_MODAL);
        };
        steps.value = [&](int offset) {
            if (progress)
                progress->Update(offset);
        };
        steps.hide = [&] { progress.reset(); };
        DriverFirmwareLink link;
        done = TransferFirmware(link, moduleId_, file, std::random_device{}(), steps, error);
    }
    // The progress window is gone by now even if hide was not called, because its owner went out
    // of scope; the result box therefore does not open under an application-modal window.
    if (done) {
        wxMessageBox(UiText(kUpdateDone), UiText("Update successful"), wxOK, this);
        EndModal(kUpdated);
    } else {
        wxMessageBox(wxString::FromUTF8(error), UiText("Update failed"), wxOK, this);
    }
}

} // namespace talvex
