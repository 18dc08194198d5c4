// The I/O assignment dialog in a real window: the controls of each mode, choosing a pin, the
// number field, the live input boxes, and an output switched on an emulated module and back,
// with the dialog's own message boxes answered by the modal answerer.
#include "ui/dialogs/hardware/IoAssignDialog.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Rights.h"
#include "core/users/UserManagement.h"
#include "driver/DriverBench.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "motionrules/LogicArray.h"
#include "support/LoginByName.h"
#include "support/ManualClock.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

// The number counts over the whole mapping and not within one module: 14 is pin 14 of Brik A,
// while pin 21 of Wix B is 40 + 21 = 61.
IoPin ModulePin(int n)
{
    return IoPin(IoPin::kModulePin, n, 0, 0, 0);
}

// Replaces the content of the process-wide logic array by one line. An empty text adds no line, so
// loading it clears the array, as TearDown does.
void LoadLogic(const char* line)
{
    ParaFile file(ParaFile::kUpdate);
    if (*line)
        file.AddLine(line);
    GetLogicArray().Load(file);
}

// The mapping owns the two modules, and the fixture keeps plain pointers to them. These are valid
// until ClearModules in TearDown.
class IoAssignDialogTest : public ::testing::Test {
protected:
    // Brik A from pin 0 and Wix B from pin 40 in the process-wide mapping; a Modbus pump.
    void SetUp() override
    {
        IoMapping& mapping = GetIoMapping();
        mapping.ClearModules();
        auto brik = std::make_unique<CncBrikModule>();
        brik->address = ParseMac("00:00:00:00:00:01");
        brik->description = "Brik A";
        auto wix = std::make_unique<NetWix2Module>();
        wix->address = ParseMac("00:00:00:00:00:02");
        wix->description = "Wix B";
        // Taken before the modules are moved into the mapping, as the unique pointers are empty
        // afterwards.
        brik_ = brik.get();
        wix_ = wix.get();
        mapping.AddModule(std::move(brik));
        mapping.AddModule(std::move(wix));
        // Pins are numbered once both modules are in, which gives Wix B its start at pin 40.
        mapping.NumberPins();
        GetModbus().ClearAll();
        GetModbus().AddRegister(0x12, "Pump", 0x12C, "speed", 100, false, false);
        // Built last, over the modules and the register set up above.
        dialog_ = std::make_unique<IoAssignDialog>(nullptr);
    }
    void TearDown() override
    {
        // The dialog goes first, while the modules it lists still exist. The module id is cleared
        // next, because brik_ is no longer valid after ClearModules.
        dialog_.reset();
        brik_->SetModuleId(0);
        GetIoMapping().ClearModules();
        GetIoMapping().BuildDefaultSignals();
        GetModbus().ClearAll();
        LoadLogic("");
    }

