#pragma once
// The drawing import dialogs in real windows: machine limits that give their fields known ranges,
// a private configuration folder, and an import through a dialog road driven by the modal answerer.
#include "core/ParameterFiles.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "ui/dialogs/tools/PickTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

namespace talvex::test {

inline void SettleDialog()
{
    wxYield();
    PumpEvents(30);
}

inline std::string ListCell(wxListCtrl* list, long row, int column)
{
    return list->GetItemText(row, column).utf8_string();
}

// A right click on the row as the list reports it, without the mouse's selection.
inline void RightClickEvent(wxListCtrl* list, long row)
{
    wxListEvent event(wxEVT_LIST_ITEM_RIGHT_CLICK, list->GetId());
    event.SetEventObject(list);
    event.m_itemIndex = row;
    list->GetEventHandler()->ProcessEvent(event);
}

// Each field emptied and left for the next (the last for the first), as the operator would; what
// each shows once left goes into `shown`, in the fields' order.
inline std::vector<ModalStep> EmptyAndLeave(const std::vector<wxTextCtrl*>& fields,
                                            std::vector<std::string>& shown)
{
    std::vector<ModalStep> steps;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        wxTextCtrl* field = fields[i];
        wxTextCtrl* next = fields[(i + 1) % fields.size()];
        steps.push_back(Do([field] { field->SetFocus(); }));
        steps.push_back(WaitFor([field] { return wxWindow::FindFocus() == field; }));
        steps.push_back(Do([field] { field->ChangeValue(""); }));
        steps.push_back(Do([next] { next->SetFocus(); }));
        steps.push_back(WaitFor([next] { return wxWindow::FindFocus() == next; }));
        steps.push_back(Do([field, &shown] { shown.push_back(field->GetValue().utf8_string()); }));
    }
    return steps;
}

inline std::vector<std::string> Texts(const std::vector<wxTextCtrl*>& fields)
{
    std::vector<std::string> texts;
    for (wxTextCtrl* f : fields)
        texts.push_back(f->GetValue().utf8_string());
    return texts;
}

// The next dialog as a `Dialog`, scripted by `steps` once it is on screen and settled.
template <class Dialog>
void ScriptShown(ModalAnswerer& a, std::function<std::vector<ModalStep>(Dialog&)> steps)
{
    a.Script([steps](wxDialog& d) -> std::vector<ModalStep> {
        wxDialog* shown = &d;
        std::vector<ModalStep> all{WaitFor([shown] { return shown->IsShownOnScreen(); }),
                                   Do([] { SettleDialog(); })};
        for (ModalStep& s : steps(static_cast<Dialog&>(d)))
            all.push_back(std::move(s));
        return all;
    });
}

class ImportDialogsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenParameterFiles();
        MachineSettings& m = GetMachineSettings();
        savedMin_ = m.MinS;
        savedMax_ = m.MaxS;
        savedVelocity_ = GetAxisParameters().Axes[0].MaxVelocity;
        m.MinS = 6000;
        m.MaxS = 24000;
        GetAxisParameters().Axes[0].MaxVelocity = 100; // feeds up to 6000 mm/min
    }
    void TearDown() override
    {
        SetToolPicker({});
        CloseParameterFiles(false);
        GetMachineSettings().MinS = savedMin_;
        GetMachineSettings().MaxS = savedMax_;
        GetAxisParameters().Axes[0].MaxVelocity = savedVelocity_;
    }
    std::string Stored() const { return TempConfigDir::Read(dirs_.Config() / "GuiSettings.txt").value_or(""); }
    // The import of `file` through the dialog road `Road`, the answerer prepared by `prepare`.
    template <class Road>
    bool Import(const std::string& file, const std::function<void(ModalAnswerer&)>& prepare,
                std::vector<SeenDialog>* seen = nullptr)
    {
        bool converted = false;
        RunInWindow([&](wxFrame& frame) {
            Road road(file);
            ASSERT_EQ(road.Load(), 100);
            ModalAnswerer answerer;
            prepare(answerer);
            converted = road.Convert(&frame);
            EXPECT_EQ(answerer.Pending(), 0u);
            if (seen)
                *seen = answerer.Seen();
        });
        return converted;
    }

    TempConfigDir dirs_;

private:
    double savedMin_ = 0, savedMax_ = 0, savedVelocity_ = 0;
};

} // namespace talvex::test
