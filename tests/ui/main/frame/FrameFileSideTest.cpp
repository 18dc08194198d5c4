// The file workflows in a real main window: the "Recent files" submenu, "Import Drawing" of a
// DXF drawing, editing in an external editor, and the toolkit's folder watcher under real
// writers.
#include "ui/dialogs/import/HPGL_Import.h"
#include "ui/dialogs/import/ImportConstruCam.h"
#include "ui/dialogs/import/ImportSetup.h"
#include "ui/main/frame/FrameFileSide.h"
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/main/frame/RecentFiles.h"

#include "core/GuiParameters.h"
#include "core/ParameterFiles.h"
#include "importers/DxfFixtures.h"
#include "interp/GCodeParser.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/ModalScript.h"
#include "views/TextDisplay.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// The tests share one pattern: files are written through the inherited dirs_, settings that the
// frame reads while it is built are put in place, then Build() creates the window and Show()
// displays it. After that the tests drive the window by events or direct calls and read the result
// from the parser, the title, the lists and the files on disk.
class FrameFileSideTest : public FrameFilesFixture {
protected:
    // Sends the menu event straight to the frame, so no menu has to be opened. The handlers run
    // inside ProcessWindowEvent; the pump afterwards gives events they queued a turn before the
    // test checks anything.
    void Click(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame_->ProcessWindowEvent(event);
        PumpEvents(20);
    }
};

// The ampersand in the first file name is deliberate: wxWidgets reads a single "&" in a menu label
// as a mnemonic mark and GetItemLabelText strips it. The full path comes back only if the menu
// escapes the character.
TEST_F(FrameFileSideTest, RecentFilesSubmenuShowsLoadsAndClears)
{
    const std::string amp = dirs_.Write("progs/a&b.nc", "G0 X1 Y1\nG1 X5 F100\nM30\n").string();
    const std::string other = dirs_.Write("progs/other.nc", "G0 X2\nM30\n").string();
    // The empty slot between the two paths must give no menu item, which leaves two files, a
    // separator and the clear command: four items.
    GetGuiParameters().recentFiles = {amp, "", other};
    Talvex2Frame& frame = Build();
    Show();
    RecentFiles* menu = frame.recentFiles;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(frame.fileMenu->FindItemByPosition(1)->GetSubMenu(), menu);
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText().utf8_string(), amp);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabelText().utf8_string(), other);
    EXPECT_TRUE(menu->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(menu->FindItemByPosition(3)->GetItemLabelText(), "Clear history");

    // A load moves its file to the top, so the two entries swap places. That is why the second
    // click again goes to position 1 and yet loads the other file.
    Click(menu->FindItemByPosition(1)->GetId());
    EXPECT_EQ(frame.parser.GetFileName(), other);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText().utf8_string(), other);
    Click(menu->FindItemByPosition(1)->GetId());
    EXPECT_EQ(frame.parser.GetFileName(), amp);
    EXPECT_NE(frame.GetTitle().utf8_string().find("a&b.nc"), std::string::npos);
    EXPECT_EQ(GetGuiParameters().recentFiles[0], amp);

    // Clearing keeps the separator and the command itself, hence two items. The settings file is
    // read while the frame is still alive, so the cleared list has to be written at once and not
    // at shutdown.
    Click(menu->ClearId());
    EXPECT_EQ(menu->GetMenuItemCount(), 2u);
    EXPECT_EQ(GetGuiParameters().recentFiles, RecentFileList::Slots{});
    const auto stored = TempConfigDir::Read(dirs_.Config() / "GuiSettings.txt");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("a&b.nc"), std::string::npos);
}

