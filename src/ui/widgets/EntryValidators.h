#pragma once
// Validators that bind a numeric text field to a dialog's double or int: typed keys are
// filtered so the text can only become a number in the field's range, leaving the field
// rewrites it in the system's number form within the range, and the dialog's data transfer
// copies the variable in and out. A dialog is not accepted while a field holds no number inside
// its range: the operator is told which and the field keeps the text. The key-filter forms at
// the end refuse no dialog. GUI thread only.
#include "core/EntryRule.h"

#include <wx/validate.h>

#include <string>

class wxKeyEvent;
class wxFocusEvent;
class wxTextCtrl;
class wxWindow;

namespace talvex {

// The scheme the three validators share; they differ in their rule and the variable's type.
class NumberValidator : public wxValidator {
public:
    const EntryRule& Rule() const { return rule; }

    // Refuses (with a message, the field focused and its text kept) a text that is no number
    // inside the range.
    bool Validate(wxWindow* parent) override;
    // Writes the variable into the field; without a variable nothing happens.
    bool TransferToWindow() override;
    // Stores the field's number in the variable when it is accepted; otherwise fails and leaves
    // the variable as it was.
    bool TransferFromWindow() override;

protected:
    explicit NumberValidator(const EntryRule& rule) : rule(rule) {}
    NumberValidator(const NumberValidator& other) : wxValidator(other), rule(other.rule) {}

    virtual bool HasTarget() const = 0;
    virtual double ReadTarget() const = 0;
    virtual void WriteTarget(double value) = 0;
    // Leaving the field rewrites its text within the range.
    virtual bool RewritesOnLeave() const { return true; }
    // With the rewrite, only text the operator edited is rewritten.
    virtual bool RewritesEditedOnly() const { return false; }

    EntryRule rule;

private:
    wxTextCtrl* Field() const;
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// A number validator bound to a variable of type T (not owned; null binds nothing).
template <class T> class BoundValidator : public NumberValidator {
protected:
    BoundValidator(const EntryRule& rule, T* target) : NumberValidator(rule), target(target) {}
    BoundValidator(const BoundValidator& other) = default;

    bool HasTarget() const override { return target != nullptr; }
    double ReadTarget() const override { return static_cast<double>(*target); }
    void WriteTarget(double value) override { *target = static_cast<T>(value); }

private:
    T* target;
};

class FloatValidator : public BoundValidator<double> {
public:
    // Range 0 .. the largest double until set.
    explicit FloatValidator(double* target) : BoundValidator(EntryRule::Float(), target) {}
    FloatValidator(const FloatValidator& other) = default;
    wxObject* Clone() const override { return new FloatValidator(*this); }

    void SetMin(double minimum) { rule.SetMin(minimum); }
    void SetMax(double maximum) { rule.SetMax(maximum); }
    void SetRange(double minimum, double maximum) { rule.SetRange(minimum, maximum); }
};

class IntValidator : public BoundValidator<int> {
public:
    // Range 0 .. INT_MAX until set.
    explicit IntValidator(int* target) : BoundValidator(EntryRule::Int(), target) {}
    IntValidator(const IntValidator& other) = default;
    wxObject* Clone() const override { return new IntValidator(*this); }

    void SetRange(int minimum, int maximum) { rule.SetRange(minimum, maximum); }
};

class HexValidator : public BoundValidator<int> {
public:
    // Range 0 .. INT_MAX, eight digits until set.
    explicit HexValidator(int* target) : BoundValidator(EntryRule::Hex(), target) {}
    HexValidator(const HexValidator& other) = default;
    wxObject* Clone() const override { return new HexValidator(*this); }