    template <class Control> Control* Find(const char* name)
    {
        // Looks only below this dialog. A control of another type gives null just like an unknown
        // name; that is reported as a failure, and the null is still returned.
        auto* control = dynamic_cast<Control*>(wxWindow::FindWindowByName(name, dialog_.get()));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxListBox* Modules() { return Find<wxListBox>("ID_LISTBOX2"); }
    wxCheckListBox* Pins() { return Find<wxCheckListBox>("ID_CHECKLISTBOX2"); }
    // A click on a row's name.
    static void Choose(wxListBox* list, int row)
    {
        // Setting the selection sends no event, so the one a click would cause is sent by hand.
        list->SetSelection(row);
        wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->GetEventHandler()->ProcessEvent(event);
    }
    // A click on a row's box.
    static void Toggle(wxCheckListBox* list, int row)
    {
        // A real click turns the box before the event arrives, and Check alone sends none, so both
        // are done here in this order.
        list->Check(static_cast<unsigned>(row), !list->IsChecked(static_cast<unsigned>(row)));
        wxCommandEvent event(wxEVT_CHECKLISTBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(row);
        list->GetEventHandler()->ProcessEvent(event);
    }
    // Rows are found by name, because they do not match the pin numbers: row 0 is "always off".
    // The comparison minds upper and lower case.
    int PinRow(const char* name) { return Pins()->FindString(name, true); }

    ModalAnswerer answers_;
    std::unique_ptr<IoAssignDialog> dialog_;
    CncBrikModule* brik_ = nullptr;
    NetWix2Module* wix_ = nullptr;
};

TEST_F(IoAssignDialogTest, EachModeShowsItsTitleEstopBoxAndPinHeader)
{
    // Gives the logic array a line that names net 3, the net edited in the second call.
    LoadLogic("OR,#N3,#I5");
    struct Look {
        std::string title;
        bool estopShown = false;
        bool estopEnabled = false;
        bool estopChecked = false;
        std::string header;
    };
    std::vector<Look> seen;
    // Reads the controls while the dialog is open and then cancels. One entry is added for each
    // call, so the index in seen is the order of the calls.
    const auto look = [&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    auto* estop = Find<wxCheckBox>("ID_CHECKBOX2");
                    seen.push_back({d.GetTitle().utf8_string(), estop->IsShown(), estop->IsEnabled(),
                                    estop->GetValue(),
                                    Find<wxStaticText>("ID_STATICTEXT5")->GetLabel().utf8_string()});
                }),
                Press(d, wxID_CANCEL)};
    };
    int number = 100;
    std::string description;
    bool inverted = false;
    IoPin none;
    for (int i = 0; i < 6; ++i)
        answers_.Script(look);
    IoPin pin;
    EXPECT_FALSE(
        dialog_->EditInputSignal(IoAssignEditor::kAddMode, number, pin, description, inverted, none));
    pin = IoPin(IoPin::kLogicNet, 3, 0, 0, 0);
    EXPECT_FALSE(
        dialog_->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted, none));
    // Device 0x12 and register 0x12C are those of the pump registered in SetUp.
    pin = IoPin(IoPin::kModbus, 0, 0x12, 0x12C, 0);
    EXPECT_FALSE(
        dialog_->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted, none));
    pin = ModulePin(14);
    // The last argument is the safety level. Here it is 0, so bit 0 is clear and the box is
    // ticked; the next call passes 1 and the box is empty.
    EXPECT_FALSE(dialog_->EditOutputSignal(IoAssignEditor::kAddMode, number, pin, description, 0));
    EXPECT_FALSE(dialog_->EditOutputSignal(IoAssignEditor::kEditMode, number, pin, description, 1));
    ModbusRegister* reg = nullptr;
    EXPECT_FALSE(dialog_->SelectModbusRegister(reg));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].title, "Add new input signal");
    EXPECT_EQ(seen[1].title, "Assign input pin");
    EXPECT_EQ(seen[3].title, "Add new output signal");
    EXPECT_EQ(seen[4].title, "Assign output pin");
    EXPECT_EQ(seen[5].title, "Select MODBUS register");
    EXPECT_FALSE(seen[0].estopShown);
    EXPECT_FALSE(seen[1].estopShown);
    EXPECT_TRUE(seen[3].estopShown);
    EXPECT_FALSE(seen[3].estopEnabled);
    EXPECT_TRUE(seen[3].estopChecked); // safety level bit 0 clear
    EXPECT_FALSE(seen[4].estopChecked);
    // The header follows the kind of pin handed in: a module pin or none gives "Pin", a logic net
    // "Net" and a Modbus register "Bit".
    EXPECT_EQ(seen[0].header, "Pin");
    EXPECT_EQ(seen[1].header, "Net");
    EXPECT_EQ(seen[2].header, "Bit");
    EXPECT_EQ(seen[3].header, "Pin");
    EXPECT_EQ(number, 100); // Cancel writes nothing back
}