TEST_F(FrameFileSideTest, ImportedDrawingIsLoadedAsTheProgram)
{
    const std::string drawing =
        dirs_.Write("cad/bracket.dxf", DxfDrawing(DxfLayer("CUT"), DxfLine("CUT", 0, 0, 40, 0) +
                                                                       DxfLine("CUT", 40, 0, 40, 25) +
                                                                       DxfCircle("CUT", 20, 12, 6)))
            .string();
    Talvex2Frame& frame = Build();
    Show();
    // ImportDrawing returns only after its dialog has closed, so the answers must be queued before
    // the call. The same order holds for each dialog in this file.
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& d) -> std::vector<ModalStep> {
        return {Press(d, static_cast<ImportSetup&>(d).StartButton()->GetId())};
    });
    // The call gets its own copy of the path, so the checks below compare with the original
    // whatever happens to the argument.
    std::string name = drawing;
    ASSERT_TRUE(frame.ImportDrawing(name));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "DXF-Import Settings");
    // For a drawing ".nc" is appended to the whole name, giving bracket.dxf.nc. The picture import
    // further down replaces the extension instead.
    EXPECT_EQ(frame.parser.GetFileName(), drawing + ".nc");
    EXPECT_TRUE(fs::exists(drawing + ".nc"));
    EXPECT_EQ(frame.recentFiles->List().Entries().front().path, drawing + ".nc");
    EXPECT_NE(frame.GetTitle().utf8_string().find("bracket.dxf.nc"), std::string::npos);
}

TEST_F(FrameFileSideTest, ImportedPlotGoesThroughTheHpglDialogAndItsProgramIsLoaded)
{
    // The pen draws a closed rectangle of 4000 by 2000 plotter units; at HPGL's 0.025 mm per unit
    // that is 100 by 50 mm.
    const std::string plot = dirs_.Write("cad/plate.plt", "IN;SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;PU;\n").string();
    // The feed fields reach up to 60 times the fastest axis.
    for (int axis = 0; axis < 3; ++axis)
        GetAxisParameters().Axes[static_cast<std::size_t>(axis)].MaxVelocity = 100.0;
    Talvex2Frame& frame = Build();
    Show();
    // A settings file that does not exist reads as an empty string, so the before and after
    // comparisons work whether or not it has been written yet.
    auto stored = [this] { return TempConfigDir::Read(dirs_.Config() / "GuiSettings.txt").value_or(""); };
    // Builds a script for one run of the dialog. The fields are set in a step of their own ahead
    // of the button press, because the import takes its values when Start is pressed. The captured
    // hpgl refers to the dialog itself, so the step can still use it after the script has
    // returned.
    auto start = [](const char* zDepth, bool save) {
        return [zDepth, save](wxDialog& d) -> std::vector<ModalStep> {
            auto& hpgl = static_cast<HPGL_Import&>(d);
            return {Do([&hpgl, zDepth, save] {
                        hpgl.Field(HpglField::ZDepth)->ChangeValue(zDepth);
                        hpgl.SaveBox()->SetValue(save);
                    }),
                    Press(d, hpgl.StartButton()->GetId())};
        };
    };
    // Cancel: nothing loaded, nothing said, nothing stored.
    const std::string untouched = stored();
    {
        // Each run has an answerer in its own scope, so Seen() counts from zero. One dialog seen
        // means that no message box followed the cancelled import.
        ModalAnswerer answerer;
        answerer.Script([](wxDialog& d) -> std::vector<ModalStep> { return {Press(d, wxID_CANCEL)}; });
        std::string name = plot;
        EXPECT_FALSE(frame.ImportDrawing(name));
        EXPECT_EQ(answerer.Seen().size(), 1u);
    }
    EXPECT_FALSE(fs::exists(plot + ".nc"));
    EXPECT_NE(frame.parser.GetFileName(), plot + ".nc");
    EXPECT_EQ(stored(), untouched);

    {
        ModalAnswerer answerer;
        answerer.Script(start("-2", true));
        std::string name = plot;
        ASSERT_TRUE(frame.ImportDrawing(name));
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T HPGL Import");
    }
    EXPECT_EQ(frame.parser.GetFileName(), plot + ".nc");
    // The typed "-2" is stored with a decimal, and under two keys: the depth itself and the first
    // numbered Z value.
    EXPECT_NE(stored().find("HPGL_ZTiefe=-2.0"), std::string::npos) << stored();
    EXPECT_NE(stored().find("HPGL_ZValue_01=-2.0"), std::string::npos) << stored();

    // Unchecked "Save parameters": the program, the keys as they were.
    const std::string before = stored();
    {
        ModalAnswerer answerer;
        answerer.Script(start("-3", false));
        std::string name = plot;
        ASSERT_TRUE(frame.ImportDrawing(name));
    }
    EXPECT_EQ(stored(), before);
    // The depth typed in this run reaches the program although the settings still hold -2.0, so
    // the dialog's values are used directly and not read back from the file.
    EXPECT_NE(TempConfigDir::Read(plot + ".nc").value_or("").find("Z-3"), std::string::npos);
}

