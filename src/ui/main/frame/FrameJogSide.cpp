// The main window's jogging, overrides, live read-outs, statistics and axis-dependent layout.
#include "ui/main/frame/FrameJogSide.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "interp/FrontEnd.h"
#include "interp/PrgExecState.h"
#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "ui/main/control/UsbHandwheels.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/control/pages/AxisLayout.h"
#include "ui/main/registry/GUI_Handler.h"
#include "views/CoordDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace talvex {

namespace {

// A coordinate display as the refresh and the layout see it.
class CoordDisplayView final : public CoordView {
public:
    // Holds only a reference, so the display must outlive this adapter. Calls go straight through,
    // with no state kept here.
    explicit CoordDisplayView(CoordDisplay& display) : display_(display) {}
    void CreateAxisRows(const AxisFilter& filter) override { display_.CreateAxisRows(filter); }
    void ShowStatusRows(bool feed, bool spindle, bool voltage, bool load) override
    {
        display_.ShowStatusRows(feed, spindle, voltage, load);
    }
    bool SetPositions(const AxisVector& work) override { return display_.SetPositions(work); }
    // The display knows its read-outs by number: label 1 is the feed, label 2 the spindle speed
    // and label 3 the plasma voltage.
    void SetFeed(double feed) override { display_.SetLabel1(feed); }
    void SetSpindleSpeed(double speed) override { display_.SetLabel2(speed); }
    void SetPlasmaVoltage(double volts) override { display_.SetLabel3(volts); }
    void SetLoad(double percent) override { display_.SetLoad(percent); }
    void SetHighlight(bool on) override { display_.SetHighlight(on); }
    void SetHighlight2(bool on) override { display_.SetHighlight2(on); }

private:
    CoordDisplay& display_;
};

// The jog buttons by member, in the order of JogButton.
std::array<wxBitmapButton*, 22> JogButtonsOf(const Talvex2Frame& f)
{
    // OnJogMouse casts a position in this array to JogButton, so the order here and in that
    // enumeration must change together. The eight XY directions come first, then the two buttons
    // of each further axis.
    return {f.jogXUp, f.xUpYUp,   f.jogYUp,  f.xDownYUp, f.jogXDown, f.xDownYDown, f.jogYDown, f.xUpYDown,
            f.jogZUp, f.jogZDown, f.jogACcw, f.jogACw,   f.jogBCcw,  f.jogBCw,     f.jogCCcw,  f.jogCCw,
            f.jogUUp, f.jogUDown, f.jogVUp,  f.jogVDown, f.jogWUp,   f.jogWDown};
}

// The windows laid out by a sizer, and with `controls` every other window too.
void ForgetBestSizes(wxWindow* window, bool controls)
{
    // A window with a sizer derives its best size from its children, so that size is dropped on
    // every pass. Plain controls keep their measured size unless the caller asks for them too. The
    // recursion reaches all descendants, also below windows that are skipped themselves.
    if (controls || window->GetSizer())
        window->InvalidateBestSize();
    for (wxWindow* child : window->GetChildren())
        ForgetBestSizes(child, controls);
}

// Accepts null, so callers can pass table entries for controls that were not created.
void ShowWindow(wxWindow* window, bool show)
{
    if (window)
        window->Show(show);
}

} // namespace

// ---- the side ------------------------------------------------------------------------------

FrameJogSide::FrameJogSide(Talvex2Frame& frame)
    : jog(*this, frame.MachineSide().state.ActionState),
      overrides(*this, frame.MachineSide().state.ActionState), refresh(*this, overrides), frame_(frame)
{
}

FrameJogSide::~FrameJogSide() = default;

void FrameJogSide::SetSpeedList(const std::vector<std::string>& items)
{
    // Refilling the list also drops its selection; the entry has to be selected again afterwards.
    frame_.listBox1->Clear();
    for (const std::string& item : items)
        frame_.listBox1->Append(wxString::FromUTF8(item));
}

void FrameJogSide::SelectSpeedItem(int position)
{
    // A position past the end is ignored and the old selection stays. wxNOT_FOUND, which is -1,
    // passes the test and clears the selection.
    if (position < static_cast<int>(frame_.listBox1->GetCount()))
        frame_.listBox1->SetSelection(position);
}

void FrameJogSide::SetStepList(const std::vector<std::string>& items)
{
    frame_.listBox2->Clear();
    for (const std::string& item : items)
        frame_.listBox2->Append(wxString::FromUTF8(item));
}

