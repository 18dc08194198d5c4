// "MODBUS Configuration" and its device and register editors in real windows, on the process's
// master: the lists and their selections, the number display, the editors' fields with their
// key filters and the limits OK puts on them, and an add through the dialog with its questions
// answered.
#include "ui/dialogs/hardware/DeviceDialog.h"
#include "ui/dialogs/hardware/ModbusDialog.h"
#include "ui/dialogs/hardware/RegisterDialog.h"

#include "core/MessageBoxHook.h"
#include "io/Modbus.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <string>
#include <utility>
#include <vector>

namespace talvex {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::RunModal;
using test::Steps;
using test::TypeOver;
using test::WaitFor;

// Collects any message box in place of showing it: the fields raise none.
class ModbusValidatorMessages {
public:
    // The installed handler holds this object's address, so the object must stay in place until
    // its destructor puts the earlier handler back.
    ModbusValidatorMessages()
    {
        // The two views are copied into one owned string, because they may not outlast the call.
        // The handler that was active before comes back as the return value and is kept for the
        // destructor.
        previous_ = SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
            messages.push_back(std::string(caption) + ": " + std::string(text));
        });
    }
    ~ModbusValidatorMessages() { SetMessageBoxHandler(previous_); }
    std::vector<std::string> messages;

private:
    // The handler found at construction. Guards of this kind must end in the reverse order of
    // their making, or an outdated handler is put back.
    MessageBoxHandler previous_;
};

// Done after a few timer ticks: a refused key, had it passed, would show by then.
ModalStep SettleModbusKeys()
{
    // The count lives inside the lambda, so each call of the function starts anew. The step
    // answers false five times and true on the sixth call.
    return [ticks = 0]() mutable { return ++ticks > 5; };
}

// Returns a list of one step so that it can stand beside the lists TypeOver gives within Steps.
// The step refers to the dialog, which must outlive the run.
std::vector<ModalStep> ShownModbusDialog(wxDialog& dialog)
{
    return {WaitFor([&dialog] { return dialog.IsShownOnScreen(); })};
}

// Reads one column from top to bottom. Comparing the result with a whole vector therefore checks
// the number and order of rows as well as their texts, and an empty list gives an empty vector.
std::vector<std::string> ModbusColumn(wxListCtrl* list, int column)
{
    std::vector<std::string> texts;
    for (long row = 0; row < list->GetItemCount(); ++row)
        texts.push_back(std::string(list->GetItemText(row, column).utf8_str()));
    return texts;
}

void SelectModbusRow(wxListCtrl* list, long row)
{
    // The second flag is the mask: only the selected bit changes. The tests check the dialog's
    // reaction straight afterwards, without pumping events, so they need the selection to be
    // handled within this call.
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// The dialogs work on the one master of the process, so registers or a number display left by one
// test would show up in the next. It is therefore reset both before and after each test.
class ModbusDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        Modbus& master = GetModbus();
        master.ClearAll();
        master.SetBaudrate(9600);
        master.SetTimeout(100);
        // Hexadecimal is the starting state. A test of decimal fields has to switch the display
        // before it builds its dialog.
        master.SetDisplayHex(true);
    }
    static void SetHex(bool hex) { GetModbus().SetDisplayHex(hex); }
};

