#pragma once
// "Talvex2T Configuration": the machine configuration dialog, ten pages on a notebook over the
// dialog's model (ConfigModel). It opens on "General" with nothing changed. "Save" ends it with
// wxID_OK unless a page refuses; its opener then calls SaveConfiguration. "Cancel", Escape and
// the close box ask once before changes are dropped and end it with wxID_CANCEL.
//
// Every change the operator makes to a check box, choice, radio button, slider or combo box, and
// text typed into any field, marks the dialog changed, whichever page holds the control; the view
// switches ("Select Axis", "Unit", "Show all Variables") do not. GUI thread only.
#include "ui/config/ConfigModel.h"
#include "ui/config/IoAssignEditor.h"

#include <array>
#include <memory>
#include <wx/dialog.h>
#include <wx/eventfilter.h>

class wxCloseEvent;
class wxCommandEvent;
class wxDirDialog;
class wxNotebook;
class wxTextCtrl;

namespace talvex {

class ConfigPage;

class ConfigDialog : public wxDialog, private ConfigQuestionPort, private wxEventFilter {
public:
    enum PageIndex : int {
        kGeneralPage,
        kAssignAxesPage,
        kAxesConfigPage,
        kExtrasPage,
        kInputOutputPage,
        kJogspeedPage,
        kSpecialPage,
        kSafetyPage,
        kVariablesPage,
        kMaintenancePage,
        kPageCount
    };

    // `ioEditors` makes the I/O assignment editors of the "Input/Output" page; without it every
    // assignment edit counts as cancelled.
    explicit ConfigDialog(wxWindow* parent, IoAssignEditorFactory ioEditors = {});
    ~ConfigDialog() override;
    ConfigDialog(const ConfigDialog&) = delete;
    ConfigDialog& operator=(const ConfigDialog&) = delete;

    // After ShowModal ended with wxID_OK: every page stores, in page order, then the model
    // commits.
    void SaveConfiguration();

    ConfigModel& Model() { return model_; }
    const IoAssignEditorFactory& IoEditors() const { return ioEditors_; }
    wxNotebook* Notebook() const { return notebook_; }
    ConfigPage* Page(int index) const { return pages_[static_cast<std::size_t>(index)]; }
    // The folder chooser, one for the dialog's life.
    wxDirDialog& FolderChooser() { return *folderChooser_; }

    // A numeric field's number as leaving the field would leave it: text the operator edited is
    // limited to the field's FloatKeyFilter range (unreadable text reads as 0 first), text the
    // program put there reads as it stands.
    static double ReadNumberField(wxTextCtrl* field);

    // Every page hears that the operator picked another machine kind, or that the working axis
    // map was rebuilt.
    void KindChanged();
    void MapChanged();

private:
    // ConfigQuestionPort: message boxes.
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ShowNotice(const std::string& text, const std::string& caption) override;
    void ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number) override;
    // wxEventFilter: marks the operator's changes of this dialog's controls.
    int FilterEvent(wxEvent& event) override;

    void OnSave(wxCommandEvent& event);
    void OnCancelButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void EndCancelled();

    ConfigModel model_;
    IoAssignEditorFactory ioEditors_;
    wxNotebook* notebook_ = nullptr;
    std::array<ConfigPage*, kPageCount> pages_{};
    std::unique_ptr<wxDirDialog> folderChooser_;
};

} // namespace talvex