void FrameJogSide::SelectStepItem(int position)
{
    // The same limits as for the speed list: too large is ignored, wxNOT_FOUND deselects.
    if (position < static_cast<int>(frame_.listBox2->GetCount()))
        frame_.listBox2->SetSelection(position);
}

void FrameJogSide::SetCustomStepBox(bool checked)
{
    frame_.checkBox4->SetValue(checked);
}

void FrameJogSide::ClearCustomStepText()
{
    // ChangeValue sends no text event, unlike SetValue, so emptying the field from the program
    // does not come back as something the user typed.
    frame_.textCtrl5->ChangeValue(wxString());
}

std::string FrameJogSide::CustomStepText()
{
    return frame_.textCtrl5->GetValue().utf8_string();
}

void FrameJogSide::ShowJogSpeed(double speed, bool rapid)
{
    frame_.guiHandler->ShowJogSpeed(speed, rapid);
}

bool FrameJogSide::RoundPosition()
{
    return frame_.checkBox3->GetValue();
}

void FrameJogSide::SetRoundPosition(bool on)
{
    frame_.checkBox3->SetValue(on);
}

int FrameJogSide::OnlyXYChoice()
{
    return frame_.choice5->GetSelection();
}

void FrameJogSide::SetOnlyXYChoice(int choice)
{
    // Unlike the two lists, a negative choice is refused as well, so an unusable value leaves the
    // current choice as it is.
    if (choice >= 0 && choice < static_cast<int>(frame_.choice5->GetCount()))
        frame_.choice5->SetSelection(choice);
}

bool FrameJogSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

bool FrameJogSide::CheckMotionAllowed(bool inMaintenance, bool withDoorOpen)
{
    return frame_.CheckMotionAllowed(inMaintenance, withDoorOpen);
}

bool FrameJogSide::CheckHoming(bool proceed)
{
    return frame_.CheckHoming(proceed);
}

void FrameJogSide::PrintMessage(const std::string& text)
{
    Print(text);
}

void FrameJogSide::ResetHandWheel()
{
    // Neither the hotkey table nor its handwheel needs to exist; without one of them there is
    // nothing to reset.
    if (HandWheel* wheel = frame_.hotkeys ? frame_.hotkeys->GetHandWheel() : nullptr)
        wheel->Reset(false);
}

void FrameJogSide::StartTimer1()
{
    frame_.StartTimer1();
}

void FrameJogSide::MarkMoved()
{
    // Without a program state there is nothing to mark, and the call has no effect.
    if (frame_.prgExecState)
        frame_.prgExecState->MarkMoved();
}

void FrameJogSide::EnableJogging()
{
    frame_.EnableJogging();
}

bool FrameJogSide::CheckRight(RightId right)
{
    // This overload always asks silently, while the one with two parameters lets its caller
    // decide.
    return GetUserManagement().CheckRight(right, true);
}

void FrameJogSide::ShowOverride(int widgetKey, double percent)
{
    frame_.guiHandler->SetWidgetValue(widgetKey, percent);
}

CoordView* FrameJogSide::ActiveDisplay()
{
    // The shown display is found by comparing pointers, and its index leads to the adapter kept by
    // Display. No shown display, or one that is not among the four, gives nullptr, which callers
    // must expect.
    for (int i = 0; i < 4; ++i)
        if (frame_.shownCoordDisplay && frame_.shownCoordDisplay == frame_.coordDisplays[i].get())
            return Display(i);
    return nullptr;
}

CoordView* FrameJogSide::Display(int index)
{
    if (index < 0 || index >= 4)
        return nullptr;
    // A reference into the stored adapters, so the assignment below keeps the new one for later
    // calls. If the display is still missing the entry stays empty, nullptr is returned and the
    // next call tries again. The side keeps ownership of the adapter.
    std::unique_ptr<CoordView>& view = views_[static_cast<std::size_t>(index)];
    // The displays are made during the window's construction, maybe after this side.
    if (!view && frame_.coordDisplays[index])
        view = std::make_unique<CoordDisplayView>(*frame_.coordDisplays[index]);
    return view.get();
}

bool FrameJogSide::IsProgramRunning()
{
    // Before the program state exists this answers false, the same as for a program that is not
    // running.
    return frame_.prgExecState && frame_.prgExecState->IsRunning();
}

