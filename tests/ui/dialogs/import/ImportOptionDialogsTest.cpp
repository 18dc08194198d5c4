// The option dialogs of the program and drawing imports in real windows: the ConstruCAM options
// of the DIN/ISO pre-filter, the Gerber dispenser settings and the hot-wire dialog with its
// preview, driven as the operator would.
#include "ImportDialogsFixture.h"

#include "importers/gerber/Gerber_RS274X.h"
#include "ui/dialogs/import/GERBER_Import.h"
#include "ui/dialogs/import/GerberImportRoad.h"
#include "ui/dialogs/import/HotwireDialog.h"
#include "ui/dialogs/import/ImportConstruCam.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

// A text control keeps its content in its value, not its label, so the cast decides which of the
// two is read. Both come back as UTF-8, to compare directly with the literals in the tests.
std::string Text(wxWindow* window)
{
    if (auto* field = dynamic_cast<wxTextCtrl*>(window))
        return field->GetValue().utf8_string();
    return window->GetLabel().utf8_string();
}

class ImportOptionDialogsTest : public ImportDialogsFixture {
protected:
    // The base runs first: it opens the parameter files, and the feed limit must be saved after
    // that and before it is overwritten.
    void SetUp() override
    {
        ImportDialogsFixture::SetUp();
        savedFeedMax_ = GetAxisParameters().PathFeedMax;
        GetAxisParameters().PathFeedMax = 100; // feeds up to 6000 mm/min
    }
    // Undone in the reverse order of SetUp: this class's limit first, then the base closes the
    // parameter files and puts back its own three values.
    void TearDown() override
    {
        GetAxisParameters().PathFeedMax = savedFeedMax_;
        ImportDialogsFixture::TearDown();
    }

private:
    double savedFeedMax_ = 0;
};

// Runs the options dialog twice through one answerer. The first run records the starting state and
// cancels; the second tries a constant speed of 0, is refused, corrects it and accepts.
TEST_F(ImportOptionDialogsTest, ConstruCamStartsConvertingFAndRefusesAConstantSpeedOfZero)
{
    // A spindle range from 0: the field alone cannot keep the speed above 0.
    GetMachineSettings().MinS = 0;
    // With the range now 0 to 24000, the starting 12000 and the later 9000 both lie inside it, and
    // so does 0. The refusal therefore has to come from the dialog's own check on OK. TearDown
    // restores the minimum saved by the base.
    ConstruCamOptions initial;
    initial.feedValue = 1000;
    initial.speedValue = 12000;
    std::optional<ConstruCamOptions> cancelled, answered;
    std::vector<std::string> shown;
    bool openAfterRefusal = false;
    RunInWindow([&](wxFrame& frame) {
        ModalAnswerer answerer;
        // The script is queued before the dialog is asked for, because AskConstruCamOptions does
        // not return until the dialog has closed. The steps refer to `shown` in the test body,
        // which outlives both runs.
        ScriptShown<ImportConstruCam>(answerer, [&](ImportConstruCam& d) -> std::vector<ModalStep> {
            return {Do([&] {
                        for (wxRadioButton* b : {d.LeaveFButton(), d.MmPerSecondButton(), d.ConstantFButton(),
                                                 d.LeaveSButton(), d.ConstantSButton()})
                            shown.push_back(b->GetValue() ? "on" : "off");
                        shown.push_back(Text(d.FeedField()));
                        shown.push_back(Text(d.SpeedField()));
                        EXPECT_EQ(d.GetTitle(), "ConstruCam Import Filter");
                        EXPECT_TRUE(d.FeedField()->IsEnabled());
                        EXPECT_TRUE(d.SpeedField()->IsEnabled());
                    }),
                    Press(d, wxID_CANCEL)};
        });
        cancelled = AskConstruCamOptions(&frame, initial);

        // Selecting the constant speed matters: the run starts on leaving S as it is, and 0 is
        // refused as a constant speed. The first OK raises the message; the step after it runs
        // with the message answered and records that the dialog is still up. Then 9000 and leaving
        // F are set for the second OK.
        ScriptShown<ImportConstruCam>(answerer, [&](ImportConstruCam& d) -> std::vector<ModalStep> {
            wxDialog* dialog = &d;
            return {Do([&d] {
                        d.ConstantSButton()->SetValue(true);
                        d.SpeedField()->ChangeValue("0");
                    }),
                    Press(d, wxID_OK),
                    Do([&openAfterRefusal, dialog] { openAfterRefusal = dialog->IsShown(); }), Do([&d] {
                        d.SpeedField()->ChangeValue("9000");
                        d.LeaveFButton()->SetValue(true);
                    }),
                    Press(d, wxID_OK)};
        });
        // Queued after the dialog's script because the message opens while that dialog is already
        // on screen.
        answerer.Answer(wxID_OK); // the refusal
        answered = AskConstruCamOptions(&frame, initial);
        // Two option dialogs and one message make three, so the message has index 2. The assertion
        // guards that index; failing, it leaves just the lambda, and the checks below still run.
        ASSERT_EQ(answerer.Seen().size(), 3u);
        EXPECT_EQ(answerer.Seen()[2].message, "The constant speed must be above 0.");
    });
    // Five buttons, then two fields: F is converted from mm per second, S is left as it is, and
    // the initial 1000 and 12000 show with one decimal.
    EXPECT_EQ(shown, (std::vector<std::string>{"off", "on", "off", "on", "off", "1000.0", "12000.0"}));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(openAfterRefusal);
    // Fatal, since the lines below dereference the optional, which stays empty if the second run
    // was not accepted.
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->feed, ConstruCamOptions::Feed::kLeave);
    EXPECT_TRUE(answered->constantSpeed);
    EXPECT_EQ(answered->speedValue, 9000);
}

