// "GUI-Settings" opened from the real main window: its pages, its three ends, the resets, the
// choice and the test of the external editor.
#include "ui/main/frame/FrameFixture.h"

#include "core/GuiParameters.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/config/GUISettings.h"
#include "ui/main/registry/ControlIds.h"
#include "views/RichTextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// Works the modal dialog by script. A test sets GuiParameters, builds the frame, queues steps with
// a ModalAnswerer and then calls OpenDialog, which comes back once a step has ended the dialog.
// Steps copy what the controls show into locals of the test, and the checks after OpenDialog
// compare those locals, the GuiParameters in memory and the stored file.
class FrameGuiSettingsTest : public FrameFilesFixture {
protected:
    // Sends the menu command straight to the frame without opening a menu. ProcessWindowEvent runs
    // the handler synchronously, so the answers must be queued before this call.
    void OpenDialog()
    {
        wxCommandEvent event(wxEVT_MENU, ControlId("ID_MENU_GUI_SETTINGS"));
        frame_->ProcessWindowEvent(event);
    }
    // Reads the file on disk, not the GuiParameters in memory, so a test can tell a value that was
    // merely taken over from one that was saved.
    std::optional<std::string> Stored() const { return TempConfigDir::Read(dirs_.Config() / "GuiSettings.txt"); }
    // Writes a shell script into the private folder. fs::permissions replaces the mode as a whole:
    // 0700 for a program, 0600 for a file that cannot be started.
    fs::path Script(const char* name, const std::string& body, bool executable)
    {
        const fs::path path = dirs_.Write(name, "#!/bin/sh\n" + body);
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
        return path;
    }
};

// The answerer hands over a plain wxDialog. The cast checks that the dialog that came up is the
// expected one and gives access to its controls.
GUISettings& Settings(wxDialog& dialog)
{
    auto* settings = dynamic_cast<GUISettings*>(&dialog);
    EXPECT_NE(settings, nullptr);
    return *settings;
}