TEST_F(IoAssignDialogTest, AClickOnAPinNameChoosesItAndANumberItCannotTakeIsTold)
{
    int number = 2;
    IoPin pin = ModulePin(12);
    std::string description = "door";
    bool inverted = false;
    int wixPin = -1;
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    // Row 1 is Wix B, the second module added. Its pins must be listed before one
                    // of them can be chosen.
                    Choose(Modules(), 1);
                    Choose(Pins(), 2);
                    wixPin = 21; // the rows: "always off", EStop (20), pin 21
                    EXPECT_EQ(Pins()->GetString(2).utf8_string(), wix_->PinName(21));
                }),
                Press(d, wxID_OK)};
    });
    ASSERT_TRUE(
        dialog_->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted, IoPin()));
    EXPECT_EQ(pin.GetKind(), IoPin::kModulePin);
    // The dialog returns the number within the whole mapping, 40 + 21 = 61, although the row shows
    // the module's own pin 21.
    EXPECT_EQ(pin.GetNumber(), 40 + wixPin);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(description, "door");

    // The e-stop input: both lists fixed, OK answers true.
    number = 1;
    pin = ModulePin(11);
    // Starts as true, so the check fails as well if the step does not run. Either list being
    // enabled is enough to keep it true.
    bool listsEnabled = true;
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] { listsEnabled = Modules()->IsEnabled() || Pins()->IsEnabled(); }), Press(d, wxID_OK)};
    });
    EXPECT_TRUE(dialog_->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted, pin));
    EXPECT_FALSE(listsEnabled);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(pin.GetNumber(), 11);

    // A new signal's number the field cannot take ("1", the e-stop's) stays as typed when the
    // field is left, and OK says so and stays open: it is never saved as another number.
    number = 150;
    pin = ModulePin(12);
    std::string shown;
    bool openAfterRefusal = false;
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        auto* field = Find<wxTextCtrl>("ID_TEXTCTRL1");
        // The focus has to leave the number field before its text is read, and the change may
        // arrive late, so it is waited for. OK is then refused, and the dialog must still be modal
        // when the good number is typed.
        return Steps({TypeOver(field, "1"),
                      {Do([&] { Find<wxTextCtrl>("ID_TEXTCTRL2")->SetFocus(); }),
                       WaitFor([&] { return Find<wxTextCtrl>("ID_TEXTCTRL2")->HasFocus(); }),
                       Do([&shown, field] { shown = field->GetValue().utf8_string(); }), Press(d, wxID_OK),
                       Do([&] { openAfterRefusal = d.IsModal(); })},
                      TypeOver(field, "150"),
                      {Press(d, wxID_OK)}});
    });
    answers_.Answer(wxID_OK); // the reason
    // The count before the call. The dialog itself and the box with the reason add two, and the
    // second call below adds two more.
    const std::size_t seen = answers_.Seen().size();
    EXPECT_TRUE(
        dialog_->EditInputSignal(IoAssignEditor::kAddMode, number, pin, description, inverted, IoPin()));
    EXPECT_EQ(shown, "1");
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(answers_.Seen().size(), seen + 2);
    EXPECT_EQ(answers_.Seen().back().message,
              "\"1\" cannot be used as Signal #. Please enter a number from 100 to 2047.");
    EXPECT_EQ(number, 150);

    // Digits past the range are kept as typed, for OK to name, never cut to a number it can take.
    shown.clear();
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        auto* field = Find<wxTextCtrl>("ID_TEXTCTRL1");
        return Steps({TypeOver(field, "99999"),
                      {Do([&] { Find<wxTextCtrl>("ID_TEXTCTRL2")->SetFocus(); }),
                       WaitFor([&] { return Find<wxTextCtrl>("ID_TEXTCTRL2")->HasFocus(); }),
                       Do([&shown, field] { shown = field->GetValue().utf8_string(); }), Press(d, wxID_OK),
                       Press(d, wxID_CANCEL)}});
    });
    answers_.Answer(wxID_OK); // the reason
    EXPECT_FALSE(
        dialog_->EditInputSignal(IoAssignEditor::kAddMode, number, pin, description, inverted, IoPin()));
    EXPECT_EQ(shown, "99999");
    ASSERT_EQ(answers_.Seen().size(), seen + 4);
    EXPECT_EQ(answers_.Seen().back().message,
              "\"99999\" cannot be used as Signal #. Please enter a number from 100 to 2047.");
    // The refused 99999 and the cancel leave the 150 taken by the earlier call.
    EXPECT_EQ(number, 150);
}

// OK before a module row is chosen says why and leaves the dialog open for the choice.
TEST_F(IoAssignDialogTest, AnOkThatCannotBeAppliedSaysWhyAndStaysOpen)
{
    // A number the field accepts for a new signal, so only the pin is left for OK to complain
    // about.
    int number = 150;
    IoPin pin;
    std::string description;
    bool inverted = false;
    bool openAfterRefusal = false;
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Press(d, wxID_OK), Do([&] {
                    // The box with the reason is closed by now; the dialog under it must still be
                    // running to take the choice.
                    openAfterRefusal = d.IsModal();
                    Choose(Modules(), 0);
                    Choose(Pins(), 1);
                }),
                Press(d, wxID_OK)};
    });
    answers_.Answer(wxID_OK); // the reason
    ASSERT_TRUE(
        dialog_->EditInputSignal(IoAssignEditor::kAddMode, number, pin, description, inverted, IoPin()));
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_EQ(answers_.Seen().size(), 2u);
    EXPECT_EQ(answers_.Seen()[1].title, "Add new input signal");
    EXPECT_EQ(answers_.Seen()[1].message,
              "Please choose a module, the internal logic array or a MODBUS device and one of its pins.");
    EXPECT_EQ(pin.GetKind(), IoPin::kModulePin);
    // Row 1 is the first real pin of Brik A, number 10, and the module starts at 0, so the number
    // stays 10.
    EXPECT_EQ(pin.GetNumber(), 10); // row 0 is "always off"
}