TEST_F(ImportOptionDialogsTest, GerberShowsTheDefaultsAndRefusesUnusableFields)
{
    // One pad flashed at X1 Y1: in the 2.4 format with leading zeros omitted, 10000 reads as
    // 1.0000 mm. The file has to be readable although nothing is converted, as Import asserts that
    // Load returns 100 before it opens the dialog.
    const std::string file =
        dirs_.Write("board.gbr", "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*X10000Y10000D03*\nM02*\n")
            .string();
    std::vector<std::string> texts;
    std::vector<bool> openAfter;
    std::vector<SeenDialog> seen;
    // Builds the steps for one refused value: type it, press OK, note whether the dialog is still
    // shown. They run after this lambda has returned, so `field` and `text` are copied; `text`
    // stays a bare pointer and must be a literal or outlive the dialog.
    auto refuse = [&openAfter](GERBER_Import& d, GerberField field, const char* text) {
        wxDialog* dialog = &d;
        return std::vector<ModalStep>{Do([&d, field, text] { d.Field(field)->ChangeValue(text); }),
                                      Press(d, wxID_OK),
                                      Do([&openAfter, dialog] { openAfter.push_back(dialog->IsShown()); })};
    };
    const bool converted = Import<GerberDialogImport>(
        file,
        [&](ModalAnswerer& a) {
            // A good value replaces the bad one before the next field is tried, so each OK meets a
            // single bad field and the message can be matched to it. The last bad value stays in
            // place, since Cancel follows.
            ScriptShown<GERBER_Import>(a, [&](GERBER_Import& d) -> std::vector<ModalStep> {
                return Steps({{Do([&] {
                                  EXPECT_EQ(d.GetTitle(), "Gerber Dispenser Import");
                                  for (std::size_t i = 0; i < kGerberFieldCount; ++i)
                                      texts.push_back(Text(d.Field(static_cast<GerberField>(i))));
                              })},
                              refuse(d, GerberField::DotSize, "20.5"),
                              {Do([&d] { d.Field(GerberField::DotSize)->ChangeValue("20"); })},
                              refuse(d, GerberField::NeedleDiameter, "0"),
                              {Do([&d] { d.Field(GerberField::NeedleDiameter)->ChangeValue("0.3"); })},
                              refuse(d, GerberField::DotSpeed, "0"),
                              {Press(d, wxID_CANCEL)}});
            });
            // One answer for each `refuse` above. The numbers must match, because Import expects
            // no answer to be pending at the end.
            a.Answer(wxID_OK);
            a.Answer(wxID_OK);
            a.Answer(wxID_OK);
        },
        &seen);
    EXPECT_FALSE(converted);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"1.600", "0.30", "0.210", "2.000", "20", "0", "3000", "100", "0"}));
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true}));
    // The dialog itself is entry 0, its three messages are entries 1 to 3 in the order of the
    // refusals.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].message, "\"Dispenser Dot Size\" needs a whole number.");
    EXPECT_EQ(seen[2].message, "\"Needle Diameter\" must be above 0.");
    EXPECT_EQ(seen[3].message, "\"Dot Speed\" must be above 0.");
    // Cancelling must leave no output beside the source file.
    EXPECT_FALSE(std::filesystem::exists(file + ".nc"));
}

