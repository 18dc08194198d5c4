#pragma once
// The machine configuration dialog's tests: the demo mill in private folders, loaded into the
// process-wide objects as start-up loads it, with two language catalogs, and helpers that work
// the dialog's controls by their window names the way the operator's changes arrive.
#include "ui/dialogs/config/ConfigDialog.h"

#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "core/lang/LanguageCatalog.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "support/DemoMill.h"
#include "support/GuiTest.h"
#include "support/MoCatalog.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"
#include "support/TempConfigDir.h"
#include "ui/config/AxesConfigModel.h"
#include "ui/config/VariableSettings.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

namespace talvex::test {

// The toolkit's own folder chooser, reached through its GTK functions (already loaded): the folder
// it shows selected, and its confirmation as the operator's "Open" gives it.
inline std::string ChooserSelection(wxDialog& chooser)
{
    using GetFilename = char* (*)(void*);
    using Free = void (*)(void*);
    static const auto get =
        reinterpret_cast<GetFilename>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
    static const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    char* name = get && release ? get(chooser.GetHandle()) : nullptr;
    const std::string selection = name ? name : "";
    if (name)
        release(name);
    return selection;
}

inline void ConfirmChooser(wxDialog& chooser)
{
    using Respond = void (*)(void*, int);
    static const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr int kGtkResponseAccept = -3;
    ASSERT_NE(respond, nullptr);
    respond(chooser.GetHandle(), kGtkResponseAccept);
}

class ConfigDialogFixture : public ::testing::Test {
protected:
    void SetUp() override { LoadDemoMill(); }
    void TearDown() override
    {
        PumpEvents(10);
        LoadLanguageCatalog("");
        ResetGlobals();
        CloseParameterFiles(false);
    }

    // The demo mill written afresh (with jog speeds and steps) and loaded; the backup advice
    // silenced after a full backup.
    void LoadDemoMill()
    {
        CloseParameterFiles(false);
        ResetGlobals();
        WriteDemoMill(dirs_, dirs_.Resources().c_str());
        const std::string table = TempConfigDir::Read(dirs_.Config() / "ParameterTable.txt").value_or("");
        dirs_.Write("config/ParameterTable.txt", table + "JogSpeed_00=100.0\r\nJogSpeed_01=1000.0\r\n"
                                                         "JogStep_00=0.1\r\nJogStep_01=1.0\r\n");
        dirs_.Write("config/GuiSettings.txt", "doNotAnoy_01=1\r\ndoNotAnoy_02=1\r\ndoNotAnoy_05=1\r\n"
                                              "doNotAnoy_06=1\r\nFullBackupDone=1\r\n");
        dirs_.Write("resources/lang/English.mo", MoFile({}));
        dirs_.Write("resources/lang/Deutsch.mo", MoFile({{"Save", "Speichern"}, {"General", "Allgemein"}}));
        OpenParameterFiles();
        ParaFile& parameters = GetParameterFile(ParamFile::ParameterTable);
        GetMachineSettings().Load(parameters, true);
        GetAxisParameters().Load(parameters);
        GetAxisMap().Read(parameters);
        GetAxisParameters().LoadOffsets(parameters);
        GetGuiParameters().Load(GetParameterFile(ParamFile::GuiSettings));
    }
    static void ResetGlobals()
    {
        GetAxisParameters() = AxisParameters{};
        GetAxisMap() = AxisMap{};
        GetMachineSettings() = MachineSettings{};
        GetGuiParameters() = GuiParameters{};
        Parameters::ResetForTest();
        AxesConfigModel::LastShownIndex() = 0;
        VariableSettings::ShowAll() = false; // the view's choice lasts the process
    }

    // The value of `key` in a file of the configuration folder on disk; "(none)" without it.
    std::string Stored(const std::string& key, const std::string& file = "ParameterTable.txt") const
    {
        const std::string text = TempConfigDir::Read(dirs_.Config() / file).value_or("");
        const std::string start = key + "=";
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind(start, 0) == 0)
                return line.substr(start.size());
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return "(none)";
    }
    std::string OnDisk(const std::string& file = "ParameterTable.txt") const
    {
        return TempConfigDir::Read(dirs_.Config() / file).value_or("");
    }

    template <class Control> static Control* Find(wxWindow& dialog, const char* name)
    {
        auto* control = dynamic_cast<Control*>(wxWindow::FindWindowByName(name, &dialog));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The event a control sends when the operator changes it, after the change itself.
    static void Send(wxWindow* control, wxEventType type, int value)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->GetEventHandler()->ProcessEvent(event);
    }
    static void Pick(wxWindow& dialog, const char* name, int entry)
    {
        if (auto* choice = Find<wxChoice>(dialog, name)) {
            choice->SetSelection(entry);
            Send(choice, wxEVT_CHOICE, entry);
        }
    }
    static void Pick(wxWindow& dialog, const char* name, const char* entry)
    {
        if (auto* choice = Find<wxChoice>(dialog, name)) {
            const int at = choice->FindString(wxString::FromUTF8(entry), true);
            EXPECT_NE(at, wxNOT_FOUND) << name << ": " << entry;
            Pick(dialog, name, at);
        }
    }
    static void Tick(wxWindow& dialog, const char* name, bool on)
    {
        if (auto* box = Find<wxCheckBox>(dialog, name)) {
            box->SetValue(on);
            Send(box, wxEVT_CHECKBOX, on ? 1 : 0);
        }
    }
    static void Select(wxWindow& dialog, const char* name)
    {
        if (auto* radio = Find<wxRadioButton>(dialog, name)) {
            radio->SetValue(true);
            Send(radio, wxEVT_RADIOBUTTON, 1);
        }
    }
    // Text as typed: the field marked edited and its text event sent.
    static void Type(wxWindow& dialog, const char* name, const char* text)
    {
        if (auto* field = Find<wxTextCtrl>(dialog, name)) {
            field->ChangeValue(wxString::FromUTF8(text));
            field->MarkDirty();
            Send(field, wxEVT_TEXT, 0);
        }
    }
    static void Slide(wxWindow& dialog, const char* name, int position)
    {
        if (auto* slider = Find<wxSlider>(dialog, name)) {
            slider->SetValue(position);
            Send(slider, wxEVT_SLIDER, position);
        }
    }
    static void Click(wxWindow& dialog, const char* name)
    {
        if (auto* button = Find<wxWindow>(dialog, name))
            Send(button, wxEVT_BUTTON, 0);
    }
    // The dialog shown modally and worked through the steps, with the answerer (when there is
    // one) answering the boxes that come up meanwhile; ShowModal's result.
    static int RunDialog(wxDialog& dialog, std::vector<ModalStep> steps, ModalAnswerer* answerer = nullptr)
    {
        if (!answerer)
            return RunModal(dialog, std::move(steps));
        answerer->Script([steps = std::move(steps)](wxDialog&) { return steps; });
        return dialog.ShowModal();
    }
    // The dialog shown modally and "Save" clicked; true when that ended it with OK.
    static bool PressSave(wxDialog& dialog, ModalAnswerer* answerer = nullptr)
    {
        return RunDialog(dialog, {Press(dialog, wxID_OK)}, answerer) == wxID_OK;
    }
    // The boxes the answerer saw, the configuration dialog itself left out.
    static std::vector<SeenDialog> Boxes(const ModalAnswerer& answerer)
    {
        std::vector<SeenDialog> boxes;
        for (const SeenDialog& seen : answerer.Seen())
            if (seen.title != "Talvex2T Configuration")
                boxes.push_back(seen);
        return boxes;
    }

    TempConfigDir dirs_;
};

} // namespace talvex::test