void FrameJogSide::SetToolPosition(const AxisVector& machine, bool idle)
{
    // The 3-D canvas may be absent; the position is then dropped and not remembered.
    if (frame_.glCanvas1)
        frame_.glCanvas1->SetToolPosition(machine, idle);
}

void FrameJogSide::UpdateOutputButtons(bool plasma)
{
    // Spindle and coolant buttons are refreshed on every call, the THC buttons only when the
    // caller says that the machine is a plasma one.
    EstopHandling& estop = frame_.MachineSide().estop;
    estop.UpdateSpindleButtons();
    estop.UpdateCoolantButtons();
    if (plasma)
        estop.UpdateThcButtons();
}

void FrameJogSide::ShowTool(const std::string& text, const std::string& tip)
{
    frame_.guiHandler->SetWidgetText(GUI_Handler::KeyToolText, text);
    frame_.guiHandler->SetControlToolTip(GUI_Handler::KeyToolText, tip);
}

void FrameJogSide::ShowTimes(const std::string& total, const std::string& user)
{
    // Set without text events, so the refresh of these fields is not taken for an edit.
    frame_.textCtrl3->ChangeValue(wxString::FromUTF8(total));
    frame_.textCtrl2->ChangeValue(wxString::FromUTF8(user));
}

// Nearly all the methods below reach their work through this accessor, and the first call builds
// the side together with the machine side it needs. Code that can run during the window's
// construction must test jogSide itself, as ConfigureAxisDisplays does, or it would create both
// too early.
FrameJogSide& Talvex2Frame::JogSide()
{
    // Made once the back ends exist: the machine side it reaches captures them.
    if (!jogSide) {
        jogSide = std::make_unique<FrameJogSide>(*this);
        // ConfigureAxisDisplays may have run while there was no jog side and then only stored
        // these two flags in the frame. They are handed over here so that the refresh starts with
        // the right layout.
        jogSide->refresh.SetMachineLayout(isPlasmaMachine, hasAnalogInput80);
    }
    return *jogSide;
}

// ---- jogging -------------------------------------------------------------------------------

void Talvex2Frame::Hotkey_JogStart(int axis, int direction, int speedIndex, int axis2, int direction2)
{
    // Directions arrive as integers and become booleans: any value other than 0 counts as true, so
    // 1 and -1 mean the same and only 0 means the other way. The same holds for the second axis.
    JogSide().jog.JogStart(axis, direction != 0, speedIndex, axis2, direction2 != 0, JogRoad::Other);
}

void Talvex2Frame::Hotkey_JogStop()
{
    JogSide().jog.JogStop();
}

void Talvex2Frame::OnJogMouse(wxMouseEvent& event)
{
    // The toolkit goes on handling every jog-button event.
    event.Skip();
    // Null when the event's source is not a window; the tests on button below then lead to a
    // release.
    auto* button = dynamic_cast<wxWindow*>(event.GetEventObject());
    Jogging& jog = JogSide().jog;
    const std::array<wxBitmapButton*, 22> buttons = JogButtonsOf(*this);
    const auto found = std::find(buttons.begin(), buttons.end(), button);
    // The border belongs to the button.
    wxRect rect = button ? button->GetScreenRect() : wxRect();
    // wxRect::Contains excludes the far edge. A button at x 100 with width 30 covers 100 to 129,
    // and one more pixel lets 130 count as well.
    rect.width += 1;
    rect.height += 1;
    const bool inside = button && rect.Contains(wxGetMousePosition());
    // Motion starts only on a left press with the pointer on one of the 22 buttons. Everything
    // else that reaches this handler is treated as a release, so an unexpected event ends a jog
    // and never prolongs it. Keep that default when adding events.
    if (event.GetEventType() != wxEVT_LEFT_DOWN || !inside || found == buttons.end()) {
        jog.ButtonReleased();
        return;
    }
    // The distance from the start is the enumeration value: 0 for jogXUp, 8 for jogZUp.
    jog.ButtonPressed(static_cast<JogButton>(found - buttons.begin()));
}

void Talvex2Frame::SelectJogSpeed(int index)
{
    JogSide().jog.SelectJogSpeed(index);
}

void Talvex2Frame::SelectJogSpeedByIndex(int index)
{
    JogSide().jog.SelectJogSpeedByIndex(index);
}

void Talvex2Frame::SelectJogStep(int index)
{
    JogSide().jog.SelectJogStep(index);
}

void Talvex2Frame::IncJogSpeed()
{
    JogSide().jog.IncJogSpeed();
}