    void SetRange(int minimum, int maximum) { rule.SetRange(minimum, maximum); }
    // The maximum and with it the digits shown: 2 below 256, 4 below 65536, else 8.
    void SetMaxValue(int maximum) { rule.SetMaxValue(maximum); }
};

// The key filter of an IntValidator (or, hexadecimal, of a HexValidator) alone: it refuses no
// dialog and leaves the text as it stands, for a field that shows what the program puts there, in
// range or not. Its owner reads the text itself (ReadIntKeyFilter).
class IntKeyFilter : public NumberValidator {
public:
    IntKeyFilter(int minimum, int maximum, bool hexadecimal = false)
        : NumberValidator(hexadecimal ? EntryRule::Hex(minimum, maximum) : EntryRule::Int(minimum, maximum))
    {
    }
    IntKeyFilter(const IntKeyFilter& other) = default;
    wxObject* Clone() const override { return new IntKeyFilter(*this); }
    bool Validate(wxWindow*) override { return true; }

protected:
    bool HasTarget() const override { return false; }
    double ReadTarget() const override { return 0.0; }
    void WriteTarget(double) override {}
    bool RewritesOnLeave() const override { return false; }
};

// The key filter of a FloatValidator with its rewrite on leaving, bound to no variable: it never
// refuses a dialog, so a field that shows a stored value outside its range (a disabled field of
// another machine kind) cannot hold its dialog open. Its owner reads the text itself
// (EntryRule::ReadClamped for an edited field). Without the rewrite the owner shows what it took
// when the field is left (an emptied field the value it kept).
class FloatKeyFilter : public NumberValidator {
public:
    FloatKeyFilter(double minimum, double maximum, bool rewritesOnLeave = true)
        : NumberValidator(EntryRule::Float(minimum, maximum)), rewritesOnLeave(rewritesOnLeave)
    {
    }
    FloatKeyFilter(const FloatKeyFilter& other) = default;
    wxObject* Clone() const override { return new FloatKeyFilter(*this); }
    bool Validate(wxWindow*) override { return true; }

    void SetMin(double minimum) { rule.SetMin(minimum); }
    void SetMax(double maximum) { rule.SetMax(maximum); }
    void SetRange(double minimum, double maximum) { rule.SetRange(minimum, maximum); }
    // Leaving the field leaves a number the program showed as it is, outside the range or not,
    // for an owner that reads unedited text as it stands: an untouched field gives back what it
    // was given.
    void RewriteEditedOnly() { editedOnly = true; }

protected:
    bool HasTarget() const override { return false; }
    double ReadTarget() const override { return 0.0; }
    void WriteTarget(double) override {}
    bool RewritesOnLeave() const override { return rewritesOnLeave; }
    bool RewritesEditedOnly() const override { return editedOnly; }

private:
    bool rewritesOnLeave;
    bool editedOnly = false;
};

// Attach a validator with that range and variable to a text field (the window keeps a copy).
void SetFloatValidator(wxWindow* window, double minimum, double maximum, double* target);
void SetIntValidator(wxWindow* window, int minimum, int maximum, int* target);
void SetHexValidator(wxWindow* window, int minimum, int maximum, int* target);
// Hexadecimal: the digits A-F in either case pass as well and the text reads as hexadecimal.
void SetIntKeyFilter(wxWindow* window, int minimum, int maximum, bool hexadecimal = false);
// The number of a field with an IntKeyFilter, limited to the filter's range; a text that is no
// number gives the minimum. Write back puts that number into the field in the filter's form
// (without a text event), so the operator sees what was taken. 0 for any other window.
int ReadIntKeyFilter(wxWindow* window, bool writeBack = false);
void SetFloatKeyFilter(wxWindow* window, double minimum, double maximum, bool rewritesOnLeave = true);
// The field's FloatKeyFilter, or null when it has none.
FloatKeyFilter* GetFloatKeyFilter(wxWindow* window);
// The maximum of the window's FloatKeyFilter or FloatValidator; any other window is left alone.
void SetValidatorMax(wxWindow* window, double maximum);

// A number field and the value it keeps while it holds no number.
struct KeptNumberField {
    wxTextCtrl* field;
    EntryRule rule;
    std::string kept;

    // The field shows what it gives its dialog: its number within the range, or without one the
    // value it kept (without a text event).
    void ShowTaken();
};

} // namespace talvex