// SetValue changes the box without sending an event, so the click's event is sent by hand. SetInt
// carries the new state, which is where wxCommandEvent::IsChecked reads it.
void Tick(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// As with Tick, SetColour alone tells no handler; the event that follows carries the new colour
// and the picker as its source.
void PickColour(wxColourPickerCtrl* picker, const wxColour& colour)
{
    picker->SetColour(colour);
    wxColourPickerEvent event(picker, picker->GetId(), colour);
    picker->GetEventHandler()->ProcessEvent(event);
}

// The handler has finished when this returns, so the next statement can check its effect.
void Push(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// A button whose handler opens a dialog of its own is clicked from the event queue, so the step
// that clicks it is over before that dialog's loop runs.
void PushLater(wxButton* button)
{
    // QueueEvent takes ownership of the event, so it must come from the heap and must not be
    // deleted here.
    auto* event = new wxCommandEvent(wxEVT_BUTTON, button->GetId());
    event->SetEventObject(button);
    button->GetEventHandler()->QueueEvent(event);
}

// Row numbers and style indices differ: row 0, "Comments", shows colours[2], and row 8,
// "Parameter", shows styles[9]. A row inserted in the dialog shifts the row numbers used here.
TEST_F(FrameGuiSettingsTest, OpensOnTheLexerPageAndTheSampleShowsAPickedColourAtOnce)
{
    GuiParameters& gui = GetGuiParameters();
    // Green at index 2 must come up both in the first row's picker and in the sample's style 2.
    gui.colours[2] = Rgb{0, 128, 0};
    gui.styles[9] = 5; // "Parameter": no code the boxes can show
    Build();
    ModalAnswerer answerer;
    std::vector<std::string> pages, rows;
    int selection = -1;
    wxColour shownBefore, shownAfter, sampleColour, buttonColour;
    bool parameterBold = true, parameterItalic = true;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        wxStyledTextCtrl* sample = settings.Sample()->GetTextControl();
        // The steps run after this lambda has returned. Its local pointer sample is therefore
        // captured by value, while settings is a reference to the dialog itself, which is still
        // there.
        return {Do([&, sample] {
                    for (std::size_t i = 0; i < settings.Notebook()->GetPageCount(); ++i)
                        pages.push_back(settings.Notebook()->GetPageText(i).utf8_string());
                    selection = settings.Notebook()->GetSelection();
                    for (int row = 0; row < kLexerRowCount; ++row)
                        rows.push_back(settings.LexerRowAt(row).name->GetValue().utf8_string());
                    buttonColour = settings.LexerRowAt(0).colour->GetColour();
                    shownBefore = sample->StyleGetForeground(2);
                    parameterBold = settings.LexerRowAt(8).bold->GetValue();
                    parameterItalic = settings.LexerRowAt(8).italic->GetValue();
                    PickColour(settings.LexerRowAt(0).colour, wxColour(200, 10, 30));
                    shownAfter = sample->StyleGetForeground(2);
                    // A colour picked in the first row reaches style 0 of the sample as well as
                    // style 2.
                    sampleColour = sample->StyleGetForeground(0);
                    EXPECT_EQ(sample->GetText().utf8_string(), GuiSettingsForm::SampleText());
                }),
                Press(dialog, wxID_CANCEL)};
    });
    OpenDialog();
    EXPECT_EQ(pages, (std::vector<std::string>{"GCode Lexer", "Grafic", "ToolTips", "Screen/ Editor"}));
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(rows, (std::vector<std::string>{"Comments", "Default Text", "Strings", "Line Numbers", "Labels",
                                              "Feed value", "Spindle value", "Tools", "Parameter", "Macro language",
                                              "moving G-Codes", "none moving G-Codes", "Control M-commands",
                                              "M-commands", "Coordinate IDs", "Numbers", "Operators", "Inputs",
                                              "Outputs", "Variables", "Special commands"}));
    EXPECT_EQ(buttonColour, wxColour(0, 128, 0));
    EXPECT_EQ(shownBefore, wxColour(0, 128, 0));
    EXPECT_EQ(shownAfter, wxColour(200, 10, 30));
    EXPECT_EQ(sampleColour, wxColour(200, 10, 30));
    EXPECT_FALSE(parameterBold);
    EXPECT_FALSE(parameterItalic);
    // Zero pending means that no queued answer was left over, so the expected dialogs really came
    // up.
    EXPECT_EQ(answerer.Pending(), 0u);
}