TEST_F(FrameFileSideTest, ConstruCamProgramsAreLoadedAsTheOptionsDialogSays)
{
    const std::string program =
        dirs_.Write("progs/part.din", "(ConstruCAM-3D V2.1)\n(Datum)\n(Export \"ZozOZ-ED / PC-NC\")\n%\n"
                                      "G1 X1 F20\nG1 X2 F30 S100\nM30\n")
            .string();
    const std::string converted = dirs_.Root().string() + "/progs/part.converted";
    Talvex2Frame& frame = Build();
    Show();
    // These settings outlive the test, so the old values are kept and put back at the end. The
    // checks in between are all EXPECT, since a failing ASSERT would leave the test before the
    // restore.
    MachineSettings& settings = GetMachineSettings();
    const double savedFeed = settings.DefaultFeed, savedFeedMax = GetAxisParameters().PathFeedMax;
    settings.DefaultFeed = 1000;
    GetAxisParameters().PathFeedMax = 100;
    using Pick = std::function<wxRadioButton*(ImportConstruCam&)>;
    // Loads the program with the radio buttons picked and the feed typed; Cancel without picks.
    auto load = [&](std::vector<Pick> picks, const char* feed, std::string* shownFeed = nullptr) {
        // The steps capture the arguments of load by reference. That works because LoadNcFile runs
        // the dialog to its end inside this call, while those arguments still exist.
        ModalAnswerer answerer;
        answerer.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& dialog = static_cast<ImportConstruCam&>(d);
            std::vector<ModalStep> steps{WaitFor([&d] { return d.IsShownOnScreen(); }), Do([&] {
                                             // Read before any button is picked or feed typed, so
                                             // this is the value the dialog opened with.
                                             if (shownFeed)
                                                 *shownFeed = dialog.FeedField()->GetValue().utf8_string();
                                             for (const Pick& pick : picks)
                                                 pick(dialog)->SetValue(true);
                                             if (feed)
                                                 dialog.FeedField()->ChangeValue(feed);
                                         })};
            steps.push_back(Press(d, picks.empty() ? wxID_CANCEL : wxID_OK));
            return steps;
        });
        // The load succeeds after Cancel too: the dialog decides only whether the program is
        // converted first, not whether it is opened.
        EXPECT_TRUE(frame.LoadNcFile(program, ""));
        EXPECT_EQ(answerer.Seen().size(), 1u);
        // The guard must be released again whichever way the dialog was closed, or its count would
        // stay above zero after the load.
        EXPECT_EQ(frame.MachineSide().guard.Count(), 0);
    };
    std::string shown;
    // With a constant feed of 800 both F20 and F30 become F800.0, while the S100 on the second
    // line stays as it was.
    load({[](ImportConstruCam& d) { return d.ConstantFButton(); }}, "800", &shown);
    EXPECT_EQ(shown, "1000.0");
    EXPECT_EQ(frame.parser.GetFileName(), converted);
    // The parser works on part.converted, but the title and the recent files keep naming part.din,
    // the file the user chose.
    EXPECT_NE(frame.GetTitle().utf8_string().find("part.din"), std::string::npos);
    EXPECT_EQ(frame.recentFiles->List().Entries().front().path, program);
    const std::string text = TempConfigDir::Read(converted).value_or("");
    EXPECT_NE(text.find("G1 X1 F800.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("G1 X2 F800.0 S100\n"), std::string::npos) << text;
    // The typed feed becomes the new default, which is why the next dialog opens with 800.0
    // instead of 1000.0.
    EXPECT_EQ(settings.DefaultFeed, 800);

    // Leaving both words, and Cancel: the file itself; the next opening shows the new default.
    fs::remove(converted);
    load({[](ImportConstruCam& d) { return d.LeaveFButton(); },
          [](ImportConstruCam& d) { return d.LeaveSButton(); }},
         nullptr, &shown);
    EXPECT_EQ(shown, "800.0");
    EXPECT_EQ(frame.parser.GetFileName(), program);
    load({}, nullptr);
    EXPECT_EQ(frame.parser.GetFileName(), program);
    EXPECT_FALSE(fs::exists(converted));
    EXPECT_EQ(settings.DefaultFeed, 800);
    settings.DefaultFeed = savedFeed;
    GetAxisParameters().PathFeedMax = savedFeedMax;
}

TEST_F(FrameFileSideTest, ImportedPhotoplotGoesThroughTheDispenserDialog)
{
    // The format statement gives coordinates two integer and four decimal digits, so X10000Y10000
    // is the point 1.0, 1.0 in millimetres. The plot is a single flash there with a round aperture
    // of 0.5.
    const std::string plot =
        dirs_.Write("cad/board.gbr", "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*X10000Y10000D03*\nM02*\n")
            .string();
    Talvex2Frame& frame = Build();
    Show();
    {
        ModalAnswerer answerer;
        answerer.Script([](wxDialog& d) -> std::vector<ModalStep> { return {Press(d, wxID_CANCEL)}; });
        std::string name = plot;
        EXPECT_FALSE(frame.ImportDrawing(name));
        ASSERT_EQ(answerer.Seen().size(), 1u);
        EXPECT_EQ(answerer.Seen()[0].title, "Gerber Dispenser Import");
    }
    EXPECT_FALSE(fs::exists(plot + ".nc"));
    // Nothing was loaded before, so an empty name shows that the cancelled import left the parser
    // untouched.
    EXPECT_TRUE(frame.parser.GetFileName().empty());
    {
        ModalAnswerer answerer;
        answerer.Script([](wxDialog& d) -> std::vector<ModalStep> { return {Press(d, wxID_OK)}; });
        std::string name = plot;
        ASSERT_TRUE(frame.ImportDrawing(name));
        EXPECT_EQ(answerer.Seen().size(), 1u);
    }
    EXPECT_EQ(frame.parser.GetFileName(), plot + ".nc");
    EXPECT_NE(TempConfigDir::Read(plot + ".nc").value_or("").find("Z1.810"), std::string::npos);
}

// The drawing is an ordinary DXF file; the machine type alone sends it to the hotwire dialog. OK
// is pressed, yet ImportDrawing returns false, because this road yields no program for the frame
// to load.
TEST_F(FrameFileSideTest, AFoamCutterImportsThroughTheHotwireDialogAndLoadsNothing)
{
    const std::string drawing =
        dirs_.Write("cad/wing.dxf", DxfDrawing(DxfLayer("CUT"), DxfLine("CUT", 0, 0, 40, 0))).string();
    Talvex2Frame& frame = Build();
    Show();
    const int savedType = GetMachineSettings().MachineType;
    GetMachineSettings().MachineType = ImportRoad::kFoamCutter;
    ModalAnswerer answerer;
    // The parent is taken while the dialog is open, as the dialog cannot be asked once the import
    // has returned.
    wxWindow* parent = nullptr;
    answerer.Script([&parent](wxDialog& d) -> std::vector<ModalStep> {
        parent = d.GetParent();
        return {WaitFor([&d] { return d.IsShownOnScreen(); }), Press(d, wxID_OK)};
    });
    std::string name = drawing;
    EXPECT_FALSE(frame.ImportDrawing(name));
    // Restored right after the import and ahead of the ASSERT, so a failure there cannot leave
    // later tests with a foam cutter.
    GetMachineSettings().MachineType = savedType;
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Hotwire cutting cam");
    EXPECT_EQ(parent, &frame);
    EXPECT_TRUE(frame.parser.GetFileName().empty());
    EXPECT_FALSE(fs::exists(drawing + ".nc"));
}

TEST_F(FrameFileSideTest, ImportedPictureGoesThroughTheBitmapDialogAndItsProgramIsLoaded)
{
    // Saving the picture needs the PNG handler. The check keeps the handlers from being registered
    // again when another test has already done so.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    GetMachineSettings().MaxS = 1000.0;
    for (int axis = 0; axis < 3; ++axis) {
        GetAxisParameters().Axes[static_cast<std::size_t>(axis)].MaxVelocity = 100.0;
        GetAxisParameters().Axes[static_cast<std::size_t>(axis)].WorkAcceler = 1000.0;
    }
    wxImage picture(30, 20);
    picture.SetRGB(wxRect(0, 0, 15, 20), 0, 0, 0);
    fs::create_directories(dirs_.Root() / "pictures");
    const std::string png = (dirs_.Root() / "pictures" / "logo.png").string();
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    Talvex2Frame& frame = Build();
    Show();
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& dialog) { return std::vector<ModalStep>{Press(dialog, wxID_OK)}; });
    std::string name = png;
    ASSERT_TRUE(frame.ImportDrawing(name));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T Bitmap Import Filter");
    // Here the extension is replaced: logo.png becomes logo.nc, not logo.png.nc.
    const std::string program = (dirs_.Root() / "pictures" / "logo.nc").string();
    EXPECT_EQ(frame.parser.GetFileName(), program);
    EXPECT_TRUE(fs::exists(program));
    ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
    // Counts the lines that begin with "BMP_"; rfind with position 0 matches only at the start of
    // a line. The count is exact, so a key added to or dropped from the stored set shows up here.
    int keys = 0;
    for (std::size_t i = 0; i < gui.GetLineCount(); ++i)
        keys += gui.GetLine(i).rfind("BMP_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(keys, 15);
}