void Talvex2Frame::DecJogSpeed()
{
    JogSide().jog.DecJogSpeed();
}

void Talvex2Frame::OnJogSpeedList(wxCommandEvent& event)
{
    JogSide().jog.OnSpeedListSelection(event.GetSelection());
}

void Talvex2Frame::OnJogStepList(wxCommandEvent& event)
{
    JogSide().jog.OnStepListSelection(event.GetSelection());
}

void Talvex2Frame::OnJogStepText(wxCommandEvent&)
{
    JogSide().jog.OnCustomStepText(textCtrl5->GetValue().utf8_string());
}

void Talvex2Frame::OnJogStepCheck(wxCommandEvent&)
{
    JogSide().jog.OnCustomStepBox(checkBox4->GetValue());
}

void Talvex2Frame::LoadJogSettings()
{
    // Takes the values from the GUI parameters held in memory; this method reads no file.
    JogSide().jog.LoadJogSettings(GetGuiParameters());
}

void Talvex2Frame::SaveJogSettings()
{
    // Saving has two steps: the jog values are written into the shared GUI parameters, then the
    // whole set goes to its file. Without the second step they would last only as long as the
    // program runs, and other settings changed in the set are stored along with them.
    GuiParameters& gui = GetGuiParameters();
    JogSide().jog.SaveJogSettings(gui);
    gui.Save(GetParameterFile(ParamFile::GuiSettings));
}

void Talvex2Frame::FillJogSpeedLists()
{
    JogSide().jog.FillJogSpeedLists();
}

bool Talvex2Frame::HandwheelMode(bool on)
{
    return JogSide().jog.HandwheelMode(on);
}

void Talvex2Frame::EndHandwheelMode()
{
    JogSide().jog.EndHandwheelMode();
}

// ---- overrides -----------------------------------------------------------------------------

void Talvex2Frame::IncFeedOverride()
{
    JogSide().overrides.IncFeedOverride();
}

void Talvex2Frame::DecFeedOverride()
{
    JogSide().overrides.DecFeedOverride();
}

void Talvex2Frame::IncSpindleOverride()
{
    JogSide().overrides.IncSpindleOverride();
}

void Talvex2Frame::DecSpindleOverride()
{
    JogSide().overrides.DecSpindleOverride();
}

void Talvex2Frame::SetFeedOverride(double percent)
{
    // The percentage is passed on as given; no range is applied at this level.
    JogSide().overrides.SetFeedOverride(percent);
}

void Talvex2Frame::SetSpindleOverride(double percent)
{
    JogSide().overrides.SetSpindleOverride(percent);
}

void Talvex2Frame::SetPlasmaOverride(double percent)
{
    JogSide().overrides.SetPlasmaOverride(percent);
}

void Talvex2Frame::IncPlasmaOverride()
{
    JogSide().overrides.IncPlasmaOverride();
}

void Talvex2Frame::DecPlasmaOverride()
{
    JogSide().overrides.DecPlasmaOverride();
}

void Talvex2Frame::OnAbortOrFeedHold()
{
    JogSide().overrides.OnAbortOrFeedHold();
}

void Talvex2Frame::OnFeedResume()
{
    JogSide().overrides.OnFeedResume();
}

double Talvex2Frame::GetFeedOverride()
{
    // Even a plain read goes through the accessor and can therefore create the jog side.
    // ConfigureAxisDisplays avoids this and falls back to the starting override.
    return JogSide().overrides.Feed();
}

double Talvex2Frame::GetSpindleOverride()
{
    return JogSide().overrides.Spindle();
}

// ---- read-outs and statistics --------------------------------------------------------------

void Talvex2Frame::UpdateCoordValues()
{
    JogSide().refresh.UpdateCoordValues();
}

double Talvex2Frame::GetFeedForDisplay()
{
    return JogSide().refresh.GetFeedForDisplay();
}

double Talvex2Frame::GetSpindleSpeedForDisplay()
{
    return JogSide().refresh.GetSpindleSpeedForDisplay();
}

void Talvex2Frame::GetWorkPosition(AxisVector& position)
{
    // A static function does this work, so unlike its neighbours this method does not create the
    // jog side.
    CoordRefresh::GetWorkPosition(position);
}

void Talvex2Frame::OnStatisticsTimer(wxTimerEvent&)
{
    // The timer object stays owned by the frame and is only lent for this call. The jog side is
    // passed along with it because it writes the totals into the window in ShowTimes.
    StatisticsTick(machineTimer.get(), ActiveBackEnd(), JogSide());
}