// On a screen too low for the 21 lexer rows the dialog stays on the screen and the rows scroll:
// each stands below the one before, and the last can be brought into view; so does the end of
// the "Grafic" page. A high screen shows them all at once.
TEST_F(FrameGuiSettingsTest, OnALowScreenTheDialogStaysOnItAndItsRowsScroll)
{
    Build();
    // The two screens are the two sides of the scrolling case: at a height of 768 the rows must
    // scroll, at 1024 they must not.
    for (const ScreenRect screen : {ScreenRect{0, 0, 1024, 768}, ScreenRect{0, 0, 1280, 1024}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        // The dialog sees one screen of the given size, whatever the host has. The query returned
        // here is put back after the dialog has closed.
        const DisplayQuery previous = SetDisplayQuery([screen] { return std::vector<ScreenRect>{screen}; });
        wxRect dialogRect, rowsShown, lastRow, graficShown, graficEnd;
        std::vector<wxRect> rows;
        bool scrolls = false;
        // Brings the end of a scrolling window into view; its visible part on the screen.
        auto scrollToEnd = [](wxWindow* window) {
            // Scroll counts in scroll units, not pixels. The virtual height in pixels is at least
            // as many units as there are, and the window stops at its end. A window that does not
            // scroll is left as it is.
            if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(window))
                scrolled->Scroll(0, scrolled->GetVirtualSize().y);
            // Screen coordinates, so that the result can be compared with GetScreenRect of a
            // control inside.
            return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
        };
        ModalAnswerer answerer;
        answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
            GUISettings& settings = Settings(dialog);
            return {Do([&] {
                        dialogRect = dialog.GetScreenRect();
                        wxWindow* parent = settings.LexerRowAt(0).name->GetParent();
                        auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent);
                        // There is something to scroll when the content is higher than the part of
                        // it that shows.
                        scrolls = scrolled && scrolled->GetVirtualSize().y > scrolled->GetClientSize().y;
                        // The positions are relative to the scrolling parent and move with it, so
                        // they are all read before scrollToEnd is called.
                        for (int row = 0; row < kLexerRowCount; ++row) {
                            wxWindow* name = settings.LexerRowAt(row).name;
                            rows.push_back(wxRect(name->GetPosition(), name->GetSize()));
                        }
                        rowsShown = scrollToEnd(parent);
                        lastRow = settings.LexerRowAt(kLexerRowCount - 1).name->GetScreenRect();
                        settings.Notebook()->SetSelection(1);
                    }),
                    Do([&] {
                        graficShown = scrollToEnd(settings.Notebook()->GetPage(1));
                        graficEnd = settings.GraficTestButton()->GetScreenRect();
                    }),
                    Press(dialog, wxID_CANCEL)};
        });
        OpenDialog();
        // Restored ahead of the checks, because a failing ASSERT_EQ leaves the test at once and
        // would leave the false screen to later cases.
        SetDisplayQuery(previous);
        const wxRect area(screen.x, screen.y, screen.width, screen.height);
        EXPECT_TRUE(area.Contains(dialogRect))
            << dialogRect.x << "," << dialogRect.y << " " << dialogRect.width << "x" << dialogRect.height;
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLexerRowCount));
        for (std::size_t row = 1; row < rows.size(); ++row) {
            // GetBottom is the last pixel row inside the rectangle: a name at y 10 with height 20
            // ends at 29, and the next one must not start above that.
            EXPECT_GE(rows[row].y, rows[row - 1].GetBottom()) << row;
        }
        EXPECT_TRUE(rowsShown.Contains(lastRow))
            << lastRow.y << " in " << rowsShown.y << "+" << rowsShown.height;
        EXPECT_TRUE(graficShown.Contains(graficEnd))
            << graficEnd.y << " in " << graficShown.y << "+" << graficShown.height;
        EXPECT_EQ(scrolls, screen.height == 768);
    }
}

// Opens the dialog twice. After Cancel the colour and the bold tick of a lexer row stay in memory,
// while the "Grafic" values and the file are as before. After OK the values of the other pages are
// in memory and in the file.
TEST_F(FrameGuiSettingsTest, CancelKeepsTheLexerEditsOnlyAndSaveStoresThePages)
{
    GuiParameters& gui = GetGuiParameters();
    gui.optFlag = true;
    gui.toolTipAutoPop = 3000;
    // Below what the control shows: 50 comes up as 100 in the second opening, and OK stores that
    // 100.
    gui.refreshCut = 50;
    Build();
    // Taken after Build, so whatever the start of the frame writes is already part of the
    // comparison.
    const std::optional<std::string> before = Stored();
    ModalAnswerer answerer;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        return {Do([&] {
                    PickColour(settings.LexerRowAt(9).colour, wxColour(1, 2, 3));
                    Tick(settings.LexerRowAt(9).bold, true);
                    Tick(settings.OptFlag(), false);
                    settings.OptDist()->SetValue(1500);
                }),
                Press(dialog, wxID_CANCEL)};
    });
    OpenDialog();
    // Row 9, "Macro language", writes two entries, 10 and 11, from one picker. Its bold tick alone
    // gives style 2.
    EXPECT_EQ(gui.colours[10], (Rgb{1, 2, 3}));
    EXPECT_EQ(gui.colours[11], (Rgb{1, 2, 3}));
    EXPECT_EQ(gui.styles[11], 2);
    EXPECT_TRUE(gui.optFlag);
    EXPECT_EQ(Stored(), before);

    bool autoEnabled = true, sliderEnabled = true;
    std::string left;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        return {Do([&] {
                    EXPECT_EQ(settings.RefreshCut()->GetValue(), 100);
                    // Clearing this box must also disable the automatic box and the distance
                    // slider, which is read back right below.
                    Tick(settings.OptFlag(), false);
                    autoEnabled = settings.AutoOpt()->IsEnabled();
                    sliderEnabled = settings.OptDist()->IsEnabled();
                    // ChangeValue sends no text event, so the correction seen in left comes from
                    // leaving the field.
                    settings.DelayField(1)->ChangeValue("");
                    // The focus event is sent by hand, so the case does not depend on which window
                    // holds the keyboard focus. The emptied field then shows 100.
                    wxFocusEvent leave(wxEVT_KILL_FOCUS, settings.DelayField(1)->GetId());
                    leave.SetEventObject(settings.DelayField(1));
                    settings.DelayField(1)->GetEventHandler()->ProcessEvent(leave);
                    left = settings.DelayField(1)->GetValue().utf8_string();
                    // This field is not left before OK, so the limit has to be applied when the
                    // dialog is saved: 25000 becomes 20000.
                    settings.DelayField(0)->ChangeValue("25000");
                    Tick(settings.PowerButton(), true);
                }),
                Press(dialog, wxID_OK)};
    });
    OpenDialog();
    EXPECT_FALSE(autoEnabled);
    EXPECT_FALSE(sliderEnabled);
    EXPECT_EQ(left, "100");
    EXPECT_FALSE(gui.optFlag);
    EXPECT_EQ(gui.toolTipAutoPop, 100);
    EXPECT_EQ(gui.toolTipDelay, 20000);
    EXPECT_EQ(gui.refreshCut, 100);
    EXPECT_TRUE(gui.powerButtonShow);
    // A missing file becomes an empty text, so each expected line below is reported as not found.
    const std::string stored = Stored().value_or("");
    for (const char* line : {"Opt_Flag=0", "Tool_AutoPop=100", "Tool_Delay=20000", "RefreshCut=100", "PowerButtonShow=1"})
        EXPECT_NE(stored.find(line), std::string::npos) << line;
    EXPECT_EQ(answerer.Pending(), 0u);
}

