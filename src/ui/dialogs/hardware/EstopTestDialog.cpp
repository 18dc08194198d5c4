/*
 * Runs a safety test as separate modal phases on one dialog, with the decisions left to a model.
 * RunPhase starts the model's phase, copies its prompt and enabled states into the controls and
 * blocks in ShowModal. A 50 ms timer polls the model meanwhile and ends the phase once the awaited
 * state is seen; an accepted password ends it the same way. The model reaches the driver and the
 * user accounts through ports, and it lives as long as the dialog, so both phases share it.
 */
#include "ui/dialogs/hardware/EstopTestDialog.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "driver/TalvDriver.h"
#include "io/IoMapping.h"
#include "machine/MachineSettings.h"
#include "ui/widgets/Pictures.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/windowid.h>

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

struct EstopTestIds {
    wxWindowID arrow, picture, explanation, prompt, redundant, label, password;
};

// One set of ids, reserved on the first call and used again by each later dialog.
const EstopTestIds& EstopIds()
{
    static const EstopTestIds ids{wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
                                  wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
                                  wxIdManager::ReserveId()};
    return ids;
}

constexpr int kArrowWidth = 16, kArrowHeight = 15;

// Inside the arrow pointing down: a shaft over the upper half, a head below it.
bool InEstopArrow(int x, int y)
{
    // The centre lies between two pixels: (16 - 1) / 2 = 7.5. The shaft, rows 0 to 6, thus covers
    // x = 6 to 9. The head starts at row 7 with a half width of 7.5, all 16 pixels, and narrows to
    // 0.5 at row 14, which leaves x = 7 and 8.
    const double cx = (kArrowWidth - 1) / 2.0;
    if (y < 7)
        return std::abs(x - cx) <= 2.0;
    return std::abs(x - cx) <= (kArrowHeight - 1 - y) + 0.5;
}

// A white arrow with a black outline on a transparent ground.
wxBitmap ArrowPicture(bool down)
{
    wxImage image(kArrowWidth, kArrowHeight);
    image.InitAlpha();
    for (int y = 0; y < kArrowHeight; ++y) {
        for (int x = 0; x < kArrowWidth; ++x) {
            // The up arrow is the down arrow mirrored: row 0 of the picture takes row 14 of the
            // shape. The neighbour test below stays in shape coordinates, so one test serves both
            // directions.
            const int row = down ? y : kArrowHeight - 1 - y;
            bool inside = InEstopArrow(x, row);
            bool edge = false;
            if (inside) {
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = row + dy;
                    // An inside pixel is outline when one of its four direct neighbours is outside
                    // the shape or the picture. The bounds are needed because the head touches
                    // both sides and the bottom, where the outline would otherwise depend on
                    // coordinates beyond the picture.
                    edge = edge || nx < 0 || ny < 0 || nx >= kArrowWidth || ny >= kArrowHeight || !InEstopArrow(nx, ny);
                }
            }
            const unsigned char level = edge ? 0 : 255;
            image.SetRGB(x, y, level, level, level);
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    }
    return wxBitmap(image);
}

// The active driver is looked up on each call, not stored, so the ports follow a driver that is
// started or stopped while the dialog exists. Without a driver the keep-alive does nothing and
// reading the inputs reports failure.
EstopTestModel::Ports EstopDriverPorts()
{
    EstopTestModel::Ports ports;
    ports.keepAlive = [](std::uint32_t id) {
        if (TalvDriver* driver = ActiveDriver())
            driver->KeepAlive(id, true);
    };
    ports.getInputs = [](std::uint32_t id, std::uint32_t& inputs) {
        TalvDriver* driver = ActiveDriver();
        return driver != nullptr && driver->GetInputs(id, &inputs);
    };
    EstopTestModel::BindUsers(ports, GetUserManagement());
    return ports;
}

} // namespace