// ---- the axis layout -----------------------------------------------------------------------

void Talvex2Frame::ConfigureAxisDisplays()
{
    // Runs while the window is being built and again through ReconfigureAxisDisplays, so the
    // displays, the jog side and the program state are each tested before use. The jog pictures,
    // the buttons and guiHandler are used without a test and must exist by then.
    const AxisMap& map = GetAxisMap();
    const AxisParameters& axes = GetAxisParameters();
    const MachineSettings& settings = GetMachineSettings();
    // The filter depends on the display's index, so the four displays need not show the same axes.
    // The letters can be measured only after CreateAxisRows has made the rows.
    for (int i = 0; i < 4; ++i) {
        if (!coordDisplays[i])
            continue;
        coordDisplays[i]->CreateAxisRows(DisplayAxisFilter(i, map, axes));
        // GTK measures the letters of a page it does not show a few pixels wide: give them the
        // width of their text.
        for (int axis = 0; axis < 9; ++axis)
            if (wxStaticText* letter = coordDisplays[i]->LetterLabel(axis))
                letter->SetMinSize(letter->GetTextExtent(letter->GetLabel()));
    }
    // The load input must be looked up first, because the choice of status rows depends on it. The
    // machine then counts as a plasma one exactly when the voltage row is shown, and both flags
    // are kept for a jog side created later.
    hasAnalogInput80 = GetIoMapping().IsInputMapped(kVfdLoadInput);
    const StatusRowsShown rows = StatusRowsFor(settings, hasAnalogInput80);
    isPlasmaMachine = rows.voltage;
    // The construction lays the axes out before the back ends exist, and with them the jog side.
    if (jogSide)
        jogSide->refresh.SetMachineLayout(isPlasmaMachine, hasAnalogInput80);
    // Status rows are set on the first two displays only, the same two that ApplyDisplayOptions
    // highlights.
    for (int i = 0; i < 2; ++i)
        if (coordDisplays[i])
            coordDisplays[i]->ShowStatusRows(rows.feed, rows.spindle, rows.voltage, rows.load);
    // Both jog speed read-outs fit their longest text. Set once: setting it measures the field
    // again, and GTK then gives the height it was laid out with, a little more each time.
    for (wxTextCtrl* speed : {textCtrl6, textCtrl7})
        if (const wxSize fit(speed->GetTextExtent("99999 inch/min").x + 12, -1); speed->GetMinSize() != fit)
            speed->SetMinSize(fit);
    // The results are indexes into jogImages, so BuildJogImages must have run before, and its
    // order must fit the numbers given here.
    const XYArrowImages images = ArrowImagesFor(axes.OrientXY);
    staticBitmap6->SetBitmap(jogImages.GetBitmap(images.orientation));
    guiHandler->ApplyMachineType();
    // The machine kind's caption of the spindle group has no value in it: the spindle's or the
    // voltage's override is shown again (before the jog side exists it is still the starting one).
    if (isPlasmaMachine)
        guiHandler->SetWidgetValue(GUI_Handler::KeyVoltageSlider,
                                   jogSide ? jogSide->overrides.Voltage() : Overrides::kStartOverride);
    else
        guiHandler->SetWidgetValue(GUI_Handler::KeySpindleSlider,
                                   jogSide ? jogSide->overrides.Spindle() : Overrides::kStartOverride);
    // Only the four straight arrows follow the XY orientation; the diagonal buttons keep the
    // pictures they have.
    jogXUp->SetBitmapLabel(jogImages.GetBitmap(images.xUp));
    jogYUp->SetBitmapLabel(jogImages.GetBitmap(images.yUp));
    jogXDown->SetBitmapLabel(jogImages.GetBitmap(images.xDown));
    jogYDown->SetBitmapLabel(jogImages.GetBitmap(images.yDown));
    ShowConfiguredAxes();
    // Before the program state exists the machine side is not started: the first status poll
    // decides the controls.
    if (prgExecState)
        EnableJogging();
}

void Talvex2Frame::ReconfigureAxisDisplays()
{
    ConfigureAxisDisplays();
}

