/*
 * Drives number-entry validators and key filters in real text fields and checks the text shown,
 * the variables written and the messages raised. The tests build a Form inside RunInWindow, type
 * with TypeInto or put text in directly with ChangeValue, and leave a field by moving the focus to
 * the other one. Validators are tied to a variable and can refuse the dialog, while key filters
 * only filter keys and limit the text. A field needs the focus before keys are typed, because the
 * simulated keys go to whatever window has it. MessageCatcher takes the place of the message boxes
 * while it lives, so a refusal can be read by the test.
 */
#include "ui/widgets/EntryValidators.h"

#include "core/MessageBoxHook.h"
#include "support/GuiTest.h"
#include "support/ModalScript.h"
#include "ui/widgets/myTextCtrl.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::PumpEvents;
using test::PumpUntil;
using test::RunInWindow;

// Gives the field the keyboard focus of the virtual display: the pointer over the window
// (no window manager: focus follows the pointer) and the toolkit's focus on the field.
void FocusField(wxTextCtrl* field)
{
    // The offset of 3 pixels puts the pointer inside the field instead of on its corner.
    wxUIActionSimulator().MouseMove(field->GetScreenRect().GetLeftTop() + wxPoint(3, 3));
    field->SetFocus();
    // Focus arrives through events, so it has to be waited for. A failed ASSERT leaves only this
    // helper; the calling test runs on.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }));
}

// Counts the keys the field has had released (not the shift a character needs).
struct KeyReleases {
    void OnKeyUp(wxKeyEvent& event)
    {
        const int code = event.GetKeyCode();
        // A character such as "+" or "A" also releases shift, which would push the count past the
        // number of characters typed.
        if (code != WXK_SHIFT && code != WXK_CONTROL && code != WXK_ALT)
            ++count;
        // Skip lets the field go on to handle the key as usual.
        event.Skip();
    }
    std::size_t count = 0;
};

// Waits until the field has had every key: the text it shows alone cannot tell a refused key
// from one still on its way.
void TypeInto(wxTextCtrl* field, const char* keys, const wxString& expected)
{
    // The counter lives on the stack, so it must be unbound before this function returns or a
    // later key would reach a dead object.
    KeyReleases released;
    field->Bind(wxEVT_KEY_UP, &KeyReleases::OnKeyUp, &released);
    test::TypeKeys(keys);
    // One release is expected per character, refused ones included: "1x-+ " waits for five.
    EXPECT_TRUE(PumpUntil([&] { return released.count >= std::strlen(keys); }))
        << "typed " << keys << ", the field had " << released.count << " of the keys";
    field->Unbind(wxEVT_KEY_UP, &KeyReleases::OnKeyUp, &released);
    EXPECT_EQ(field->GetValue(), expected) << "typed " << keys;
}

// Collects the messages the validators raise, in place of message boxes.
class MessageCatcher {
public:
    // The handler captures this, so it may stay installed only as long as the object lives.
    MessageCatcher()
    {
        previous = SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
            messages.push_back(std::string(caption) + ": " + std::string(text));
        });
    }
    // Restoring in the destructor also covers a test that leaves early on a failed ASSERT.
    ~MessageCatcher() { SetMessageBoxHandler(previous); }
    std::vector<std::string> messages;

private:
    MessageBoxHandler previous;
};