TEST_F(FrameFileSideTest, ExternalEditorLeavesThePollRunningAndTheWindowClosedToCommands)
{
    // Two marker files link the test and the script: the script appends a line to "started" on
    // each launch, and the test creates "stop" to let it finish.
    const fs::path started = dirs_.Root() / "started";
    const fs::path stop = dirs_.Root() / "stop";
    // Writes its program, then runs until told; it gives up by itself after about ten seconds.
    const fs::path editor = dirs_.Write(
        "bin/editor.sh", "#!/bin/sh\nprintf 'G0 X7\\nG1 X8 F100\\nM30\\n' > \"$1\"\necho started >> '" +
                             started.string() + "'\ni=0\nwhile [ ! -e '" + stop.string() +
                             "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n");
    // The file has just been written as plain text and needs the execute permission before it can
    // be started as a program.
    fs::permissions(editor, fs::perms::owner_all);
    GetGuiParameters().externalEditor = true;
    GetGuiParameters().externalEditorPath = editor.string();
    const std::string program = dirs_.Write("progs/part.nc", "G0 X1\nM30\n").string();
    Talvex2Frame& frame = Build();
    Show();
    ASSERT_TRUE(frame.LoadNcFile(program, ""));
    // One line stands for one launch. Before the first launch the file does not exist, the stream
    // fails to open and the count is 0.
    auto starts = [&] {
        std::ifstream file(started);
        int lines = 0;
        for (std::string line; std::getline(file, line);)
            ++lines;
        return lines;
    };
    const auto waitFor = [](const std::function<bool()>& done) { return PumpUntil(done); };
    auto editButton = [&] {
        wxCommandEvent event(wxEVT_BUTTON, ControlId("ID_BITMAPBUTTON9"));
        frame.ProcessWindowEvent(event);
    };
    ModalAnswerer answerer;
    // Not meant to be used: it would close a dialog that a refused command opened by mistake, so
    // the test would fail on Seen() below instead of hanging.
    answerer.Answer(wxID_CANCEL);

    editButton();
    // The script writes the program before it reports its start, so from here on the edited text
    // is complete on disk and the editor is still running.
    ASSERT_TRUE(waitFor([&] { return starts() == 1; }));
    EXPECT_FALSE(frame.IsEnabled()) << "the window takes no input while the editor runs";
    EXPECT_EQ(frame.MachineSide().guard.Count(), 1);

    // The poll goes on: the modal state the machine reports reaches the status bar.
    const std::int32_t bits = ActiveState().GetModalBits();
    const wxString before = frame.statusBar1->GetStatusText(4);
    ActiveState().SetModalBits(bits ^ (1 << 7));
    EXPECT_TRUE(waitFor([&] { return frame.statusBar1->GetStatusText(4) != before; }));
    ActiveState().SetModalBits(bits);

    // Commands that reach the window all the same are refused.
    editButton();
    // A second command of another kind, to show that the refusal is not limited to the edit
    // button. After the pump the launch count is still 1 and no dialog has appeared.
    wxCommandEvent create(wxEVT_MENU, ControlId("ID_MENU_CREATE_NC_FILE"));
    frame.ProcessWindowEvent(create);
    PumpEvents(300);
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_FALSE(frame.IsEnabled());

    // The script tests for this file between its short sleeps, so it ends soon after; only then is
    // the window enabled and the guard released.
    dirs_.Write("stop", "");
    ASSERT_TRUE(waitFor([&] { return frame.IsEnabled(); }));
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);
    EXPECT_EQ(frame.parser.GetFileName(), program);
    // The file held "G0 X1" when it was first loaded, so "G0 X7" can only come from the script's
    // version.
    EXPECT_EQ(frame.listCtrl4->GetItemText(0).utf8_string(), "G0 X7") << "the edited program loaded again";

    // And the next edit starts again.
    editButton();
    EXPECT_TRUE(waitFor([&] { return starts() == 2 && frame.IsEnabled(); }));
}

