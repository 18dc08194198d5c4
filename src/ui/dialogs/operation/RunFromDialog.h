#pragma once
// "Resume Program": asked before an interrupted program starts again after the machine moved or
// another line was selected. Shows the warnings that apply, offers the three ways to continue
// and collects the approach settings; RunFromForm holds the rules and stores the answer.
#include "interp/RunFrom.h"

#include <cstdint>
#include <functional>
#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class RunFromDialog : public wxDialog {
public:
    explicit RunFromDialog(wxWindow* parent);

    // Shows the dialog modally for the execution-state flags. 0 Cancel (nothing stored but
    // what choosing start-immediately stored), 1 start immediately, 2 retract-move-plunge,
    // 3 cursor back. A test passes its own modal loop.
    using ModalRunner = std::function<int(wxDialog&)>;
    int Run(std::uint32_t flags, const ModalRunner& runModal = {});
    bool IsRapidXY() const;

    wxStaticBitmap* GetCautionPicture() const { return cautionPicture; }
    wxStaticText* GetCautionText() const { return cautionText; }
    wxStaticBitmap* GetCursorPicture() const { return cursorPicture; }
    wxStaticText* GetCursorText() const { return cursorText; }
    wxTextCtrl* GetSafeZField() const { return safeZField; }
    wxTextCtrl* GetFeedField() const { return feedField; }
    wxCheckBox* GetRapidBox() const { return rapidBox; }
    wxRadioButton* GetRetractButton() const { return retractButton; }
    wxRadioButton* GetImmediateButton() const { return immediateButton; }
    wxRadioButton* GetCursorBackButton() const { return cursorBackButton; }

private:
    void OnChoice(wxCommandEvent& event);
    void OnRapidBox(wxCommandEvent& event);
    // The box as the form has it.
    void ShowRapidBox();

    RunFromForm form;
    wxStaticBitmap* cautionPicture = nullptr;
    wxStaticText* cautionText = nullptr;
    wxStaticBitmap* cursorPicture = nullptr;
    wxStaticText* cursorText = nullptr;
    wxTextCtrl* safeZField = nullptr;
    wxTextCtrl* feedField = nullptr;
    wxCheckBox* rapidBox = nullptr;
    wxRadioButton* retractButton = nullptr;
    wxRadioButton* immediateButton = nullptr;
    wxRadioButton* cursorBackButton = nullptr;
};

} // namespace talvex