// Delays below the lower limit come up raised to it: -5 and 50 both show as 100. Fields 0 and 2
// belong to toolTipDelay and toolTipReShow.
TEST_F(FrameGuiSettingsTest, DelaysOutsideTheLimitsOpenAsStored)
{
    GetGuiParameters().toolTipDelay = -5;
    GetGuiParameters().toolTipReShow = 50;
    Build();
    std::string delay, reShow;
    ModalAnswerer answerer;
    answerer.Script([&delay, &reShow](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings* settings = &Settings(dialog);
        return {Do([settings, &delay, &reShow] {
                    delay = settings->DelayField(0)->GetValue().utf8_string();
                    reShow = settings->DelayField(2)->GetValue().utf8_string();
                }),
                Press(dialog, wxID_CANCEL)};
    });
    OpenDialog();
    EXPECT_EQ(delay, "100");
    EXPECT_EQ(reShow, "100");
}

// The test button is an end of its own: it asks the frame's canvas for the test and drops the
// edits made before it, so optDist stays 0.3 and autoOpt stays set.
TEST_F(FrameGuiSettingsTest, StartGraficTestRequestsTheTestAndEndsWithZero)
{
    GuiParameters& gui = GetGuiParameters();
    gui.optDist = 0.3;
    Build();
    ASSERT_NE(frame_->glCanvas1, nullptr);
    ASSERT_FALSE(frame_->glCanvas1->GraficTest().Requested());
    ModalAnswerer answerer;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        // No Press step follows, because the button itself must close the dialog. If it did not,
        // OpenDialog would not come back.
        return {Do([&] {
            settings.OptDist()->SetValue(1200);
            Tick(settings.AutoOpt(), false);
            Push(settings.GraficTestButton());
        })};
    });
    OpenDialog();
    EXPECT_TRUE(frame_->glCanvas1->GraficTest().Requested());
    EXPECT_DOUBLE_EQ(gui.optDist, 0.3);
    EXPECT_TRUE(gui.autoOpt);

    // The end itself, on a dialog of its own.
    bool requested = false;
    // OpenDialog does not hand out the result of ShowModal, so a dialog built directly shows it:
    // 0, which is neither wxID_OK nor wxID_CANCEL. The callback takes the place of the canvas
    // request.
    GUISettings dialog(frame_, [&requested] { requested = true; });
    answerer.Script([](wxDialog& shown) -> std::vector<ModalStep> {
        return {Do([&shown] { Push(Settings(shown).GraficTestButton()); })};
    });
    EXPECT_EQ(dialog.ShowModal(), 0);
    EXPECT_TRUE(requested);
}