// The built-in editor's Save over a file another program wrote meanwhile asks first; Cancel goes
// back to the edits. After the Save the program's next outside change is offered for reload.
TEST_F(FrameFileSideTest, EditorSaveOverAChangedFileAsksAndALaterChangeIsOffered)
{
    const fs::path program = dirs_.Write("progs/part.nc", "G0 X1\nM30\n");
    Talvex2Frame& frame = Build();
    Show();
    // The watch mode is set before the watcher is started and the program loaded, so the file is
    // under watch from its first load.
    GetMachineSettings().WatchFileMode = 1;
    frame.StartFileWatcher();
    ASSERT_TRUE(frame.LoadNcFile(program.string(), ""));
    ModalAnswerer answerer;
    // The outside write happens while the editor is open and just before OK, so the Save finds a
    // file that differs from the one it loaded. The four answers follow the dialogs in turn:
    // editor, question, editor again, question again.
    answerer.Script([&](wxDialog& editor) -> std::vector<ModalStep> {
        return {Do([&] { dirs_.Write("progs/part.nc", "G0 X5 (posted)\nM30\n"); }), Press(editor, wxID_OK)};
    });
    answerer.Answer(wxID_CANCEL);
    answerer.Script([](wxDialog& editor) -> std::vector<ModalStep> { return {Press(editor, wxID_OK)}; });
    answerer.Answer(wxID_YES);
    wxCommandEvent edit(wxEVT_BUTTON, ControlId("ID_BITMAPBUTTON9"));
    frame.ProcessWindowEvent(edit);

    ASSERT_EQ(answerer.Seen().size(), 4u);
    EXPECT_EQ(answerer.Seen()[1].message.rfind("The file " + program.string() + " was changed on disk", 0), 0u)
        << answerer.Seen()[1].message;
    const std::string saved = TempConfigDir::Read(program).value_or("");
    // The editor's text has replaced the outside version completely: the file begins with "G0 X1"
    // and "posted" is gone.
    EXPECT_EQ(saved.rfind("G0 X1", 0), 0u) << saved;
    EXPECT_EQ(saved.find("posted"), std::string::npos) << saved;
    EXPECT_EQ(frame.listCtrl4->GetItemText(0).utf8_string(), "G0 X1");
    EXPECT_EQ(answerer.Pending(), 0u);

    // The Save's own write settles unasked; a CAM program's post long after it is offered.
    EXPECT_TRUE(PumpUntil([&] { return !frame.FileSide().watch.HasPending(); }));
    // The question comes up while events are pumped, so its answer has to be waiting before the
    // file is written.
    answerer.Answer(wxID_YES);
    dirs_.Write("progs/part.nc", "G0 X9 (posted again)\nM30\n");
    // The fifth dialog must be the reload question. Had the Save's own write been asked about,
    // that question would have taken this place.
    ASSERT_TRUE(PumpUntil([&] { return answerer.Seen().size() == 5; }));
    EXPECT_EQ(answerer.Seen()[4].message.rfind("The currently loaded NC-File was changed.", 0), 0u)
        << answerer.Seen()[4].message;
    EXPECT_TRUE(PumpUntil([&] { return frame.listCtrl4->GetItemText(0).utf8_string() == "G0 X9 (posted again)"; }));
}