// Follows one dialog from its first filling through a device selection and a register selection to
// a change of the number display, which undoes both selections.
TEST_F(ModbusDialogsTest, TheListsFollowTheSelectionsAndTheNumberDisplay)
{
    Modbus& master = GetModbus();
    master.SetBaudrate(14400);
    master.SetDisplayHex(false);
    // The first two registers share address 10 and number 300 and differ in the sixth argument,
    // the direction. They stay two registers, shown as R and W, but make a single device row.
    master.AddRegister(10, "Drive", 300, "speed", 200, false, false);
    master.AddRegister(10, "Drive", 300, "set", 0, true, false);
    master.AddRegister(20, "Pump", 5, "level", 500, false, true);
    ModbusDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "MODBUS Configuration");
    // The master was set to 14400, yet 38400 is the expected choice: the shown rate is not simply
    // a copy of the master's.
    EXPECT_EQ(dialog.rateChoice->GetStringSelection(), "38400");
    EXPECT_FALSE(dialog.hexCheck->GetValue());
    EXPECT_EQ(dialog.timeoutField->GetValue(), "100");
    EXPECT_EQ(ModbusColumn(dialog.deviceList, 0), (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(ModbusColumn(dialog.deviceList, 1), (std::vector<std::string>{"Drive", "Pump"}));
    EXPECT_EQ(ModbusColumn(dialog.registerList, 1), (std::vector<std::string>{"300", "300", "5"}));
    EXPECT_EQ(ModbusColumn(dialog.registerList, 2), (std::vector<std::string>{"R", "W", "R"}));
    EXPECT_EQ(ModbusColumn(dialog.registerList, 3), (std::vector<std::string>{"200", "0", "500"}));
    EXPECT_EQ(ModbusColumn(dialog.registerList, 5), (std::vector<std::string>{"speed", "set", "level"}));
    // With nothing selected, the buttons that act on a selection are off, while adding needs none.
    for (wxButton* b : {dialog.editDeviceButton, dialog.copyDeviceButton, dialog.removeDeviceButton,
                        dialog.editRegisterButton, dialog.removeRegisterButton})
        EXPECT_FALSE(b->IsEnabled());
    EXPECT_TRUE(dialog.addRegisterButton->IsEnabled());

    // Row 1 is device 20. Selecting it narrows the register list from three rows to the single one
    // of that device.
    SelectModbusRow(dialog.deviceList, 1);
    EXPECT_EQ(dialog.Editing().SelectedDevice(), 20);
    EXPECT_EQ(ModbusColumn(dialog.registerList, 4), (std::vector<std::string>{"Pump"}));
    EXPECT_TRUE(dialog.copyDeviceButton->IsEnabled());
    EXPECT_FALSE(dialog.editRegisterButton->IsEnabled());
    // Row 0 now counts within the narrowed list, so this is the register of device 20 and not the
    // first one added.
    SelectModbusRow(dialog.registerList, 0);
    EXPECT_TRUE(dialog.editRegisterButton->IsEnabled());
    EXPECT_TRUE(dialog.removeRegisterButton->IsEnabled());

    // SetValue on a check box sends no event, so the click is built by hand and processed at once.
    // Without it the master and the lists would keep the decimal display.
    dialog.hexCheck->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, dialog.hexCheck->GetId());
    click.SetEventObject(dialog.hexCheck);
    click.SetInt(1);
    dialog.hexCheck->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(master.GetDisplayHex());
    // Addresses take two digits and register numbers four: 10 becomes 0A, 20 becomes 14, and 300 =
    // 1 * 256 + 2 * 16 + 12 becomes 012C.
    EXPECT_EQ(ModbusColumn(dialog.deviceList, 0), (std::vector<std::string>{"0A", "14"}));
    EXPECT_EQ(ModbusColumn(dialog.registerList, 1), (std::vector<std::string>{"012C", "012C", "0005"}));
    // The change of display drops the selections, which is why the register list above has its
    // three rows again and the buttons go off.
    EXPECT_EQ(dialog.deviceList->GetSelectedItemCount(), 0);
    EXPECT_EQ(dialog.registerList->GetSelectedItemCount(), 0);
    EXPECT_FALSE(dialog.copyDeviceButton->IsEnabled());
    EXPECT_FALSE(dialog.removeRegisterButton->IsEnabled());
}

TEST_F(ModbusDialogsTest, TheDeviceEditorShowsAndReadsTheAddressAsTheDisplayIs)
{
    // Address 26 is 1 * 16 + 10, so it must show as 1A or 26 and read back as 26 both times. A
    // field written in one base and read in the other would fail here.
    for (const bool hex : {true, false}) {
        SCOPED_TRACE(hex);
        SetHex(hex);
        DeviceDialog dialog(nullptr);
        EXPECT_EQ(dialog.GetTitle(), "Edit Device");
        dialog.SetDevice(26, "Drive");
        EXPECT_EQ(dialog.addressField->GetValue(), hex ? "1A" : "26");
        EXPECT_FALSE(dialog.interfaceChoice->IsEnabled());
        EXPECT_EQ(dialog.interfaceChoice->GetStringSelection(), "RTU (RS485)");
        // ChangeValue sends no text event, so the new name can only come from GetDevice reading
        // the field itself.
        dialog.nameField->ChangeValue("Spindle");
        int address = 0;
        std::string name;
        dialog.GetDevice(address, name);
        EXPECT_EQ(address, 26);
        EXPECT_EQ(name, "Spindle");
    }
}

