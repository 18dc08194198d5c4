#include "ui/dialogs/operation/MdiDialog.h"

#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>

#include <algorithm>

namespace talvex {

namespace {

constexpr int kMdiEntryMinWidth = 150; // at 96 dpi
constexpr int kMdiBorder = 5;
constexpr int kStopLabelRoom = 10; // at 96 dpi

wxFont MdiEntryFont()
{
    // Arial where the system has it, else its own swiss face.
    const wxString face = wxFontEnumerator::IsValidFacename("Arial") ? wxString("Arial") : wxString();
    return wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, face);
}

} // namespace

MdiDialog::MdiDialog(wxWindow* parent, wxWindowID, const wxPoint& pos, const wxSize& size)
{
    Create(parent, wxID_ANY, UiText("Talvex2 MDI"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP, "wxID_ANY");
    SetMaxSize(wxSize(kMaxWidth, -1));
    auto* column = new wxBoxSizer(wxVERTICAL);
    entry_ = new myTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                            wxDefaultValidator, "ID_TEXTCTRL1");
    entry_->SetMinSize(wxSize(FromDIP(kMdiEntryMinWidth), -1));
    entry_->SetFont(MdiEntryFont());
    column->Add(entry_, 0, wxALL | wxEXPAND, kMdiBorder);
    stop_ = new wxButton(this, wxID_ANY, UiText("Stop MDI Command"), wxDefaultPosition, wxDefaultSize,
                         wxBU_EXACTFIT, wxDefaultValidator, "ID_BUTTON1");
    // Fitted exactly, GTK draws the label up to the button's frame; the window's minimum
    // width then holds the label with room at either end.
    stop_->SetMinSize(wxSize(stop_->GetTextExtent(stop_->GetLabel()).x + 2 * FromDIP(kStopLabelRoom), -1));
    stop_->Disable();
    column->Add(stop_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kMdiBorder);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    entry_->Bind(wxEVT_TEXT_ENTER, &MdiDialog::OnTextEnter, this);
    stop_->Bind(wxEVT_BUTTON, &MdiDialog::OnStop, this);

    FixSize(size);

    SetTitle(wxString::Format(UiText("%s MDI"), wxString::FromUTF8(std::string(kProgramName))));
    if (pos != wxDefaultPosition)
        Move(pos);
    entry_->Bind(wxEVT_KEY_DOWN, &MdiDialog::OnKeyDown, this);
    Bind(wxEVT_CLOSE_WINDOW, &MdiDialog::OnClose, this);
    Bind(wxEVT_SHOW, &MdiDialog::OnShow, this);
}

void MdiDialog::FixSize(const wxSize& size)
{
    // Wider up to kMaxWidth, never narrower than fitted; the height is fixed.
    const wxSize frame = GetSize() - GetClientSize();
    const wxSize fitted = GetSizer()->CalcMin() + frame;
    const wxSize current(std::max(GetMinSize().x, fitted.x), fitted.y);
    wxSize clamped = size;
    clamped.SetWidth(std::clamp(clamped.GetWidth(), current.GetWidth(), std::max(current.GetWidth(), kMaxWidth)));
    clamped.SetHeight(current.GetHeight());
    SetMaxSize(wxDefaultSize);
    SetMinSize(current);
    SetMaxSize(wxSize(std::max(current.GetWidth(), kMaxWidth), current.GetHeight()));
    SetSize(clamped);
}

void MdiDialog::OnShow(wxShowEvent& event)
{
    event.Skip();
    // The entry's font takes effect once the window exists on the screen; until then its height
    // is measured too small, and the fixed height would squash the stop button.
    if (!event.IsShown() || sizeFixedShown_)
        return;
    sizeFixedShown_ = true;
    entry_->InvalidateBestSize();
    stop_->InvalidateBestSize();
    FixSize(GetSize());
    Layout();
}

void MdiDialog::SetCallbacks(std::function<void(const std::string&)> execute, std::function<void()> stop)
{
    execute_ = std::move(execute);
    stopCallback_ = std::move(stop);
}

void MdiDialog::ShowWithFocus()
{
    Show();
    Raise();
    entry_->SetFocus();
}

void MdiDialog::EnableInput(bool enable)
{
    if (!enable && entry_->HasFocus())
        refocus_ = true;
    entry_->Enable(enable);
    if (enable && refocus_)
        entry_->SetFocus();
}

void MdiDialog::EnableStop(bool enable)
{
    stop_->Enable(enable);
}

void MdiDialog::OnTextEnter(wxCommandEvent&)
{
    const std::string line = lines_.Enter(entry_->GetValue().utf8_string());
    entry_->Clear();
    stop_->Enable();
    if (execute_)
        execute_(line);
}

void MdiDialog::OnStop(wxCommandEvent&)
{
    if (stopCallback_)
        stopCallback_();
}

void MdiDialog::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        Hide();
        return;
    case WXK_UP:
        if (const std::optional<std::string> text = lines_.Up()) {
            entry_->ChangeValue(wxString::FromUTF8(*text));
            entry_->SetInsertionPointEnd();
        }
        return;
    case WXK_DOWN:
        entry_->ChangeValue(wxString::FromUTF8(lines_.Down()));
        entry_->SetInsertionPointEnd();
        return;
    default:
        event.Skip();
    }
}

void MdiDialog::OnClose(wxCloseEvent& event)
{
    // The close box only hides: the window keeps its history and goes with its parent.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    event.Skip();
}

} // namespace talvex
