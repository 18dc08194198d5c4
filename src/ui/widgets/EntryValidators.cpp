/*
 * Connects text fields to the entry rules for numbers. A validator filters keys as they are typed,
 * may rewrite the text when the field loses focus, and checks and moves the value between field
 * and target when a dialog asks for it; the decisions on text are left to its rule. The free
 * functions attach validators to windows, or find one again to read the field or change its limit.
 */
#include "ui/widgets/EntryValidators.h"

#include "core/MessageBoxHook.h"
#include "core/NumberText.h"
#include "core/Translate.h"

#include <algorithm>
#include <string>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace talvex {
namespace {

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The rule works on UTF-8 bytes; the control counts characters.
std::size_t BytesBefore(const wxString& text, long position)
{
    if (position <= 0)
        return 0;
    // In a text such as "é5", position 1 lies after two bytes.
    return Utf8(text.Left(static_cast<std::size_t>(position))).size();
}

} // namespace

wxBEGIN_EVENT_TABLE(NumberValidator, wxValidator) EVT_CHAR(NumberValidator::OnChar)
    EVT_KILL_FOCUS(NumberValidator::OnKillFocus) wxEND_EVENT_TABLE()

        wxTextCtrl* NumberValidator::Field() const
{
    // Null when the validator sits on something other than a text control; the callers check for
    // that.
    return wxDynamicCast(GetWindow(), wxTextCtrl);
}

void NumberValidator::OnChar(wxKeyEvent& event)
{
    // The key is let through by default, and only a refusal below takes that back.
    event.Skip();
    wxTextCtrl* field = Field();
    if (field == nullptr)
        return;
    const auto key = static_cast<char32_t>(event.GetUnicodeKey());
    // Control characters such as Backspace and Tab, and keys that produce no character, bypass the
    // rule so that editing and navigation keep working.
    if (key < 32 || key == 127)
        return;
    const wxString text = field->GetValue();
    long from = 0;
    long to = 0;
    field->GetSelection(&from, &to);
    const long insertion = field->GetInsertionPoint();
    // The selection is passed along because the typed character would replace it.
    if (!rule.AcceptsKey(Utf8(text), BytesBefore(text, insertion), BytesBefore(text, from),
                         BytesBefore(text, to), key)) {
        wxBell();
        event.Skip(false);
    }
}

void NumberValidator::OnKillFocus(wxFocusEvent& event)
{
    wxTextCtrl* field = Field();
    if (field && RewritesOnLeave() && (field->IsModified() || !RewritesEditedOnly())) {
        // ChangeValue sends no text event but resets the modified mark, so the mark is read first
        // and set again afterwards.
        const bool modified = field->IsModified();
        field->ChangeValue(wxString::FromUTF8(rule.TextOnLeave(Utf8(field->GetValue()))));
        if (modified)
            field->MarkDirty();
    }
    // The native control has to see the focus change as well.
    event.Skip();
}

bool NumberValidator::Validate(wxWindow*)
{
    wxTextCtrl* field = Field();
    if (field == nullptr)
        return true;
    const std::string text = Utf8(field->GetValue());
    if (rule.ReadAccepted(text))
        return true;
    ShowMessageBox(Translate("Invalid entry"), rule.RejectionText(text));
    // Returns the operator to the field with its text selected, so that typing replaces the
    // rejected entry.
    field->SetFocus();
    field->SelectAll();
    return false;
}

bool NumberValidator::TransferToWindow()
{
    // A validator without a target has nothing to move and reports success, as a failure would
    // stop the transfer of the whole dialog.
    if (!HasTarget())
        return true;
    wxTextCtrl* field = Field();
    if (field == nullptr)
        return false;
    field->SetValue(wxString::FromUTF8(rule.Format(ReadTarget())));
    return true;
}

bool NumberValidator::TransferFromWindow()
{
    if (!HasTarget())
        return true;
    wxTextCtrl* field = Field();
    if (field == nullptr)
        return false;
    // Rejected text leaves the target with its former value.
    const auto value = rule.ReadAccepted(Utf8(field->GetValue()));
    if (!value)
        return false;
    WriteTarget(*value);
    return true;
}

