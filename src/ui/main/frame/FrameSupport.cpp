// The "Support" menu's "Send Request" and "Update" commands, and the boxes, choosers and
// progress window through which the support package and the program update talk to the
// operator.
#include "core/Logging.h"
#include "core/ParaGroups.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "core/support/ProgUpdate.h"
#include "core/support/Support.h"
#include "machine/MachineState.h"
#include "ui/dialogs/common/TextEditor.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/setup/SettingsFile.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <climits>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

namespace talvex {

namespace {

// The boxes of both ports, with the window that owns them.
template <class Port> class WxOperatorBoxes : public Port {
public:
    // The parent is borrowed, not owned, and must outlive the boxes.
    explicit WxOperatorBoxes(wxWindow* parent) : parent_(parent) {}

    void Show(const std::string& caption, const std::string& text) override
    {
        wxMessageBox(wxString::FromUTF8(text), BoxCaption(caption), wxOK | wxCENTRE, parent_);
    }
    bool AskYesNo(const std::string& caption, const std::string& text) override
    {
        // Only Yes gives true; every other way of ending the box counts as No.
        return wxMessageBox(wxString::FromUTF8(text), BoxCaption(caption), wxYES_NO | wxCENTRE, parent_) ==
               wxYES;
    }

protected:
    wxWindow* Parent() const { return parent_; }

private:
    // kMessageCaption acts as a marker and is replaced by the toolkit's own default title. Any
    // other caption is shown as given, read as UTF-8.
    static wxString BoxCaption(const std::string& caption)
    {
        return caption == kMessageCaption ? wxString(wxMessageBoxCaptionStr) : wxString::FromUTF8(caption);
    }
    wxWindow* parent_;
};

class WxSupportDialogs : public WxOperatorBoxes<SupportDialogs> {
public:
    using WxOperatorBoxes::WxOperatorBoxes;
    // The folder is written only after OK; on a cancel the caller's string stays as it was.
    bool ChooseFolder(std::string& folder) override
    {
        wxDirDialog chooser(Parent(), wxDirSelectorPromptStr, wxEmptyString, wxDD_DEFAULT_STYLE);
        if (chooser.ShowModal() != wxID_OK)
            return false;
        folder = chooser.GetPath().utf8_string();
        return true;
    }
};

// The download's progress: application-modal, no Cancel, hidden once the file is complete.
class WxDownloadProgress : public DownloadProgress {
public:
    // The gauge needs a range of at least 1, so a total of zero or less still gives a valid
    // dialog.
    WxDownloadProgress(const std::string& title, const std::string& message, std::int64_t total)
        : shift_(RangeShift(total)), range_(std::max(1, static_cast<int>(total >> shift_))),
          dialog_(wxString::FromUTF8(title), wxString::FromUTF8(message), range_, nullptr,
                  wxPD_APP_MODAL | wxPD_AUTO_HIDE)
    {
    }
    void Update(std::int64_t received) override
    {
        // Scaled by the same shift as the range and capped at it, since the gauge must not be set
        // beyond its maximum. Reaching the range is also what hides the dialog.
        dialog_.Update(std::min(range_, static_cast<int>(received >> shift_)));
    }

private:
    // The gauge counts in int: a larger total is counted in coarser steps.
    static int RangeShift(std::int64_t total)
    {
        // A total of 5,000,000,000 is above INT_MAX (2,147,483,647) and so is its half; a shift of
        // 2 gives 1,250,000,000, which fits. Smaller totals keep shift 0 and are counted byte by
        // byte.
        int shift = 0;
        while ((total >> shift) > INT_MAX)
            ++shift;
        return shift;
    }
    // Members are initialised in the order declared here: the range needs the shift and the dialog
    // needs the range, so these three must not be reordered.
    int shift_;
    int range_;
    wxProgressDialog dialog_;
};

class WxUpdateDialogs : public WxOperatorBoxes<UpdateDialogs> {
public:
    using WxOperatorBoxes::WxOperatorBoxes;
    std::unique_ptr<DownloadProgress> OpenProgress(const std::string& title, const std::string& message,
                                                   std::int64_t total) override
    {
        // The caller owns the progress window, which goes away when the pointer is released.
        return std::make_unique<WxDownloadProgress>(title, message, total);
    }
};

class WxUpdateFileChooser : public UpdateFileChooser {
public:
    // The dialog belongs to the frame and outlives this chooser, which exists for one command
    // only.
    explicit WxUpdateFileChooser(wxFileDialog& dialog) : dialog_(dialog) {}
    bool Choose(std::string& path) override
    {
        if (dialog_.ShowModal() != wxID_OK)
            return false;
        path = dialog_.GetPath().utf8_string();
        return true;
    }

private:
    wxFileDialog& dialog_;
};

} // namespace

void Talvex2Frame::CreateSupportObjects()
{
    support = std::make_unique<Support>();
    // The group mask goes from Support to ExportSettings unconverted, so both constants must
    // agree; changing one alone stops the build.
    static_assert(Support::kAllGroups == kParaAllGroups);
    // The callback captures the window, so it may only be called while the window lives.
    support->SetSettingsExporter([this](const std::string& path, int groups) {
        return ExportSettings(path, groups, MachineSettingsTargets())
                   ? SettingsExport::Written
                   : SettingsExport::Failed;
    });
    // Hands out a plain pointer; the window stays the owner.
    SetSupportObject(support.get());
    UpdateAccount account;
    account.Load(GetParameterFile(ParamFile::Dealer));
    progUpdate = std::make_unique<ProgUpdate>(std::move(account), MakeWxFtpClient(),
                                              std::make_unique<WxUpdateDialogs>(this));
}

void Talvex2Frame::OnSupportRequest(wxCommandEvent&)
{
    wxBusyCursor busy;
    LogMessage(0x13, "UserAction: Support");
    // Checked after the log entry, so a request refused because the machine is running is logged
    // too.
    if (MachineSide().IsMachineRunning())
        return;
    SuspendInputDevices();
    {
        // The block destroys the editor and the boxes before the input devices are resumed.
        TextEditor editor(this);
        editor.SetTitle(wxString::FromUTF8(Translate("Please describe the problem in detail:")));
        if (editor.ShowModal() == wxID_OK && SupportObject()) {
            WxSupportDialogs dialogs(this);
            SupportObject()->CreateSupportFile(
                Support::RequestText(editor.TextCtrl1->GetValue().utf8_string()), &dialogs);
        }
    }
    ResumeInputDevices();
}

void Talvex2Frame::OnDownloadUpdate(wxCommandEvent&)
{
    // The command's modal dialogs keep the event loop running, so this handler can be entered
    // again before the first call has returned.
    if (updateCommandRunning_) {
        LogMessage(0x13, "Update: the command is running already");
        return;
    }
    if (MachineSide().IsMachineRunning())
        return;
    updateCommandRunning_ = true;
    SuspendInputDevices();
    WxUpdateFileChooser chooser(*updateFileDialog);
    progUpdate->RunUpdateCommand(&chooser);
    ResumeInputDevices();
    updateCommandRunning_ = false;
    // Nonzero means that the window is to close once the command is over. The value 2 forces the
    // close, so that it cannot be vetoed; other values leave the veto.
    if (closeAfterUpdate_ != 0) {
        const bool force = closeAfterUpdate_ == 2;
        closeAfterUpdate_ = 0;
        // Queued so that this handler has returned before the window starts to close.
        CallAfter([this, force] { Close(force); });
    }
}

} // namespace talvex