// ---- the toolkit's watcher with real writers --------------------------------------------------

class FolderWatcherTest : public ::testing::Test {
protected:
    // The folder is created here because it must exist before a test can put a watch on it.
    FolderWatcherTest() : settler_(SteadySettleClock())
    {
        fs::create_directories(Folder());
    }
    fs::path Folder() const { return dirs_.Root() / "watched"; }
    std::string PathOf(const char* name) const { return (Folder() / name).string(); }
    // Runs the toolkit until a change settled, then well past the quiet time for any other.
    std::vector<FileSettler::Change> Settled()
    {
        std::vector<FileSettler::Change> changes;
        const auto collect = [&] {
            for (auto& change : settler_.Poll())
                changes.push_back(change);
        };
        EXPECT_TRUE(PumpUntil([&] {
            collect();
            return !changes.empty();
        })) << "nothing settled";
        const auto until = std::chrono::steady_clock::now() + FileSettler::kQuietTime * 3;
        while (std::chrono::steady_clock::now() < until) {
            PumpEvents(50);
            collect();
        }
        return changes;
    }

    // Both members outlive the watcher, which is local to the test and whose callback writes into
    // settler_.
    TempConfigDir dirs_;
    FileSettler settler_;
};

// The three saves build on one another. The first creates pieces.nc, so the rename then replaces
// an existing file and the last save modifies one instead of creating it.
TEST_F(FolderWatcherTest, EachRealSaveSettlesIntoExactlyOneChange)
{
    // No loop runs here, as during the start-up: the watcher must take its events all the same.
    ASSERT_EQ(wxEventLoopBase::GetActive(), nullptr);
    // The callback only notes raw events. They become changes in Poll(), which Settled() calls
    // while it pumps.
    FolderWatcher watcher([this](const std::string& path, FileEventKind kind) { settler_.Note(path, kind); });
    ASSERT_TRUE(watcher.Watch(Folder().string()));
    PumpEvents(100);

    {
        SCOPED_TRACE("one write in 50 pieces");
        // A raw descriptor has no buffer, so each of the 50 lines is a write of its own, and the
        // pump after it lets its event arrive separately. The single change still counts as
        // created, although many modifications followed.
        const int fd = ::open(PathOf("pieces.nc").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        for (int i = 0; i < 50; ++i) {
            const std::string line = "G1 X" + std::to_string(i) + "\n";
            ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            PumpEvents(5);
        }
        ::close(fd);
        const auto changes = Settled();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].path, PathOf("pieces.nc"));
        EXPECT_EQ(changes[0].origin, FileEventKind::kCreated);
    }
    {
        SCOPED_TRACE("a save by rename");
        // The temporary stream closes at the end of this statement, so the content is complete
        // before the rename. The events for the hidden name must not turn up as a change of their
        // own.
        std::ofstream(PathOf(".pieces.nc.swp")) << "G0 X0\nG1 X9\n";
        fs::rename(PathOf(".pieces.nc.swp"), PathOf("pieces.nc"));
        const auto changes = Settled();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].path, PathOf("pieces.nc"));
        EXPECT_EQ(changes[0].origin, FileEventKind::kRenamedTo);
    }
    {
        SCOPED_TRACE("a truncate and rewrite");
        // Opening with trunc empties the file at once. The pauses let the watcher see the empty
        // and the half-written state, and neither may be reported on its own.
        std::ofstream file(PathOf("pieces.nc"), std::ios::trunc);
        file.flush();
        PumpEvents(30);
        file << "G0 X1\n";
        file.flush();
        PumpEvents(30);
        file << "M30\n";
        file.close();
        const auto changes = Settled();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].origin, FileEventKind::kModified);
    }
}

} // namespace
} // namespace talvex::test