// Runs with the hexadecimal display that SetUp leaves on, so number 4096 shows as 1000.
TEST_F(ModbusDialogsTest, HexadecimalFieldsTakeUpperCaseDigitsOnly)
{
    ModbusValidatorMessages catcher;
    RegisterDialog dialog(nullptr);
    ModbusRegisterValues values;
    values.number = 4096;
    values.write = values.size32 = true;
    dialog.SetValues(values);
    EXPECT_EQ(dialog.numberField->GetValue(), "1000");
    EXPECT_EQ(dialog.accessChoice->GetStringSelection(), "write");
    EXPECT_EQ(dialog.sizeChoice->GetStringSelection(), "32 bit");
    // The third argument of TypeOver is the text expected after the keys: of "1f" only the 1
    // enters, as the small letter is refused. The address set afterwards, 1A0 or 416, is beyond
    // 255 and becomes FF at OK.
    const int result = RunModal(dialog, Steps({ShownModbusDialog(dialog),
                                               TypeOver(dialog.numberField, "FFFF"),
                                               TypeOver(dialog.addressField, "1f", "1"),
                                               {SettleModbusKeys()},
                                               // A pasted address beyond FF passes no key filter.
                                               {Do([&dialog] { dialog.addressField->ChangeValue("1A0"); }),
                                                Press(dialog, wxID_OK)}}));
    ASSERT_EQ(result, wxID_OK);
    // Refused keys and limited values are both handled silently, so no box may have been raised.
    EXPECT_TRUE(catcher.messages.empty());
    EXPECT_EQ(dialog.addressField->GetValue(), "FF");
    const ModbusRegisterValues read = dialog.GetValues();
    EXPECT_EQ(read.number, 65535);
    EXPECT_EQ(read.address, 255);
    // Direction and size were set before the run and not touched in it, so they must come back
    // unchanged.
    EXPECT_TRUE(read.write);
    EXPECT_TRUE(read.size32);
}

TEST_F(ModbusDialogsTest, DecimalFieldsFilterKeysAndOkTakesThemLimitedToTheirRanges)
{
    SetHex(false);
    ModbusValidatorMessages catcher;
    RegisterDialog dialog(nullptr);
    dialog.SetValues(ModbusRegisterValues{});
    // The last 0 of "300" does not enter, nor do the letters of "5ms". Number 70000 is put in past
    // the key filter and is limited to 65535 only at OK. The settling steps give a wrongly
    // accepted key time to show before the field is used again.
    const int result = RunModal(
        dialog, Steps({ShownModbusDialog(dialog),
                       TypeOver(dialog.addressField, "300", "30"),
                       {SettleModbusKeys()},
                       TypeOver(dialog.intervalField, "5ms", "5"),
                       {SettleModbusKeys(), Do([&dialog] { dialog.numberField->ChangeValue("70000"); })},
                       // An emptied address: Enter is OK, which takes the lowest address.
                       TypeOver(dialog.addressField, "\b", ""),
                       {Do([] { test::PressKey(WXK_RETURN); })}}));
    ASSERT_EQ(result, wxID_OK);
    EXPECT_TRUE(catcher.messages.empty());
    EXPECT_EQ(dialog.addressField->GetValue(), "1");
    EXPECT_EQ(dialog.numberField->GetValue(), "65535");
    // Below the read minimum yet in the field's range: the editing asks about it, not the field.
    EXPECT_EQ(dialog.intervalField->GetValue(), "5");
    const ModbusRegisterValues read = dialog.GetValues();
    EXPECT_EQ(read.address, 1);
    EXPECT_EQ(read.number, 65535);
    EXPECT_EQ(read.interval, 5);
}

// Covers a value below the range, one above it, an empty field, text that is no number, and a
// number too large for a 32-bit int.
TEST_F(ModbusDialogsTest, TheDeviceEditorTakesTheAddressLimitedAtOk)
{
    struct Case {
        bool hex;
        const char* entered;
        const char* shown;
        int address;
    };
    // An empty field and "abc" count as the lowest address. Hexadecimal 100 is 256 and drops to
    // FF, and 99999999999 ends at 255 instead of wrapping round.
    for (const Case& c : {Case{true, "", "01", 1}, Case{true, "100", "FF", 255}, Case{false, "0", "1", 1},
                          Case{false, "abc", "1", 1}, Case{false, "99999999999", "255", 255}}) {
        SCOPED_TRACE(c.entered);
        SetHex(c.hex);
        DeviceDialog dialog(nullptr);
        dialog.SetDevice(26, "Drive");
        // ChangeValue goes past the key filters, so texts that could not be typed still reach the
        // check at OK.
        const int result = RunModal(dialog, Steps({ShownModbusDialog(dialog),
                                                   {Do([&] { dialog.addressField->ChangeValue(c.entered); }),
                                                    Press(dialog, wxID_OK)}}));
        ASSERT_EQ(result, wxID_OK);
        // OK writes the limited address back into the field in the current display, hence "01" in
        // hexadecimal but "1" in decimal.
        EXPECT_EQ(dialog.addressField->GetValue(), c.shown);
        int address = 0;
        std::string name;
        dialog.GetDevice(address, name);
        EXPECT_EQ(address, c.address);
    }
}