struct Form {
    // The controls belong to their wx parents, so Form deletes nothing and its pointers are good
    // only while the frame's children exist.
    explicit Form(wxFrame& frame)
    {
        panel = new wxPanel(&frame);
        first = new myTextCtrl(panel, wxID_ANY);
        second = new myTextCtrl(panel, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(first);
        sizer->Add(second);
        panel->SetSizer(sizer);
        frame.Layout();
        // Lets the layout take effect before a test asks for screen positions or focus.
        PumpEvents(20);
    }
    wxPanel* panel;
    myTextCtrl* first;
    myTextCtrl* second;
};

TEST(EntryValidators, TypedKeysAreFilteredAndLeavingTheFieldLimitsIt)
{
    RunInWindow([](wxFrame& frame) {
        Form form(frame);
        double value = 0;
        int count = 0;
        SetFloatValidator(form.first, 5, 100, &value);
        SetIntValidator(form.second, 0, 255, &count);

        FocusField(form.first);
        TypeInto(form.first, "1x-+ ", "1"); // 1 may start a number of 5..100
        EXPECT_TRUE(form.first->IsModified());

        FocusField(form.second); // leaving the first field
        // The lone 1 was accepted as a beginning but lies below the minimum of 5, so leaving the
        // field raises it.
        EXPECT_EQ(form.first->GetValue(), "5.0");
        EXPECT_TRUE(form.first->IsModified());
        // 2 and 25 fit the range; the 6 would make 256, above 255, and is refused.
        TypeInto(form.second, "256", "25");
        form.second->SelectAll();
        // The key is judged by the text it would produce. With the selection replaced that is 7;
        // added to the old text it would be 257 and refused.
        TypeInto(form.second, "7", "7"); // replaces the selection

        // A pasted text is not filtered; leaving the field limits it.
        form.second->ChangeValue("999");
        FocusField(form.first);
        EXPECT_EQ(form.second->GetValue(), "255");
    });
}

TEST(EntryValidators, DataTransferWritesAndReadsTheVariables)
{
    RunInWindow([](wxFrame& frame) {
        Form form(frame);
        double value = 2.5;
        int address = 255;
        SetFloatValidator(form.first, -10, 10, &value);
        SetHexValidator(form.second, 0, 255, &address);

        // The panel passes the transfer on to the validators of its child fields, so one call
        // fills both.
        ASSERT_TRUE(form.panel->TransferDataToWindow());
        EXPECT_EQ(form.first->GetValue(), "2.5");
        EXPECT_EQ(form.second->GetValue(), "FF");

        form.first->ChangeValue("-7.25");
        form.second->ChangeValue("1A");
        EXPECT_TRUE(form.panel->Validate());
        ASSERT_TRUE(form.panel->TransferDataFromWindow());
        EXPECT_EQ(value, -7.25);
        // The text is read as hexadecimal: 1A is 1 * 16 + 10 = 26.
        EXPECT_EQ(address, 26);
    });
}

TEST(EntryValidators, BadEntryIsRefusedWithAMessageAndNothingIsLost)
{
    RunInWindow([](wxFrame& frame) {
        MessageCatcher catcher;
        Form form(frame);
        double value = 42;
        int count = 7;
        SetFloatValidator(form.first, 5, 100, &value);
        SetIntValidator(form.second, 0, 255, &count);

        // Four ways to fail: no number, below the minimum, too large for a double, and empty.
        for (const char* text : {"abc", "1", "1e999", ""}) {
            catcher.messages.clear();
            form.first->ChangeValue(text);
            EXPECT_FALSE(form.panel->Validate()) << text;
            // The panel stops at the first child that fails, so one refusal raises one message.
            ASSERT_EQ(catcher.messages.size(), 1u) << text;
            EXPECT_EQ(catcher.messages[0],
                      "Invalid entry: \"" + std::string(text) +
                          "\" cannot be used here. Please enter a number from 5.0 to 100.0.");
            EXPECT_FALSE(form.panel->TransferDataFromWindow());
            EXPECT_EQ(form.first->GetValue(), text); // the operator's text stays to be corrected
            EXPECT_EQ(value, 42);
        }
        // After a refusal the focus is moved to the field at fault.
        EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == form.first; }));