void Talvex2Frame::ShowConfiguredAxes()
{
    // Each row is matched by position with shown.pairs, in the order Z, A, B, C, U, V, W. X and Y
    // are not in the table, so this method never hides their buttons.
    const JogAxesShown shown = ConfiguredJogAxes(GetAxisMap());
    const std::array<std::pair<wxWindow*, wxWindow*>, 7> pairs = {
        std::pair<wxWindow*, wxWindow*>{jogZUp, jogZDown},
        {jogACcw, jogACw},
        {jogBCcw, jogBCw},
        {jogCCcw, jogCCw},
        {jogUUp, jogUDown},
        {jogVUp, jogVDown},
        {jogWUp, jogWDown}};
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        ShowWindow(pairs[i].first, shown.pairs[i]);
        ShowWindow(pairs[i].second, shown.pairs[i]);
    }
    // Six labels stand against seven button pairs, so they have flags of their own in shown.labels
    // and must not be indexed by pair.
    const std::array<wxWindow*, 6> labels = {staticText2, staticText13, staticText12,
                                             staticText3, staticText25, staticText24};
    for (std::size_t i = 0; i < labels.size(); ++i)
        ShowWindow(labels[i], shown.labels[i]);
    // Showing or hiding a control does not move its neighbours by itself; the pages must be laid
    // out again to close or open the gaps.
    LayOutPages();
}

void Talvex2Frame::LayOutPages()
{
    // The pages come before the root sizer, so that the window is arranged after their contents
    // have been measured again.
    for (wxPanel* page : {panel2, panel3, panel5, panel4})
        LayOutPage(page);
    if (rootSizer)
        rootSizer->Layout();
}

void Talvex2Frame::LayOutPage(wxWindow* page)
{
    // GTK measures the controls of a page the notebook does not show too small (the letters of
    // the jog page's read-out came out a few pixels wide): measure them again once the page is on
    // screen. Not again after that: a GTK control measured anew gives a little more than it was
    // laid out with, and the page would widen with each new layout. A control whose text or font
    // changes is measured again by the toolkit itself.
    if (!page)
        return;
    // The order of the two conditions matters: insert runs only for a page that is on screen, so a
    // hidden page is not recorded as measured. A page laid out hidden, then twice while visible,
    // passes false, true, false. With false, the windows that have a sizer still forget their
    // size, so changes in their contents are taken up.
    ForgetBestSizes(page, page->IsShownOnScreen() && measuredPages_.insert(page).second);
    // A page that scrolls lays out over the room its controls need.
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(page))
        scrolled->FitInside();
    // Layout comes last, when stale sizes are gone and a scrolling page knows its virtual size.
    page->Layout();
}

void Talvex2Frame::ApplyDisplayOptions()
{
    const MachineSettings& settings = GetMachineSettings();
    MachineState& view = ActiveState();
    // A value is written only while its replacement is on. Switching the option off leaves the
    // variable as it is; nothing here puts an earlier value back.
    if (settings.DoReplaceF)
        view.SetVarByLetter('F', settings.ReplaceFby);
    if (settings.DoReplaceS)
        view.SetVarByLetter('S', settings.ReplaceSby);
    for (int i = 0; i < 2; ++i) {
        if (!coordDisplays[i])
            continue;
        // Called with the flag in both cases, so that switching a replacement off also removes the
        // highlight.
        coordDisplays[i]->SetHighlight(settings.DoReplaceF);
        coordDisplays[i]->SetHighlight2(settings.DoReplaceS);
    }
}

void Talvex2Frame::OnJogSpeedSpinUp(wxSpinEvent&)
{
    // The speed is changed first, because ShowSpunJogSpeed reads the result back from the jog
    // side.
    IncJogSpeed();
    ShowSpunJogSpeed();
}

void Talvex2Frame::OnJogSpeedSpinDown(wxSpinEvent&)
{
    DecJogSpeed();
    ShowSpunJogSpeed();
}

// A speed set by the arrows is in no list entry.
void Talvex2Frame::ShowSpunJogSpeed()
{
    // Selecting from code sends no list event, so clearing the entry does not choose another
    // speed.
    listBox1->SetSelection(wxNOT_FOUND);
    // The arrows' own counter is set to the speed really in force, which may differ from the step
    // the control made itself. It holds whole numbers, so a fraction is cut off: 12.7 becomes 12.
    spinButton1->SetValue(static_cast<int>(JogSide().jog.ActJogSpeed()));
}

bool Talvex2Frame::GetHandwheelJogParams(double& step, double& speed, int axis, int preset)
{
    // step and speed are results, handed through by reference, while axis and preset are inputs.
    // Use the results only as the returned flag allows.
    return HandwheelJogParams(JogSide().jog, step, speed, axis, preset);
}

} // namespace talvex