// One click leads through three modal windows in turn: the editor, the question about the taken
// key, and the editor again. The answers must be queued in that order before the click.
TEST_F(ModbusDialogsTest, AnAddThroughTheDialogAsksAboutATakenKey)
{
    SetHex(false);
    GetModbus().AddRegister(1, "Drive", 0, "", 200, false, false);
    ModbusDialog dialog(nullptr);
    ModalAnswerer answers;
    // The first "Add" offers device 1, number 0, read: taken.
    answers.Script([](wxDialog& editor) {
        return std::vector<ModalStep>{WaitFor([&editor] { return editor.IsShownOnScreen(); }),
                                      Press(editor, wxID_OK)};
    });
    answers.Answer(wxID_OK);
    // The retry, without a title, with the number changed.
    std::string retryTitle = "?";
    // The title starts as "?" so that the empty title expected later proves this script ran.
    answers.Script([&retryTitle](wxDialog& editor) {
        auto& registerEditor = static_cast<RegisterDialog&>(editor);
        retryTitle = std::string(editor.GetTitle().utf8_str());
        return Steps({{WaitFor([&editor] { return editor.IsShownOnScreen(); })},
                      TypeOver(registerEditor.numberField, "9"),
                      {Press(editor, wxID_OK)}});
    });
    // Shown without a modal loop of its own, so the click below returns to the test once the
    // nested windows have closed.
    dialog.Show();
    test::ClickButton(dialog.addRegisterButton);
    // No answer left over and three windows seen: neither a missing nor an extra question can pass
    // unnoticed.
    EXPECT_EQ(answers.Pending(), 0u);
    ASSERT_EQ(answers.Seen().size(), 3u);
    EXPECT_EQ(answers.Seen()[0].title, "Add MODBUS Register");
    EXPECT_EQ(answers.Seen()[1].title, "MODBUS Register");
    EXPECT_EQ(retryTitle, "");
    // The key is made of address, number and direction. Changing the number from 0 to 9 is enough
    // to make it a free one.
    EXPECT_NE(GetModbus().FindRegister(ModbusRegisterKey(1, 9, false)), nullptr);
    EXPECT_EQ(ModbusColumn(dialog.registerList, 1), (std::vector<std::string>{"0", "9"}));
    EXPECT_EQ(dialog.Editing().SelectedDevice(), 1);
}

TEST_F(ModbusDialogsTest, ChangesRebuildBothListsAndKeepTheSelectionsThatStillExist)
{
    SetHex(false);
    Modbus& master = GetModbus();
    master.AddRegister(1, "Drive", 10, "", 200, false, false);
    master.AddRegister(2, "Pump", 20, "", 200, false, false);
    master.AddRegister(2, "Pump", 21, "", 200, false, false);
    ModbusDialog dialog(nullptr);
    // The last register of device 1 goes, and its device row with it.
    SelectModbusRow(dialog.registerList, 0);
    // Row 0 of the unfiltered list is number 10, the only register of device 1.
    test::ClickButton(dialog.removeRegisterButton);
    EXPECT_EQ(ModbusColumn(dialog.deviceList, 1), (std::vector<std::string>{"Pump"}));
    EXPECT_EQ(ModbusColumn(dialog.registerList, 1), (std::vector<std::string>{"20", "21"}));

    // A register of a selected device goes: the device stays selected and its list filtered.
    SelectModbusRow(dialog.deviceList, 0);
    // With Pump selected, row 1 is number 21, so number 20 keeps the device alive after the
    // removal.
    SelectModbusRow(dialog.registerList, 1);
    test::ClickButton(dialog.removeRegisterButton);
    EXPECT_EQ(dialog.deviceList->GetItemState(0, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
    EXPECT_TRUE(dialog.copyDeviceButton->IsEnabled());
    EXPECT_EQ(ModbusColumn(dialog.registerList, 1), (std::vector<std::string>{"20"}));
    // The selection of the removed register does not pass to the row that remains.
    EXPECT_FALSE(dialog.removeRegisterButton->IsEnabled());
}

TEST_F(ModbusDialogsTest, OkTakesTheTimeoutLimitedToItsRange)
{
    ModbusValidatorMessages catcher;
    // The range runs from 10 to 2000: 5 rises to 10, 2500 drops to 2000, an empty field counts as
    // the lowest value, and 750 stays as entered.
    for (const auto& [entered, shown] : std::vector<std::pair<const char*, const char*>>{
             {"5", "10"}, {"2500", "2000"}, {"", "10"}, {"750", "750"}}) {
        SCOPED_TRACE(entered);
        ModbusDialog dialog(nullptr);
        const int result = RunModal(dialog, Steps({ShownModbusDialog(dialog),
                                                   {Do([&] { dialog.timeoutField->ChangeValue(entered); }),
                                                    Press(dialog, wxID_OK)}}));
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.timeoutField->GetValue(), shown);
    }
    EXPECT_TRUE(catcher.messages.empty());
}

} // namespace
} // namespace talvex