EstopTestDialog::EstopTestDialog(wxWindow* parent, wxWindowID id)
    : model_(EstopDriverPorts(), GetMachineSettings().RedundantCircuit), timer_(this)
{
    Create(parent, id, UiText("Safety Test"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    arrows_[0] = ArrowPicture(true);
    arrows_[1] = ArrowPicture(false);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* pictures = new wxBoxSizer(wxVERTICAL);
    // A fully transparent placeholder of 32 by 30 pixels, shown until RunPhase sets the first
    // arrow. InitAlpha alone does not make it transparent, so the alpha bytes are cleared
    // explicitly.
    wxImage blank(32, 30);
    blank.InitAlpha();
    std::fill(blank.GetAlpha(), blank.GetAlpha() + 32 * 30, static_cast<unsigned char>(0));
    const wxBitmap empty(blank);
    arrow_ = new wxStaticBitmap(this, EstopIds().arrow, empty, wxDefaultPosition, wxSize(32, 30), wxSIMPLE_BORDER,
                                "ID_STATICBITMAP2");
    pictures->Add(arrow_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    auto* picture = new wxStaticBitmap(this, EstopIds().picture, LoadOwnPicture(GetImagesDir() + "Reset.png"),
                                       wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER, "ID_STATICBITMAP1");
    pictures->Add(picture, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    row->Add(pictures, 0, wxALL | wxALIGN_TOP, 5);

    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(this, EstopIds().explanation,
                                UiText("To verify that the right hardware is selected and the\nsafety switch is "
                                       "working a short test is necessary."),
                                wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1"),
               0, wxALL | wxEXPAND, 5);
    prompt_ = new wxStaticText(this, EstopIds().prompt, wxString(), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2");
    wxFont bold = prompt_->GetFont();
    bold.MakeBold();
    prompt_->SetFont(bold);
    // Both phases fit: the dialog is laid out once, as wide as the longer prompt.
    int widest = 0;
    for (bool press : {true, false})
        widest = std::max(widest,
                          prompt_->GetTextExtent(wxString::FromUTF8(EstopTestModel::PromptText(press))).GetWidth());
    prompt_->SetMinSize(wxSize(widest, -1));
    texts->Add(prompt_, 0, wxALL | wxEXPAND, 5);
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    redundant_ = new wxCheckBox(this, EstopIds().redundant, UiText("Machine has redundant safety circuit"),
                                wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    // This box and the password field stay locked until RunPhase asks the model for their states.
    redundant_->Disable();
    grid->Add(redundant_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(this, EstopIds().label, UiText("Password to override test"), wxDefaultPosition,
                               wxDefaultSize, 0, "ID_STATICTEXT3"),
              0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Masked: the override is an account's password.
    password_ = new wxTextCtrl(this, EstopIds().password, wxString(), wxDefaultPosition, wxSize(140, -1),
                               wxTE_PROCESS_ENTER | wxTE_PASSWORD, wxDefaultValidator, "ID_TEXTCTRL1");
    password_->Disable();
    grid->Add(password_, 1, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    texts->Add(grid, 0, wxALL, 0);
    row->Add(texts, 1, wxALL | wxEXPAND, 5);
    outer->Add(row, 1, wxALL | wxEXPAND, 0);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    outer->Add(buttons, 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(outer);
    Centre();

    redundant_->Bind(wxEVT_CHECKBOX, &EstopTestDialog::OnRedundantClicked, this);
    password_->Bind(wxEVT_TEXT_ENTER, &EstopTestDialog::OnPasswordEnter, this);
    Bind(wxEVT_TIMER, &EstopTestDialog::OnPollTimer, this, timer_.GetId());
    // Polling starts before the first phase is shown and goes on between phases; OnPollTimer ends
    // the dialog only while it is modal.
    timer_.Start(50);
}

EstopTestDialog::~EstopTestDialog()
{
    timer_.Stop();
}

// The phase must be started first, since the prompt and the enabled states are then read from the
// model. The first module is looked up for each phase. Cancel makes the result false.
bool EstopTestDialog::RunPhase(bool press)
{
    model_.StartPhase(press, GetIoMapping().FirstModule());
    prompt_->SetLabel(wxString::FromUTF8(model_.Prompt()));
    arrowDown_ = press;
    arrow_->SetBitmap(arrows_[press ? 0 : 1]);
    redundant_->Enable(model_.RedundantBoxEnabled());
    password_->Enable(model_.PasswordFieldEnabled());
    Layout();
    return ShowModal() == wxID_OK;
}

void EstopTestDialog::OnPollTimer(wxTimerEvent&)
{
    // Poll comes first so that the model is polled on every tick, even when no modal run can be
    // ended.
    if (model_.Poll() && IsModal())
        EndModal(wxID_OK);
}

void EstopTestDialog::OnRedundantClicked(wxCommandEvent&)
{
    // The model must know the new tick before it is asked whether the password field may be used.
    model_.SetRedundantTicked(redundant_->GetValue());
    password_->Enable(model_.PasswordFieldEnabled());
}

void EstopTestDialog::OnPasswordEnter(wxCommandEvent&)
{
    // The text is copied and the field cleared before the check, so the password does not stay in
    // the field whether it is accepted or refused.
    const std::string typed = password_->GetValue().utf8_string();
    password_->Clear();
    if (model_.TryOverride(typed)) {
        if (IsModal())
            EndModal(wxID_OK);
        return;
    }
    password_->Enable(model_.PasswordFieldEnabled());
    // No poll ends the phase under the open refusal.
    timer_.Stop();
    wxMessageBox(UiText(EstopTestModel::RefusalText()), UiText("Safety Test"), wxOK | wxCENTRE, nullptr);
    timer_.Start(50);
}

} // namespace talvex
