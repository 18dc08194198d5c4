/*
 * Turns an AskRequest into a dialog and writes the operator's answer back into the same request.
 * ShowAskRequest chooses by kind: kMessage becomes a message box, everything else an AskMsgDialog
 * with value fields. Both ways show their dialog through RunDialog, so one runner can stand in for
 * ShowModal in either. InstallAskPresenter registers a callback that ties these prompts to a
 * parent window.
 */
#include "ui/dialogs/common/AskPresenter.h"

#include "core/NumberText.h"
#include "interp/AskRequest.h"
#include "ui/dialogs/common/AskMsgDialog.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <climits>
#include <vector>
#include <wx/bitmap.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace talvex {
namespace {

// An empty std::function tests as false, so the default argument of ShowAskRequest ends in a plain
// ShowModal.
int RunDialog(wxDialog& dialog, const AskModalRunner& run)
{
    return run ? run(dialog) : dialog.ShowModal();
}

// Clamped while still a double, because converting a value outside the int range is undefined. A
// limit of 1e12 becomes INT_MAX, 2147483647.
int ToIntLimit(double limit)
{
    return static_cast<int>(std::clamp(limit, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The result tells yes from no, the return value tells an answer from a cancel. No gives result 0
// and true; Cancel gives result 0 and false.
bool ShowMessage(AskRequest& request, wxWindow* parent, const AskModalRunner& run)
{
    wxMessageDialog dialog(parent, wxString::FromUTF8(request.GetMessage()),
                           wxString::FromUTF8(request.GetCaption()), request.GetStyle());
    const int answer = RunDialog(dialog, run);
    if (answer == wxID_OK || answer == wxID_YES) {
        request.SetResult(1);
        return true;
    }
    request.SetResult(0);
    return answer == wxID_NO;
}

void ShowPicture(AskMsgDialog& dialog, const std::string& file)
{
    const wxBitmap picture = LoadPicture(file);
    if (picture.IsOk())
        dialog.GetPicture()->SetBitmap(picture);
    else
        dialog.GetPicture()->Hide();
}

// Only a kForm request gets a picture, a heading and a result. Other kinds report through the
// return value and the values alone.
bool ShowValues(AskRequest& request, wxWindow* parent, const AskModalRunner& run)
{
    const bool form = request.GetKind() == AskRequest::kForm;
    AskMsgDialog dialog(parent);
    dialog.SetTitle(wxString::FromUTF8(request.GetCaption()));
    dialog.GetMessageText()->SetLabel(wxString::FromUTF8(request.GetMessage()));
    if (form)
        ShowPicture(dialog, request.GetPicture());
    if (!form || request.GetHeading().empty())
        dialog.GetHeading()->Hide();
    else
        dialog.GetHeading()->SetLabel(wxString::FromUTF8(request.GetHeading()));

    // No more fields than there are ids: of 12 entries the first ten are shown and the last two
    // keep their values.
    const int count = std::min(request.GetCount(), static_cast<int>(AskMsgDialog::kMaxFields));
    // The validators write into these; sized up front so the addresses stay put.
    std::vector<int> ints(static_cast<std::size_t>(count));
    // Both vectors have a slot for every entry although each entry uses just one of them, so the
    // same index fits entry, field and slot.
    std::vector<double> numbers(static_cast<std::size_t>(count));
    wxPanel* panel = dialog.GetPanel();
    for (int i = 0; i < count; ++i) {
        const AskValue& entry = request.GetEntry(i);
        const auto slot = static_cast<std::size_t>(i);
        const std::string text =
            entry.integer ? FormatInt(static_cast<int>(entry.value)) : FormatFixed(entry.value, 9, true);
        auto* field = new myTextCtrl(panel, dialog.FieldId(i), wxString::FromUTF8(text), wxDefaultPosition,
                                     wxDefaultSize, wxTE_PROCESS_ENTER | wxTE_RIGHT, wxDefaultValidator,
                                     "ID_TEXTCTRL1");
        if (entry.integer) {
            // The cast cuts off decimals just as the field's text does: 2.7 starts as 2 in both.
            ints[slot] = static_cast<int>(entry.value);
            SetIntValidator(field, ToIntLimit(entry.minimum), ToIntLimit(entry.maximum), &ints[slot]);
        } else {
            numbers[slot] = entry.value;
            SetFloatValidator(field, entry.minimum, entry.maximum, &numbers[slot]);
        }
        auto* label = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(entry.label), wxDefaultPosition,
                                       wxDefaultSize, 0, "ID_STATICTEXT1");
        dialog.GetValueGrid()->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        dialog.GetValueGrid()->Add(field, 1, wxALL | wxEXPAND, 5);
        dialog.BindEnterNavigation(i, i == count - 1);
    }
    // The constructor fitted the dialog while its texts and grid were still empty, so it is
    // measured again now that they are filled.
    dialog.GetSizer()->Fit(&dialog);
    dialog.GetSizer()->SetSizeHints(&dialog);

    const int answer = RunDialog(dialog, run);
    if (answer == wxID_OK || answer == wxID_YES) {
        // OK and Enter in the last field both ran the validators' transfer already.
        for (int i = 0; i < count; ++i) {
            const auto slot = static_cast<std::size_t>(i);
            // The two branches share the type double, which holds every 32-bit int exactly. On No
            // or Cancel this loop is not reached and the request keeps its old values.
            request.SetValue(request.GetEntry(i).integer ? ints[slot] : numbers[slot], i);
        }
        if (form)
            request.SetResult(1);
        return true;
    }
    if (form)
        request.SetResult(0);
    return answer == wxID_NO;
}

} // namespace

bool ShowAskRequest(AskRequest& request, wxWindow* parent, const AskModalRunner& run)
{
    if (request.GetKind() == AskRequest::kMessage)
        return ShowMessage(request, parent, run);
    return ShowValues(request, parent, run);
}

void InstallAskPresenter(wxWindow* parent)
{
    // The callback keeps the bare pointer, so a parent that is not null must live as long as the
    // presenter stays installed.
    SetAskPresenter([parent](AskRequest& request) { return ShowAskRequest(request, parent); });
}

} // namespace talvex
