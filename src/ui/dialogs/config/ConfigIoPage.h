#pragma once
// The "Input/Output" page of the machine configuration dialog: the input and output pin lists
// over the page's model (IoPageModel), which edits the live I/O mapping through the assignment
// editors the dialog was given. "Save" writes the mapping to "MappingTable.txt".
#include "ui/config/IoPageModel.h"
#include "ui/dialogs/config/ConfigPage.h"

#include <memory>

class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

namespace talvex {

class ConfigIoPage : public ConfigPage {
public:
    ConfigIoPage(ConfigDialog& dialog, wxWindow* notebook);

    void Store() override;
    void MapChanged() override;

    IoPageModel& PageModel() { return *model_; }

    wxListCtrl* inputList = nullptr;
    wxListCtrl* outputList = nullptr;
    wxButton* editInputButton = nullptr;
    wxButton* addInputButton = nullptr;
    wxButton* removeInputButton = nullptr;
    wxButton* editOutputButton = nullptr;
    wxButton* addOutputButton = nullptr;
    wxButton* duplicateOutputButton = nullptr;
    wxButton* removeOutputButton = nullptr;
    wxStaticText* note = nullptr;

private:
    // The lists the model refilled since they were shown, and the buttons.
    void ShowChanges();
    void FillInputs();
    void FillOutputs();
    void UpdateButtons();
    void OnInputSelected(wxListEvent& event);
    void OnInputDeselected(wxListEvent& event);
    void OnOutputSelected(wxListEvent& event);
    void OnOutputDeselected(wxListEvent& event);
    // A double click on a row (or Enter).
    void OnInputDoubleClick(wxListEvent& event);
    void OnOutputDoubleClick(wxListEvent& event);
    // Runs an action of the model, then shows what it changed.
    template <typename Action> void Run(Action action);

    std::unique_ptr<IoPageModel> model_;
    int shownInputs_ = -1;
    int shownOutputs_ = -1;
    bool filling_ = false;
};

} // namespace talvex