// Both resets change GuiParameters as soon as their button is pushed, and the Cancel that ends the
// dialog does not bring the window slot or the flag back.
TEST_F(FrameGuiSettingsTest, ResetsActAtOnceAndSurviveCancel)
{
    GuiParameters& gui = GetGuiParameters();
    gui.SaveWindowPosAndSize(kEditorWindow, 600, 400, 10, 20, false);
    gui.SetDontAnoyFlag(3, true);
    Build();
    ModalAnswerer answerer;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        return {Do([&] { Push(settings.ResetWindowsButton()); }), Do([&] { Push(settings.ResetDontShowButton()); }),
                Press(dialog, wxID_CANCEL)};
    });
    // Answers are used in the order the dialogs appear: first the script for the settings dialog,
    // then these two for the messages its buttons bring up.
    answerer.Answer(wxID_OK);
    answerer.Answer(wxID_OK);
    OpenDialog();
    // Fatal on purpose, since the next lines index the list. Entry 0 is the settings dialog,
    // entries 1 and 2 are the messages.
    ASSERT_EQ(answerer.Seen().size(), 3u);
    EXPECT_EQ(answerer.Seen()[1].message, "All saved positions and sizes of windows have been cleared.");
    EXPECT_EQ(answerer.Seen()[2].message, "All 'do not show again' settings have been cleared.");
    EXPECT_FALSE(gui.Slot(kEditorWindow).valid);
    EXPECT_FALSE(gui.GetDontAnoyFlag(3));
    EXPECT_EQ(answerer.Pending(), 0u);
}

// Three choices in one opening: a file without execute permission is refused and the old path
// stays, an executable one is taken, and cancelling the choice clears the field. OK then stores
// the empty path.
TEST_F(FrameGuiSettingsTest, SelectEditorTakesOnlyAProgramAndCancelEmptiesThePath)
{
    const fs::path editor = Script("editor.sh", "exit 0\n", true);
    const fs::path plain = Script("notes.txt", "", false);
    GetGuiParameters().externalEditorPath = "/usr/bin/old";
    Build();
    ModalAnswerer answerer;
    // Queues the answers for one choice of a file and must be called before the click that uses
    // them. The path is copied into the steps, which run long after this lambda has returned.
    const auto choose = [&answerer](const fs::path& file) {
        const wxString path = wxString::FromUTF8(file.string());
        answerer.Answer(wxID_NONE);
        answerer.Script([path](wxDialog& dialog) -> std::vector<ModalStep> {
            auto& chooser = static_cast<wxFileDialog&>(dialog);
            // Shared ownership keeps the counter alive after the script lambda returns, and copies
            // of the waiting step go on counting the same value.
            auto ticks = std::make_shared<int>(0);
            return {Do([&chooser, path] { chooser.SetPath(path); }),
                    WaitFor([&chooser, path, ticks] {
                        if (chooser.GetPath() == path)
                            return true;
                        // The chooser may not report the new path at once. It is set again on each
                        // 25th poll, and the dialog is ended with OK only when GetPath agrees.
                        if (++*ticks % 25 == 0)
                            chooser.SetPath(path);
                        return false;
                    }),
                    Do([&chooser] { chooser.EndModal(wxID_OK); })};
        });
    };
    std::vector<std::string> shown;
    bool typable = true;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        wxTextCtrl* field = settings.EditorPath();
        // Waits for the field's text, since a click made by PushLater has its effect after the
        // step that queued it.
        const auto fieldIs = [field](const std::string& text) {
            return WaitFor([field, text] { return field->GetValue().utf8_string() == text; });
        };
        return {Do([&, field] {
                    // The field is disabled, so a path gets in through the button and not by
                    // typing.
                    typable = field->IsEnabled();
                    choose(plain);
                    answerer.Answer(wxID_OK); // the refusal
                    PushLater(settings.SelectEditorButton());
                }),
                WaitFor([&] { return answerer.Pending() == 0; }),
                Do([&, field] {
                    shown.push_back(field->GetValue().utf8_string());
                    choose(editor);
                    PushLater(settings.SelectEditorButton());
                }),
                fieldIs(editor.string()),
                Do([&, field] {
                    shown.push_back(field->GetValue().utf8_string());
                    // Answers the next choice with Cancel. The wait for an empty field below shows
                    // that this clears the path taken just before.
                    answerer.Answer(wxID_CANCEL);
                    PushLater(settings.SelectEditorButton());
                }),
                fieldIs(""), Press(dialog, wxID_OK)};
    });
    OpenDialog();
    EXPECT_FALSE(typable);
    EXPECT_EQ(shown, (std::vector<std::string>{"/usr/bin/old", editor.string()}));
    bool refused = false;
    // Searches all the dialogs seen, so the check does not depend on the place of the refusal
    // among the choosers.
    for (const SeenDialog& seen : answerer.Seen())
        refused |= seen.message == "The given editor could not be startet.";
    EXPECT_TRUE(refused);
    EXPECT_EQ(GetGuiParameters().externalEditorPath, "");
    EXPECT_EQ(answerer.Pending(), 0u);
}