        // A value beyond what the field can write turns into OVFL, which is not taken either.
        double wide = 1;
        // This replaces the field's integer validator, so count is no longer tied to it.
        SetFloatValidator(form.second, 0, 1e12, &wide);
        // The first field must be valid here, or its refusal would hide that of the second.
        form.first->ChangeValue("50");
        // The number lies inside 0 to 1e12, so it is the written form that overflows and not the
        // range.
        form.second->ChangeValue("5000000000");
        FocusField(form.second);
        FocusField(form.first);
        EXPECT_EQ(form.second->GetValue(), "OVFL");
        EXPECT_FALSE(form.panel->TransferDataFromWindow());
        EXPECT_EQ(wide, 1);
    });
}

TEST(EntryValidators, FloatKeyFilterFiltersAndLimitsButNeverRefusesTheDialog)
{
    RunInWindow([](wxFrame& frame) {
        MessageCatcher catcher;
        Form form(frame);
        SetFloatKeyFilter(form.first, 1, 100000);
        SetFloatKeyFilter(form.second, 0, 10);
        // The getter answers null for a window without such a filter, as the panel shows.
        ASSERT_NE(GetFloatKeyFilter(form.first), nullptr);
        EXPECT_EQ(GetFloatKeyFilter(form.panel), nullptr);
        int textEvents = 0;
        form.first->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textEvents; });

        // A stored value outside the range, or no number at all, holds no dialog open.
        for (const char* text : {"0", "abc", ""}) {
            form.first->ChangeValue(text);
            EXPECT_TRUE(form.panel->Validate()) << text;
            EXPECT_TRUE(form.panel->TransferDataFromWindow()) << text;
            EXPECT_EQ(form.first->GetValue(), text);
        }
        EXPECT_TRUE(catcher.messages.empty());

        // Unedited, leaving limits the text without a text event and without marking it edited.
        form.first->ChangeValue("0");
        FocusField(form.first);
        FocusField(form.second);
        EXPECT_EQ(form.first->GetValue(), "1.0");
        EXPECT_FALSE(form.first->IsModified());
        EXPECT_EQ(textEvents, 0);

        // Typed keys are filtered against the range the page set last.
        GetFloatKeyFilter(form.second)->SetRange(-5, 5);
        // "-" may start a negative number, 7 would give -7 below -5, x is no digit, and 3 gives
        // -3.
        TypeInto(form.second, "-7x3", "-3");
        EXPECT_TRUE(form.second->IsModified());
        form.second->ChangeValue("-9");
        // ChangeValue cleared the modified mark, so it is set by hand to stand for an edit.
        // Limiting to -5.0 must keep it.
        form.second->MarkDirty();
        FocusField(form.first);
        EXPECT_EQ(form.second->GetValue(), "-5.0");
        EXPECT_TRUE(form.second->IsModified());
        EXPECT_TRUE(catcher.messages.empty());
    });
}