namespace {

template <class Validator, class T> void Attach(wxWindow* window, T minimum, T maximum, T* target)
{
    Validator validator(target);
    validator.SetRange(minimum, maximum);
    // The window stores its own clone, so the local validator may go out of scope, but the range
    // has to be set before this call.
    window->SetValidator(validator);
}

} // namespace

void SetFloatValidator(wxWindow* window, double minimum, double maximum, double* target)
{
    Attach<FloatValidator>(window, minimum, maximum, target);
}

void SetIntValidator(wxWindow* window, int minimum, int maximum, int* target)
{
    Attach<IntValidator>(window, minimum, maximum, target);
}

void SetHexValidator(wxWindow* window, int minimum, int maximum, int* target)
{
    Attach<HexValidator>(window, minimum, maximum, target);
}

void SetIntKeyFilter(wxWindow* window, int minimum, int maximum, bool hexadecimal)
{
    window->SetValidator(IntKeyFilter(minimum, maximum, hexadecimal));
}

// Returns 0 when the window is not a text field with an IntKeyFilter; otherwise the result is
// brought into the filter's range.
int ReadIntKeyFilter(wxWindow* window, bool writeBack)
{
    auto* field = dynamic_cast<wxTextCtrl*>(window);
    const auto* filter = field ? dynamic_cast<IntKeyFilter*>(field->GetValidator()) : nullptr;
    if (filter == nullptr)
        return 0;
    const EntryRule& rule = filter->Rule();
    const std::string text = Utf8(field->GetValue());
    // A decimal beyond the int range stores its nearest limit, which the range then takes in.
    // An emptied field reads as the lowest value it allows, not as 0, which may lie outside.
    int parsed = 0;
    // A failed decimal reading that still left a non-zero value is one that hit a limit, so it
    // counts as a number.
    const bool number = rule.Kind() == EntryKind::Hex ? TextToHex(text, parsed)
                                                      : TextToIntClamped(text, parsed) || parsed != 0;
    const double lowest = rule.Minimum();
    // With a range of 5 to 100, "250" and "99999999999" both give 100, "3" gives 5, and an empty
    // field gives 5.
    const int value =
        static_cast<int>(number ? std::min(std::max<double>(parsed, lowest), rule.Maximum()) : lowest);
    const wxString shown = wxString::FromUTF8(rule.Format(value));
    // Text that already matches is not touched, which preserves the caret and the modified mark.
    if (writeBack && field->GetValue() != shown)
        field->ChangeValue(shown);
    return value;
}

void SetFloatKeyFilter(wxWindow* window, double minimum, double maximum, bool rewritesOnLeave)
{
    window->SetValidator(FloatKeyFilter(minimum, maximum, rewritesOnLeave));
}

FloatKeyFilter* GetFloatKeyFilter(wxWindow* window)
{
    return window ? dynamic_cast<FloatKeyFilter*>(window->GetValidator()) : nullptr;
}

void SetValidatorMax(wxWindow* window, double maximum)
{
    if (!window)
        return;
    // GetValidator returns the window's own copy, so the new limit takes effect there. Validators
    // of other kinds are left unchanged.
    if (auto* filter = dynamic_cast<FloatKeyFilter*>(window->GetValidator()))
        filter->SetMax(maximum);
    else if (auto* validator = dynamic_cast<FloatValidator*>(window->GetValidator()))
        validator->SetMax(maximum);
}

void KeptNumberField::ShowTaken()
{
    const std::string text = field->GetValue().utf8_string();
    // The kept text is the fallback for an entry that cannot be read, and is itself brought into
    // the range, which may have changed since it was stored.
    const std::string shown = rule.Format(rule.ReadClampedOr(text, rule.ReadClamped(kept)));
    // The text now shown becomes the fallback for the next call.
    kept = shown;
    if (text != shown)
        field->ChangeValue(wxString::FromUTF8(shown));
}

} // namespace talvex