// The dialog is disabled while the started program runs, yet the frame still gets its timer
// events. Two files steer the script: it writes marker when it starts and ends when release
// appears, so the test decides how long it runs.
TEST_F(FrameGuiSettingsTest, TestEditorRunsTheProgramWhileTheMainWindowGoesOn)
{
    const std::string root = dirs_.Root().string();
    // The quotes around the paths keep the script valid when the private folder's name contains a
    // space.
    const fs::path editor = Script("editor.sh",
                                   "echo started > '" + root + "/marker'\n"
                                   "while [ ! -e '" + root + "/release' ]; do sleep 0.02; done\n",
                                   true);
    GetGuiParameters().externalEditorPath = editor.string();
    Build();
    int ticks = 0;
    wxTimer mainTimer(frame_);
    // The ticks are handled by the frame, so a growing count shows that the main window's events
    // are still being processed.
    frame_->Bind(wxEVT_TIMER, [&ticks](wxTimerEvent&) { ++ticks; }, mainTimer.GetId());
    ModalAnswerer answerer;
    bool dialogEnabledWhileRunning = true;
    int ticksAtStart = 0;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        return {Do([&] {
                    Push(settings.TestEditorButton());
                    // Push has returned although the script is still waiting for its release file,
                    // so the button does not wait for the program.
                    EXPECT_TRUE(settings.IsEditorTestRunning());
                    mainTimer.Start(20);
                    // The next step needs at least three ticks beyond this count, besides the
                    // marker, before it looks at the dialog.
                    ticksAtStart = ticks;
                }),
                WaitFor([&] { return fs::exists(root + "/marker") && ticks > ticksAtStart + 2; }),
                Do([&] {
                    dialogEnabledWhileRunning = dialog.IsEnabled();
                    // Lets the script's loop end. The dialog is cancelled only after the editor
                    // test is reported as over.
                    dirs_.Write("release", "");
                }),
                WaitFor([&] { return !settings.IsEditorTestRunning(); }), Press(dialog, wxID_CANCEL)};
    });
    OpenDialog();
    mainTimer.Stop();
    EXPECT_FALSE(dialogEnabledWhileRunning);
    EXPECT_GT(ticks, ticksAtStart + 2);
    EXPECT_EQ(answerer.Pending(), 0u);

    // Nothing to start: the message alone.
    GetGuiParameters().externalEditorPath = "";
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        GUISettings& settings = Settings(dialog);
        return {Do([&] {
                    Push(settings.TestEditorButton());
                    EXPECT_FALSE(settings.IsEditorTestRunning());
                }),
                Press(dialog, wxID_CANCEL)};
    });
    // Queued after the script because the message comes up from inside the settings dialog, which
    // is the first to take an answer.
    answerer.Answer(wxID_OK);
    OpenDialog();
    EXPECT_EQ(answerer.Seen().back().message,
              "Please give a name of a available editor.\nThe Editor must be in the path.");
}

} // namespace
} // namespace talvex::test