TEST(EntryValidators, IntKeyFilterTakesDecimalOrHexKeysAndIsReadLimited)
{
    RunInWindow([](wxFrame& frame) {
        MessageCatcher catcher;
        Form form(frame);
        SetIntKeyFilter(form.first, 0, 255, true);
        SetIntKeyFilter(form.second, 10, 2000);
        int textEvents = 0;
        form.first->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textEvents; });
        form.second->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textEvents; });

        FocusField(form.first);
        // 1 and 2 are taken, g and G are no hex digits, and A would make 12A, which is 298.
        TypeInto(form.first, "1gG2A", "12"); // 12A would be above FF
        FocusField(form.second);
        EXPECT_EQ(form.first->GetValue(), "12"); // leaving rewrites nothing
        // A and x are no decimal digits and a minus cannot lead to 10 or more. 3 alone is below 10
        // but may grow into 30.
        TypeInto(form.second, "3A-0x", "30");
        // The typed keys raised text events of their own, so the count starts again for the reads
        // below.
        textEvents = 0;

        // value is what a read returns; shown is the text left after a read that may rewrite the
        // field.
        struct Case {
            myTextCtrl* field;
            const char* text;
            int value;
            const char* shown;
        };
        // Hex 1FF is 511, limited to 255 and shown as FF. Text that is no number reads as 0
        // limited to the range, so zz gives 0 and 50ms gives 10, not 50.
        for (const Case& c :
             {Case{form.first, "12", 18, "12"}, Case{form.first, "1FF", 255, "FF"},
              Case{form.first, "", 0, "00"}, Case{form.first, "-3", 0, "00"}, Case{form.first, "zz", 0, "00"},
              Case{form.second, "5", 10, "10"}, Case{form.second, "", 10, "10"},
              Case{form.second, "50ms", 10, "10"}, Case{form.second, "99999999999", 2000, "2000"},
              Case{form.second, "750", 750, "750"}}) {
            SCOPED_TRACE(c.text);
            c.field->ChangeValue(c.text);
            EXPECT_TRUE(form.panel->Validate());
            // The plain read comes first because the second one, with true, may replace the text
            // it would be compared with.
            EXPECT_EQ(ReadIntKeyFilter(c.field), c.value);
            EXPECT_EQ(c.field->GetValue(), c.text); // a plain read leaves the text
            EXPECT_EQ(ReadIntKeyFilter(c.field, true), c.value);
            EXPECT_EQ(c.field->GetValue(), c.shown);
        }
        EXPECT_EQ(textEvents, 0);
        EXPECT_TRUE(catcher.messages.empty());

        // Only a field with this filter reads.
        SetFloatKeyFilter(form.second, 0, 10);
        form.second->ChangeValue("7");
        // A field with another kind of filter yields 0 and is not rewritten, even with true.
        EXPECT_EQ(ReadIntKeyFilter(form.second, true), 0);
        EXPECT_EQ(form.second->GetValue(), "7");
        EXPECT_EQ(ReadIntKeyFilter(form.panel), 0);
        EXPECT_EQ(ReadIntKeyFilter(nullptr), 0);
    });
}

TEST(EntryValidators, SetValidatorMaxRaisesTheLimitOfEitherFloatKindAndLeavesOthers)
{
    RunInWindow([](wxFrame& frame) {
        Form form(frame);
        double target = 0;
        SetFloatKeyFilter(form.first, 0.001, 1000);
        SetFloatValidator(form.second, 0.001, 1000, &target);
        SetValidatorMax(form.first, 60000);
        SetValidatorMax(form.second, 60000);
        // Only the maximum moves; the minimum of 0.001 stays.
        EXPECT_EQ(GetFloatKeyFilter(form.first)->Rule().Maximum(), 60000);
        EXPECT_EQ(GetFloatKeyFilter(form.first)->Rule().Minimum(), 0.001);
        EXPECT_EQ(dynamic_cast<FloatValidator*>(form.second->GetValidator())->Rule().Maximum(), 60000);
        int number = 0;
        // The integer validator replaces the filter on the first field. Its maximum must stay 10,
        // as only the two float kinds are raised.
        SetIntValidator(form.first, 0, 10, &number);
        SetValidatorMax(form.first, 60000);
        // A window without a validator and a null pointer are both passed over quietly.
        SetValidatorMax(form.panel, 60000);
        SetValidatorMax(nullptr, 60000);
        EXPECT_EQ(dynamic_cast<IntValidator*>(form.first->GetValidator())->Rule().Maximum(), 10);
    });
}

TEST(EntryValidators, EntryFieldSwallowsTheRightButton)
{
    RunInWindow([](wxFrame& frame) {
        Form form(frame);
        form.first->ChangeValue("12");
        // The event is built by hand and given straight to the field's handlers, so no pointer or
        // focus is needed.
        wxMouseEvent press(wxEVT_RIGHT_DOWN);
        press.SetId(form.first->GetId());
        press.SetEventObject(form.first);
        // Handled and not skipped means that a handler took the press and did not pass it on.
        EXPECT_TRUE(form.first->GetEventHandler()->ProcessEvent(press));
        EXPECT_FALSE(press.GetSkipped());
        EXPECT_EQ(form.first->GetValue(), "12");
    });
}

} // namespace
} // namespace talvex