TEST_F(IoAssignDialogTest, InputBoxesFollowTheStoredInputsAtEachTick)
{
    int number = 2;
    IoPin pin = ModulePin(12);
    std::string description;
    bool inverted = false;
    bool high = false, afterHint = true, hinted = false;
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    // Written straight into the stored word, as no driver takes part in this test.
                    // Only the bit of pin 12 is set, so pin 13 stays low.
                    brik_->inputWord = 1u << brik_->InputBit(12);
                    // Runs the timer's handler at once instead of waiting for its interval.
                    dialog_->RefreshTimer().Notify();
                    high = Pins()->IsChecked(static_cast<unsigned>(PinRow("Lpt1 pin12")));
                    // A box ticked by the operator: the hint, then the input's level again.
                    answers_.Answer(wxID_OK);
                    Toggle(Pins(), PinRow("Lpt1 pin13"));
                    // The dialog and the hint make two. Counted right after the click, so the hint
                    // came from the click and not from the next tick.
                    hinted = answers_.Seen().size() == 2;
                    dialog_->RefreshTimer().Notify();
                    // Pin 13 is low, so the tick has to take away the mark the operator set.
                    afterHint = Pins()->IsChecked(static_cast<unsigned>(PinRow("Lpt1 pin13")));
                }),
                Press(d, wxID_CANCEL)};
    });
    EXPECT_FALSE(
        dialog_->EditInputSignal(IoAssignEditor::kEditMode, number, pin, description, inverted, IoPin()));
    EXPECT_TRUE(high);
    EXPECT_TRUE(hinted);
    EXPECT_FALSE(afterHint);
    ASSERT_EQ(answers_.Seen().size(), 2u);
    EXPECT_EQ(answers_.Seen()[1].message,
              "Checkboxes show current state of in/output.\nClick on the name to select a pin.");
}

TEST_F(IoAssignDialogTest, AnOutputSwitchedFromTheListIsSwitchedBackOnCancel)
{
    TempConfigDir folders;
    OpenParameterFiles();
    UserManagement& users = GetUserManagement();
    users.InitSecurity();
    LoginByName admin("Administrator");
    users.SetLoginPort(&admin);
    ASSERT_TRUE(users.Login(-1));
    // The port is a local object and is withdrawn as soon as the login is done.
    users.SetLoginPort(nullptr);

    ManualClock clock;
    DriverBench bench{clock};
    const std::uint32_t id = bench.ScanAndOpen();
    ASSERT_NE(id, 0u);
    // Ties Brik A of the mapping to the emulated module just opened, so that a switched output has
    // a module to go to.
    brik_->SetModuleId(id);
    TalvDriver* previous = ActiveDriver();
    SetActiveDriver(bench.driver.get());

    int number = 100;
    IoPin pin = ModulePin(14);
    std::string description;
    std::uint32_t during = 0;
    answers_.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    Toggle(Pins(), PinRow("Lpt1 pin1"));
                    // The exchange brings the switched output to the emulated module, so it has to
                    // come before the outputs are read.
                    bench.driver->KeepAlive(id, true);
                    during = bench.Module().OutputBits();
                }),
                Press(d, wxID_CANCEL)};
    });
    EXPECT_FALSE(dialog_->EditOutputSignal(IoAssignEditor::kEditMode, number, pin, description, 0));
    // Exchanged once more after the cancel, or the module would still show the outputs from before
    // it.
    bench.driver->KeepAlive(id, true);
    const std::uint32_t after = bench.Module().OutputBits();
    const std::uint32_t word = brik_->outputWord.load();

    // The bench is local, so the former driver is put back and the module closed before it ends.
    // The results were copied beforehand, while the link was open.
    SetActiveDriver(previous);
    brik_->SetModuleId(0);
    bench.driver->CloseModule(id);
    users.InitSecurity();
    CloseParameterFiles(false);

    // Compared as a whole word: pin 1 alone was switched, and pin 14, the one being assigned, was
    // left off.
    EXPECT_EQ(during, 1u << brik_->OutputBit(1));
    EXPECT_EQ(after, 0u);
    // The word kept in the mapping's module has to be 0 as well as the emulated outputs, or a
    // later exchange would switch the output on again.
    EXPECT_EQ(word, 0u);
}

} // namespace
} // namespace talvex::test