// Answers the "Open file" buttons from a list and keeps the wildcards asked with.
class ScriptedChooser : public FileChooser {
public:
    // Both lists are held by reference: the dialog owns the chooser, while the test refills the
    // answers and reads the wildcards. The vectors must outlive the dialog.
    ScriptedChooser(std::vector<std::optional<std::string>>& answers, std::vector<std::string>& wildcards)
        : answers_(answers), wildcards_(wildcards)
    {
    }
    // The wildcard is noted before the answer is looked up, so a cancelled choice is recorded too.
    // An empty list counts as a cancel, like a nullopt entry.
    std::optional<std::string> ChooseFile(const std::string& wildcard) override
    {
        wildcards_.push_back(wildcard);
        if (answers_.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
    }

private:
    std::vector<std::optional<std::string>>& answers_;
    std::vector<std::string>& wildcards_;
};

// SetSelection sends no event, so the one a click would cause is built and processed here, with
// the index in it for handlers that read it there.
void SelectType(wxRadioBox* box, int index)
{
    box->SetSelection(index);
    wxCommandEvent event(wxEVT_RADIOBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(index);
    box->GetEventHandler()->ProcessEvent(event);
}

// The event carries a type and a position but no pressed-button flags, so the canvas can know of a
// drag just from the down event sent before the motion.
void Mouse(wxWindow* canvas, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.SetEventObject(canvas);
    event.m_x = x;
    event.m_y = y;
    canvas->GetEventHandler()->ProcessEvent(event);
}

TEST_F(ImportOptionDialogsTest, HotwireFilesPageChooserAndPreview)
{
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> wildcards;
    RunInWindow([&](wxFrame& frame) {
        // Shown without a modal loop, so the test drives it directly and needs no answerer.
        HotwireDialog d(&frame, std::make_unique<ScriptedChooser>(answers, wildcards));
        d.Show();
        ASSERT_TRUE(WaitUntilDrawn(d));
        EXPECT_EQ(d.GetTitle(), "Hotwire cutting cam");
        EXPECT_EQ(d.GetClientSize(), wxSize(800, 500));
        EXPECT_EQ(d.Notebook()->GetSelection(), 0);
        EXPECT_EQ(d.Notebook()->GetPageText(0), "Files");
        EXPECT_EQ(d.EastType()->GetString(d.EastType()->GetSelection()), "dxf");
        EXPECT_EQ(d.WestType()->GetString(d.WestType()->GetSelection()), "none");
        EXPECT_FALSE(d.WestOpen()->IsEnabled());
        EXPECT_TRUE(d.EastOpen()->IsEnabled());
        for (wxStaticText* label : {d.EastFile(), d.WestFile()}) {
            EXPECT_EQ(Text(label), "filename");
            EXPECT_FALSE(label->IsEnabled());
        }
        // The preview beside the notebook, as high as its cell.
        EXPECT_GT(d.Canvas()->GetPosition().x, d.Notebook()->GetRect().GetRight());
        EXPECT_GE(d.Canvas()->GetSize().y, 400);

        // The West type switches its button and blanks its label; the East one changes nothing else.
        SelectType(d.WestType(), 2);
        EXPECT_TRUE(d.WestOpen()->IsEnabled());
        EXPECT_EQ(Text(d.WestFile()), "");
        SelectType(d.WestType(), 0);
        EXPECT_FALSE(d.WestOpen()->IsEnabled());
        // East's index 1 is "dat", while West's index 1 is "dxf": West has "none" at 0, which
        // moves its types along by one. The wildcards checked below depend on this.
        SelectType(d.EastType(), 1);
        EXPECT_TRUE(d.EastOpen()->IsEnabled());

        // East: a "dat" file chosen, then the chooser cancelled: blank, not the old path.
        answers = {std::string("/profiles/wing.dat"), std::nullopt};
        ClickButton(d.EastOpen());
        EXPECT_EQ(Text(d.EastFile()), "/profiles/wing.dat");
        ClickButton(d.EastOpen());
        EXPECT_EQ(Text(d.EastFile()), "");

        // West: its own type's wildcard; opening clears the post-processor, East's does not.
        d.Processor().AddLayer("profile");
        answers = {std::string("/profiles/tip.dxf")};
        ClickButton(d.EastOpen());
        EXPECT_FALSE(d.Processor().IsEmpty());
        SelectType(d.WestType(), 1);
        answers = {std::string("/profiles/tip.dxf")};
        ClickButton(d.WestOpen());
        EXPECT_TRUE(d.Processor().IsEmpty());
        EXPECT_EQ(Text(d.WestFile()), "/profiles/tip.dxf");
        // Three East openings, the cancelled one included, then one West. The third asks for
        // "*.dat" although its answer is a .dxf path: the selected type decides, not the file.
        EXPECT_EQ(wildcards, (std::vector<std::string>{"*.dat", "*.dat", "*.dat", "*.dxf"}));

        // Drags change only the view's pan and zoom; a release does not repaint.
        BasicDrawPane* canvas = d.Canvas();
        EXPECT_TRUE(PumpUntil([canvas] { return canvas->PaintCount() > 0; }));
        Mouse(canvas, wxEVT_LEFT_DOWN, 100, 100);
        Mouse(canvas, wxEVT_MOTION, 140, 80);
        // The pan is the distance from the press: 140 - 100 = 40 and 80 - 100 = -20.
        EXPECT_EQ(d.DrawView().panX, 40);
        EXPECT_EQ(d.DrawView().panY, -20);
        EXPECT_EQ(d.DrawView().zoom, 1.0);
        int paints = canvas->PaintCount();
        Mouse(canvas, wxEVT_LEFT_UP, 140, 80);
        EXPECT_EQ(canvas->PaintCount(), paints);
        Mouse(canvas, wxEVT_RIGHT_DOWN, 100, 100);
        Mouse(canvas, wxEVT_MOTION, 100, 120);
        EXPECT_GT(d.DrawView().zoom, 1.0);
        EXPECT_EQ(d.DrawView().panX, 40);
        // Lets repaints still pending from the drag happen first; otherwise they could be counted
        // against the release.
        PumpEvents(30);
        paints = canvas->PaintCount();
        Mouse(canvas, wxEVT_RIGHT_UP, 100, 120);
        EXPECT_EQ(canvas->PaintCount(), paints);
        EXPECT_TRUE(canvas->Drawn().strokes.empty());
        EXPECT_FALSE(d.DrawView().deferredRedraw);
        EXPECT_FALSE(d.DrawView().showDeleted);
    });
}

} // namespace
} // namespace talvex::test
