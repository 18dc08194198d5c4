// "Talvex2T Bitmap Import Filter" in a real window on the demo mill: the filter's scores and
// names, a slow picture's progress and Abort, the preview and its operations, the mouse modes and
// the number fields. Pictures are written by the tests; boxes are answered by the modal answerer.
#include "ui/dialogs/config/ConfigDialogFixture.h"

#include "core/MessageBoxHook.h"
#include "core/ParameterFiles.h"
#include "importers/DrawingImport.h"
#include "importers/bitmap/RasterEngraver.h"
#include "pictures/PictureFiles.h"
#include "support/ModalScript.h"
#include "ui/dialogs/import/BMP_Import.h"
#include "ui/dialogs/import/BitmapWindows.h"
#include "ui/dialogs/import/ImageParser.h"
#include "ui/dialogs/common/ProgressDialog.h"
#include "ui/widgets/Pictures.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/image.h>
#include <wx/progdlg.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// The progress dialogs shown while it lives, as "title / message".
class ProgressWatch : public wxEventFilter {
public:
    // A filter sees the events of the whole application before their handlers do. wxWidgets keeps
    // only its address, so the destructor has to take it out again.
    ProgressWatch() { wxEvtHandler::AddFilter(this); }
    ~ProgressWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // wxEVT_SHOW is sent on hiding too, so IsShown keeps each dialog from being listed a
        // second time when it goes.
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
            if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject()))
                shown.push_back(dialog->GetTitle().utf8_string() + " / " + dialog->GetMessage().utf8_string());
        // Lets the event go on to its normal handlers. The filter only looks.
        return Event_Skip;
    }
    std::vector<std::string> shown;
};

// Tests drive the dialog in two ways: Open builds it without a modal loop and the helpers send it
// events, or RunDialog runs it and the modal answerer plays a script.
class BitmapImportTest : public ConfigDialogFixture {
protected:
    void SetUp() override
    {
        ConfigDialogFixture::SetUp();
        // Image handlers are registered for the whole process, so the first test that needs them
        // adds them and later ones find PNG present.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
    }

    // A picture of w x h whose pixel (x, y) has the colour colour(x, y), written as PNG.
    std::string Picture(const std::string& name, int width, int height,
                        const std::function<wxColour(int, int)>& colour,
                        wxBitmapType type = wxBITMAP_TYPE_PNG)
    {
        wxImage image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const wxColour c = colour(x, y);
                image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
            }
        // The pictures get a folder of their own. The program is named beside its picture, so
        // tests can look there for what was written.
        const fs::path path = dirs_.Root() / "pictures" / name;
        fs::create_directories(path.parent_path());
        // Not a fatal assertion, since those can only be used in functions that return nothing.
        EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), type)) << name;
        return path.string();
    }
    std::string Plain(const std::string& name, int width, int height, wxColour colour = *wxBLACK)
    {
        return Picture(name, width, height, [colour](int, int) { return colour; });
    }

    // A loaded parser and its dialog, the preview 400 x 400.
    BMP_Import& Open(const std::string& path)
    {
        // Load comes before the dialog is built on the parser, because it is what fills in the
        // picture.
        parser_ = std::make_unique<ImageParser>(path);
        EXPECT_EQ(parser_->Load(), 100);
        dialog_ = std::make_unique<BMP_Import>(nullptr, *parser_);
        // A fixed view size makes the zoom predictable: an 800 x 600 picture is shown at 0.5. The
        // preview has to be updated after the size is set.
        dialog_->View()->SetClientSize(400, 400);
        dialog_->UpdatePreview();
        return *dialog_;
    }
    void TearDown() override
    {
        // The dialog was built on a reference to the parser and so has to go first.
        dialog_.reset();
        parser_.reset();
        ConfigDialogFixture::TearDown();
    }

    static void Push(wxWindow& dialog, const char* name)
    {
        // A missing button ends only this function. The failure is recorded and the calling test
        // goes on.
        auto* button = Find<wxButton>(dialog, name);
        ASSERT_NE(button, nullptr);
        Send(button, wxEVT_BUTTON, 0);
    }
    // The operator's text in a field, with the text event it sends.
    static void Type(wxTextCtrl* field, const std::string& text)
    {
        // SetValue sends the text event that the dialog's handlers wait for, which ChangeValue
        // would not.
        field->SetValue(wxString::FromUTF8(text));
    }
    static void Leave(wxTextCtrl* field)
    {
        // Only the event is sent and no real focus moves, so the field's limiting runs at once and
        // without a shown window.
        wxFocusEvent leave(wxEVT_KILL_FOCUS, field->GetId());
        leave.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(leave);
    }
    static std::string Text(wxTextCtrl* field) { return field->GetValue().utf8_string(); }
    // Reads from the dialog made by Open, so it cannot serve tests that go through RunDialog.
    std::string Shown(const char* name) { return Text(Find<wxTextCtrl>(*dialog_, name)); }

    // The point is in pixels of the view, not of the picture: at a zoom of 0.5, (10, 10) means
    // picture pixel (20, 20). The event is handled before the call returns.
    void Mouse(wxEventType type, int x, int y)
    {
        BitmapWindows* view = dialog_->View();
        wxMouseEvent event(type);
        event.SetEventObject(view);
        event.SetId(view->GetId());
        event.m_x = x;
        event.m_y = y;
        view->GetEventHandler()->ProcessEvent(event);
    }
    void Escape()
    {
        // Sent as the dialog-level key event, which comes before the key handling of single
        // controls.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(dialog_.get());
        dialog_->GetEventHandler()->ProcessEvent(key);
    }
    static bool Same(const wxImage& a, const wxImage& b)
    {
        // The sizes are compared first, because std::equal reads as many bytes from b as a has:
        // three for each pixel. Transparency is not compared.
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    }
    // False proves that all the listed buttons and OK are disabled. True says only that at least
    // one of them is enabled.
    bool OperationsEnabled()
    {
        bool any = false;
        for (const char* name :
             {"ID_BUTTON8", "ID_BUTTON9", "ID_BUTTON10", "ID_BUTTON5", "ID_BUTTON6", "ID_BUTTON7",
              "ID_BUTTON14", "ID_BUTTON13", "ID_BUTTON16", "ID_BUTTON15", "ID_BUTTON11"})
            any = any || Find<wxButton>(*dialog_, name)->IsEnabled();
        return any || dialog_->FindWindow(wxID_OK)->IsEnabled();
    }

    // Declared before the dialog, so that it is also destroyed after it.
    std::unique_ptr<ImageParser> parser_;
    std::unique_ptr<BMP_Import> dialog_;
};

// A score of 100 means the filter takes the file and 0 that it leaves it to others. The contents
// decide, not the extension.
TEST_F(BitmapImportTest, FilterTakesPicturesWhateverTheirNameAndNothingElse)
{
    ModalAnswerer answerer;
    struct Case {
        std::string file, program;
    };
    // Plain writes PNG data whatever the name, so this file's extension contradicts its contents.
    const std::string jpeg = Plain("photo.jpeg", 20, 10);
    const std::string scan = Picture(
        "scan", 20, 10, [](int, int) { return *wxWHITE; }, wxBITMAP_TYPE_BMP);
    // Only the last extension is replaced: a.b.bmp becomes a.b.nc and not a.nc.
    const std::string dotted = Picture(
        "a.b.bmp", 20, 10, [](int, int) { return *wxWHITE; }, wxBITMAP_TYPE_BMP);
    for (const Case& c : {Case{jpeg, "photo.nc"}, Case{scan, "scan.nc"}, Case{dotted, "a.b.nc"}}) {
        ImageParser parser(c.file);
        EXPECT_EQ(parser.Load(), 100) << c.file;
        EXPECT_EQ(parser.GetFileName(), c.file);
        EXPECT_EQ(parser.GetOutputName(), (dirs_.Root() / "pictures" / c.program).string());
        EXPECT_TRUE(parser.GetImage().IsOk());
    }
    // A drawing, and text that starts with the byte the PCX handler claims: not taken, no box.
    const std::string dxf =
        dirs_.Write("pictures/part.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n").string();
    const std::string pcx = dirs_.Write("pictures/note.txt", "\nnot a picture at all\n").string();
    for (const std::string& file : {dxf, pcx}) {
        ImageParser parser(file);
        EXPECT_EQ(parser.Load(), 0) << file;
        // After a failed load the dialog is not shown.
        EXPECT_FALSE(parser.RunDialog(nullptr));
        // The empty error tells that the file was merely not taken, as opposed to taken and
        // refused.
        EXPECT_EQ(parser.ConversionError(), "");
    }
    // Gives a box that was only queued the chance to appear before none is expected.
    PumpEvents(20);
    EXPECT_TRUE(answerer.Seen().empty());
}

TEST_F(BitmapImportTest, PictureThatWouldBeOverwrittenOrIsTooLargeIsRefusedBeforeTheDialog)
{
    ModalAnswerer answerer;
    // Replacing the extension with .nc gives this picture's own name again, so writing the program
    // would destroy it.
    const std::string named = Plain("x.nc", 10, 10);
    ImageParser overwrite(named);
    // The filter still claims the file. The refusal comes from RunDialog, so the operator gets the
    // reason and not the message that no filter matches.
    EXPECT_EQ(overwrite.Load(), 100);
    EXPECT_FALSE(overwrite.RunDialog(nullptr));
    EXPECT_EQ(overwrite.ConversionError(), "The program " + named + " would overwrite the picture.");

    // A header that claims 40000 x 40000 pixels, and nothing behind it.
    const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                                    13,   'I',  'H', 'D', 'R',  0,    0,    0x9C, 0x40, 0, 0,
                                    0x9C, 0x40, 8,   2,   0,    0,    0,    0,    0,    0, 0};
    // The length is passed along because the header contains zero bytes, at which a plain C string
    // would end.
    const std::string huge =
        dirs_.Write("pictures/huge.png", std::string(reinterpret_cast<const char*>(header), sizeof header))
            .string();
    // A 30-byte PGM claiming 20000 x 20000, refused by its header; and a run-length TGA of a few
    // hundred kilobytes whose header is not read before decoding, refused once decoded.
    const std::string pgm =
        dirs_.Write("pictures/huge.pgm", "P5\n20000 20000\n255\n" + std::string(10, 'x')).string();
    std::string tga = {0, 0, 11, 0,      0,      0,      0,      0, 0,
                       0, 0, 0,  '\x40', '\x1F', '\x6B', '\x18', 8, 0}; // 8000 x 6251
    // Each packet of two bytes stands for 128 pixels. 8000 * 6251 is 50008000, which makes 390687
    // whole packets and leaves 64 pixels for the shorter one below.
    for (int packet = 0; packet < 8000 * 6251 / 128; ++packet)
        tga += "\xFF\x80";
    tga += std::string("\xBF\x80", 2); // the last 64 pixels
    const std::string decoded = dirs_.Write("pictures/huge.tga", tga).string();
    const struct {
        std::string file, size;
    } large[] = {{huge, "40000 x 40000"}, {pgm, "20000 x 20000"}, {decoded, "8000 x 6251"}};
    for (const auto& c : large) {
        ImageParser parser(c.file);
        // Taken with a full score yet without an image: the refusal is kept until RunDialog, whose
        // error must name the size.
        EXPECT_EQ(parser.Load(), 100);
        EXPECT_FALSE(parser.GetImage().IsOk());
        EXPECT_FALSE(parser.RunDialog(nullptr));
        EXPECT_NE(parser.ConversionError().find(c.size), std::string::npos) << parser.ConversionError();
    }
    PumpEvents(20);
    EXPECT_TRUE(answerer.Seen().empty());
    // A refused picture leaves no program behind.
    EXPECT_FALSE(fs::exists(dirs_.Root() / "pictures" / "huge.nc"));
}

TEST_F(BitmapImportTest, PnmPictureWithALargestValueOfZeroIsRefusedBeforeDecoding)
{
    // The decoder divides each sample by the header's largest value.
    ModalAnswerer answerer;
    // The zero is tried with binary grey, text grey and binary colour. The last case has 65536,
    // one more than the format's highest value of 65535, and gets the same answer.
    for (const std::string& bytes :
         {"P5\n4 3\n0\n" + std::string(12, 'x'), std::string("P2\n2 1\n0\n0 0\n"),
          "P6\n1 1\n0\n" + std::string(3, 'x'), "P5\n4 3\n65536\n" + std::string(12, 'x')}) {
        ImageParser parser(dirs_.Write("pictures/zero.pnm", bytes).string());
        EXPECT_EQ(parser.Load(), 100) << bytes;
        EXPECT_FALSE(parser.GetImage().IsOk());
        EXPECT_FALSE(parser.RunDialog(nullptr));
        EXPECT_EQ(parser.ConversionError(),
                  "The picture's header states no usable size or largest value: it cannot be read.");
    }
    // A sound header still loads.
    ImageParser sound(dirs_.Write("pictures/grey.pgm", "P5\n4 3\n255\n" + std::string(12, '\x80')).string());
    // Shows that the check turns away bad headers and not the format as such.
    EXPECT_EQ(sound.Load(), 100);
    EXPECT_EQ(sound.GetImage().GetWidth(), 4);
    PumpEvents(20);
    EXPECT_TRUE(answerer.Seen().empty());
}

// Files that would crash the toolkit's decoders, or have them decode gigabytes, never reach them
// by any road: the drawing import and the loader behind icons and dialog pictures.
TEST_F(BitmapImportTest, HostilePicturesAreRefusedBeforeAnyDecoder)
{
    // 9000 lines of 12 bytes are 108000 bytes, which pushes the real header beyond the first 64
    // KB.
    std::string comments;
    for (int i = 0; i < 9000; ++i)
        comments += "# a comment\n"; // more than 64 KB
    // 35000 lines of two bytes make 70000, also more than 64 KB, and no header follows at all.
    std::string hashes;
    for (int i = 0; i < 35000; ++i)
        hashes += "#\n";
    std::string tga(18, '\0');
    tga[2] = 2;
    // Width and height are stored low byte first: 0x4E20 is 78 * 256 + 32 = 20000.
    tga[12] = tga[14] = '\x20';
    tga[13] = tga[15] = '\x4E'; // 20000 x 20000
    tga[16] = 24;
    // A screen of 1 x 1 holding one image of 20000 x 20000.
    const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13) +
                            std::string("\x2C\x00\x00\x00\x00\x20\x4E\x20\x4E\x00\x02\x03\x01\x02\x03\x00\x3B", 16);
    std::string pcx(128, '\0');
    pcx[0] = '\x0A';
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    // The header holds the last coordinate and not the size: 0x4E1F is 19999, so counting from 0
    // gives 20000 pixels.
    pcx[8] = pcx[10] = '\x1F';
    pcx[9] = pcx[11] = '\x4E'; // 0 to 19999
    // The error field has three meanings: null when the picture must load, an empty text when it
    // must not load and no message is compared, and otherwise a part of the expected message.
    const struct {
        const char* what;
        std::string bytes;
        int score;         // of the drawing import
        const char* error; // part of its answer; none when the picture loads
    } cases[] = {
        {"a PNM dividing by zero behind long comments", comments + "P5\n4 3\n0\n" + std::string(12, 'x'), 0, ""},
        {"a text of comment lines", hashes, 0, ""},
        {"a PNM dividing by zero", "P5\n4 3\n0\n" + std::string(12, 'x'), 100, "no usable size"},
        {"a TGA of 18 bytes", tga, 100, "20000 x 20000"},
        {"a GIF of 29 bytes", gif, 100, "20000 x 20000"},
        {"a PCX of 128 bytes", pcx, 100, "20000 x 20000"},
        {"a PNM shorter than its raster", "P6\n100 100\n255\n" + std::string(10, 'x'), 100,
         "The picture could not be read: the file is shorter than its raster."},
        {"a PGM with a comment before its maxval", "P5\n4 3\n# sixteen bits would do\n255\n" + std::string(12, 'x'),
         100, nullptr},
        // Crashed the toolkit's decoders inside the program.
        {"a colour-mapped TGA of 18 bytes without its map",
         Bytes({0, 0, 1, 0, 0, 0x01, 0x08, 0, 0, 0, 0, 0, 0x01, 0x0A, 0x05, 0x01, 8, 0}), 100, "colour map"},
        {"a GIF whose second frame states a code size of 50",
         Gif().substr(0, Gif().size() - 1) + GifFrame(1, 1, 50) + ";", 100, "code size"},
        {"a GIF whose frame data end without their terminator",
         GifScreen() + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Bytes({0, 2, 2, 0x44, 0x01}), 100,
         "shorter than its raster"},
        {"a PCX with 0xFF header fields", PcxHeader(1, 1, 2).substr(0, 3) + std::string(925, '\xFF'), 100,
         "pixel layout"},
        {"a PNM of width 0", "P5\n0 1\n255\n", 100, "nothing to read"},
        {"a BMP of width 0", Bmp(0, 1, ""), 100, "nothing to read"},
        // 600 lines at full power.
        {"a TGA of 100 x 100 with 10 bytes of pixels", TgaHeader(2, 100, 100) + std::string(10, 'x'), 100,
         "shorter than its raster"},
        // "No matching import filter found." before.
        {"a TIFF", Tiff(), 100, nullptr},
        {"an XPM", Xpm(), 100, nullptr},
    };
    // The cases all use the same .pnm name, so a TGA, GIF or TIFF among them can only be
    // recognised by its contents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dirs_.Write("pictures/hostile.pnm", c.bytes).string();
        ImageParser parser(file);
        EXPECT_EQ(parser.Load(), c.score);
        EXPECT_EQ(parser.GetImage().IsOk(), c.error == nullptr);
        // The second road must decide as the importer does. A check made in only one of them would
        // show here.
        EXPECT_EQ(LoadPictureImage(file).IsOk(), c.error == nullptr);
        // The null test has to come first, since the cases that load have no text to look at.
        if (c.error && *c.error) {
            EXPECT_NE(parser.ConversionError().find(c.error), std::string::npos) << parser.ConversionError();
        }
    }
}

// Edits a field and turns the picture before cancelling, so there is something that could wrongly
// be kept.
TEST_F(BitmapImportTest, CancelSavesAndWritesNothing)
{
    const std::string picture = Plain("logo.png", 40, 20);
    ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
    // Counted before the dialog runs, so that a key added by it would show as a difference.
    const std::size_t lines = gui.GetLineCount();
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& dialog) {
        return std::vector<ModalStep>{Do([&dialog] {
                                          Type(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL35"), "50");
                                          Push(dialog, "ID_BUTTON9");
                                      }),
                                      Press(dialog, wxID_CANCEL)};
    });
    ImageParser parser(picture);
    ASSERT_EQ(parser.Load(), 100);
    EXPECT_FALSE(parser.RunDialog(nullptr));
    // RunDialog answers false for a cancel and for a refusal alike. The empty error is what tells
    // a cancel.
    EXPECT_EQ(parser.ConversionError(), "");
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T Bitmap Import Filter");
    EXPECT_EQ(gui.GetLineCount(), lines);
    std::string value;
    EXPECT_FALSE(gui.GetRaw("BMP_pwrBlack", value));
    // The folder holds one entry, the picture itself, so no program or leftover was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dirs_.Root() / "pictures"), fs::directory_iterator()), 1);
}

TEST_F(BitmapImportTest, StartWritesTheProgramAndTheFifteenKeysInMemory)
{
    const std::string picture =
        Picture("logo.png", 40, 20, [](int x, int) { return x < 20 ? *wxBLACK : *wxWHITE; });
    // The settings file as it is on disk, compared at the end to show that Start changes the
    // settings in memory only.
    const std::string before = OnDisk("GuiSettings.txt");
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& dialog) {
        return std::vector<ModalStep>{Do([&dialog] {
                                          // Out of range and not yet left: limited at Start.
                                          Type(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL31"), "2");
                                          // These texts are set without the focus leaving the
                                          // fields, so the usual limiting has not run when OK is
                                          // pressed.
                                          Type(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL32"), "0");
                                          Type(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL24"), "0.001");
                                      }),
                                      Press(dialog, wxID_OK)};
    });
    ImageParser parser(picture);
    ASSERT_EQ(parser.Load(), 100);
    // Made after Load, so it lists only what RunDialog shows: exactly one progress dialog, for the
    // conversion.
    ProgressWatch progress;
    ASSERT_TRUE(parser.RunDialog(nullptr)) << parser.ConversionError();
    EXPECT_TRUE(fs::exists(parser.GetOutputName()));
    EXPECT_EQ(progress.shown, std::vector<std::string>{"Import Filter / Converting Image..."});
    ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
    int keys = 0;
    // rfind with position 0 matches only at the start of the line, so a key that merely contains
    // the prefix is not counted.
    for (std::size_t i = 0; i < gui.GetLineCount(); ++i)
        keys += gui.GetLine(i).rfind("BMP_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(keys, 15);
    double feed = 0, lineDist = 0;
    ASSERT_TRUE(gui.GetDouble("BMP_workFeed", feed));
    ASSERT_TRUE(gui.GetDouble("BMP_lineDist", lineDist));
    // The saved values are 1.0 and 0.01, which none of the typed texts spell: the fields were
    // limited before they were stored.
    EXPECT_EQ(feed, 1.0);
    EXPECT_EQ(lineDist, 0.01);
    // In memory only.
    EXPECT_EQ(OnDisk("GuiSettings.txt"), before);
}

TEST_F(BitmapImportTest, PreviewFitsThePictureAndNeverEnlargesIt)
{
    BMP_Import& wide = Open(Plain("wide.png", 1000, 500));
    // The smaller ratio decides: 400 / 1000 = 0.4 against 400 / 500 = 0.8. The preview is thus 400
    // x 200.
    EXPECT_DOUBLE_EQ(wide.Zoom(), 0.4);
    EXPECT_EQ(wide.View()->GetImage().GetWidth(), 400);
    EXPECT_EQ(wide.View()->GetImage().GetHeight(), 200);
    EXPECT_EQ(wide.GetTitle(), "Talvex2T Bitmap Import Filter");
    // The field shows the width of the picture and not that of its preview.
    EXPECT_EQ(Shown("ID_TEXTCTRL28"), "1000");

    BMP_Import& small = Open(Plain("small.png", 200, 100));
    // The view could hold this picture at twice its size, but the zoom stops at 1.
    EXPECT_DOUBLE_EQ(small.Zoom(), 1.0);
    EXPECT_EQ(small.View()->GetImage().GetWidth(), 200);
    EXPECT_EQ(small.View()->GetImage().GetHeight(), 100);
}

TEST_F(BitmapImportTest, OriginalSizeReadsTheResolutionTheFileRecorded)
{
    wxImage scan(1500, 1000);
    // 100 pixels per centimetre make 1500 pixels 15 cm and 1000 pixels 10 cm, which the fields
    // show in millimetres as 150.0 and 100.0.
    scan.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, wxIMAGE_RESOLUTION_CM);
    scan.SetOption(wxIMAGE_OPTION_RESOLUTIONX, 100);
    scan.SetOption(wxIMAGE_OPTION_RESOLUTIONY, 100);
    const std::string path = (dirs_.Root() / "scan.png").string();
    ASSERT_TRUE(scan.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    BMP_Import& dialog = Open(path);
    Tick(dialog, "ID_CHECKBOX1", true);
    EXPECT_EQ(Shown("ID_TEXTCTRL31"), "150.0");
    EXPECT_EQ(Shown("ID_TEXTCTRL33"), "100.0");
    // The file now dictates the size, so both size fields are locked, and the other box is locked
    // in its ticked state until this one is cleared.
    EXPECT_FALSE(dialog.Field(BmpField::kWorkpieceX)->IsEnabled());
    EXPECT_FALSE(dialog.Field(BmpField::kWorkpieceY)->IsEnabled());
    EXPECT_FALSE(Find<wxCheckBox>(dialog, "ID_CHECKBOX8")->IsEnabled());
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX8")->GetValue());
    Tick(dialog, "ID_CHECKBOX1", false);
    EXPECT_TRUE(dialog.Field(BmpField::kWorkpieceX)->IsEnabled());
    EXPECT_TRUE(Find<wxCheckBox>(dialog, "ID_CHECKBOX8")->IsEnabled());
}

TEST_F(BitmapImportTest, RotationFollowsWithTheSizesAndInversionTwiceRestores)
{
    BMP_Import& dialog = Open(Plain("photo.png", 400, 300, wxColour(10, 100, 200)));
    // The height follows from the width: 150 * 300 / 400 = 112.5. After the turn the width stays
    // 150 and the height becomes 150 * 400 / 300 = 200.
    EXPECT_EQ(Shown("ID_TEXTCTRL33"), "112.5");
    Push(dialog, "ID_BUTTON9");
    EXPECT_EQ(dialog.CurrentImage().GetWidth(), 300);
    EXPECT_EQ(dialog.CurrentImage().GetHeight(), 400);
    EXPECT_EQ(Shown("ID_TEXTCTRL28"), "300");
    EXPECT_EQ(Shown("ID_TEXTCTRL30"), "400");
    EXPECT_EQ(Shown("ID_TEXTCTRL33"), "200.0");
    EXPECT_EQ(dialog.HistoryIndex(), 1);

    // wxImage copies share their pixels until one of them is changed, so this copy is a true
    // record only while the operations leave the shared pixels alone.
    const wxImage before = dialog.CurrentImage();
    Push(dialog, "ID_BUTTON16");
    // Red was 10, and 255 - 10 is 245. A single inversion must show a change, or the comparison
    // after the second would prove nothing.
    EXPECT_EQ(dialog.CurrentImage().GetRed(0, 0), 245);
    Push(dialog, "ID_BUTTON16");
    EXPECT_TRUE(Same(dialog.CurrentImage(), before));
    // The second inversion is a step of its own and does not take the first one back: one turn and
    // two inversions make three.
    EXPECT_EQ(dialog.HistoryIndex(), 3);
}

TEST_F(BitmapImportTest, NothingBlackAppearsThatWasNotDrawn)
{
    // Transparent on the left, half transparent on the right, all black in colour.
    wxImage logo(20, 10);
    // The colour of a new wxImage is black, so the two halves differ only in their alpha.
    logo.InitAlpha();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            logo.SetAlpha(x, y, x < 10 ? 0 : 128);
    const std::string path = (dirs_.Root() / "logo.png").string();
    ASSERT_TRUE(logo.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    BMP_Import& dialog = Open(path);
    // The transparency is merged with white on loading: alpha 0 gives 255, and alpha 128 over
    // black leaves 255 - 128 = 127.
    EXPECT_FALSE(dialog.CurrentImage().HasAlpha());
    EXPECT_EQ(dialog.CurrentImage().GetRed(2, 2), 255);
    EXPECT_EQ(dialog.CurrentImage().GetRed(15, 2), 127);
    EXPECT_EQ(dialog.View()->GetImage().GetRed(2, 2), 255);

    // Turned by 30°, the corners the picture leaves are white.
    BMP_Import& turned = Open(Plain("black.png", 100, 100));
    Type(turned.Field(BmpField::kRotateAngle), "30");
    Push(turned, "ID_BUTTON5");
    const wxImage& rotated = turned.CurrentImage();
    // A square of 100 turned by 30° needs about 100 * (0.866 + 0.5) = 137 pixels each way, so the
    // picture has to grow and gains corners that were not in it.
    EXPECT_GT(rotated.GetWidth(), 100);
    // A sum of 3 * 255 is reached only when all three channels are full, so one comparison for
    // each corner proves white.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{rotated.GetWidth() - 1, 0}, std::pair{0, rotated.GetHeight() - 1},
          std::pair{rotated.GetWidth() - 1, rotated.GetHeight() - 1}})
        EXPECT_EQ(rotated.GetRed(x, y) + rotated.GetGreen(x, y) + rotated.GetBlue(x, y), 3 * 255)
            << x << "," << y;
    // The middle is still black, so the white corners do not come from a picture wiped as a whole.
    EXPECT_EQ(rotated.GetRed(rotated.GetWidth() / 2, rotated.GetHeight() / 2), 0);
    EXPECT_FALSE(rotated.HasAlpha());
}

TEST_F(BitmapImportTest, MonoPicksTheColourOfThePictureNotOfThePreview)
{
    // The hint box is answered by its text and not by its place in a queue, since it opens from
    // inside the button's handler.
    ModalAnswerer answerer;
    answerer.AnswerWhenever("Point with the mouse", wxID_OK);
    // Columns of pure and nearly pure red: the preview at 0.5 mixes them into a colour that is
    // nowhere in the picture.
    BMP_Import& dialog = Open(Picture("stripes.png", 800, 600, [](int x, int) {
        return x % 2 == 0 ? wxColour(255, 0, 0) : wxColour(250, 0, 0);
    }));
    ASSERT_DOUBLE_EQ(dialog.Zoom(), 0.5);
    Push(dialog, "ID_BUTTON13");
    // While the dialog waits for a point, the operations and OK are off, so no other step can
    // change the picture in between.
    EXPECT_FALSE(OperationsEnabled());
    // Beside the shown picture: still waiting.
    Mouse(wxEVT_LEFT_DOWN, 100, 350);
    // The picture is shown 300 pixels high in a view of 400, so y = 350 lies below it and picks
    // nothing.
    Mouse(wxEVT_LEFT_UP, 100, 350);
    EXPECT_EQ(dialog.HistoryIndex(), 0);
    EXPECT_FALSE(OperationsEnabled());
    // At 0.5 this is picture pixel (20, 20), an even column and so pure red.
    Mouse(wxEVT_LEFT_DOWN, 10, 10);
    Mouse(wxEVT_LEFT_UP, 10, 10);
    ASSERT_EQ(dialog.HistoryIndex(), 1);
    EXPECT_TRUE(OperationsEnabled());
    const wxImage& mono = dialog.CurrentImage();
    // The picked colour turns white and the rest black. Column 21 differs by only 5 in red and
    // still goes black, so near matches do not count here.
    EXPECT_EQ(mono.GetRed(20, 20), 255);
    EXPECT_EQ(mono.GetGreen(20, 20), 255);
    EXPECT_EQ(mono.GetRed(21, 20), 0);
    // Two pixels far from the picked one show that the whole picture was converted.
    EXPECT_EQ(mono.GetRed(700, 500), 255);
    EXPECT_EQ(mono.GetRed(701, 500), 0);
}

TEST_F(BitmapImportTest, CropByADragAtHalfScale)
{
    ModalAnswerer answerer;
    answerer.AnswerWhenever("Draw a rectancle", wxID_OK);
    // Red and green hold x and y modulo 256, so the colour of a pixel tells where it was before
    // the crop.
    BMP_Import& dialog =
        Open(Picture("grid.png", 800, 800, [](int x, int y) { return wxColour(x % 256, y % 256, 0); }));
    ASSERT_DOUBLE_EQ(dialog.Zoom(), 0.5);
    // A release before any press in the mode keeps it waiting.
    Mouse(wxEVT_LEFT_DOWN, 5, 5);
    // The mode starts between a press and its release, so the release alone must not count as a
    // drag.
    Push(dialog, "ID_BUTTON15");
    Mouse(wxEVT_LEFT_UP, 5, 5);
    EXPECT_EQ(dialog.HistoryIndex(), 0);
    EXPECT_FALSE(OperationsEnabled());
    Mouse(wxEVT_LEFT_DOWN, 10, 20);
    // A point on the way must not become the corner. The release decides.
    Mouse(wxEVT_MOTION, 20, 30);
    Mouse(wxEVT_LEFT_UP, 30, 40);
    ASSERT_EQ(dialog.HistoryIndex(), 1);
    const wxImage& crop = dialog.CurrentImage();
    // The drag runs from (10, 20) to (30, 40), in the picture from (20, 40) to (60, 80). Both ends
    // belong to the crop, so each side has 60 - 20 + 1 = 41 pixels.
    EXPECT_EQ(crop.GetWidth(), 41);
    EXPECT_EQ(crop.GetHeight(), 41);
    EXPECT_EQ(crop.GetRed(0, 0), 20);
    EXPECT_EQ(crop.GetGreen(0, 0), 40);
    EXPECT_EQ(crop.GetRed(40, 40), 60);
    EXPECT_EQ(crop.GetGreen(40, 40), 80);
    EXPECT_EQ(Shown("ID_TEXTCTRL28"), "41");
    EXPECT_TRUE(OperationsEnabled());
}

TEST_F(BitmapImportTest, EscapeAndRightClickEndTheModeWithThePictureUnchanged)
{
    ModalAnswerer answerer;
    answerer.AnswerWhenever("Draw a rectancle", wxID_OK);
    answerer.AnswerWhenever("Point with the mouse", wxID_OK);
    BMP_Import& dialog = Open(Plain("logo.png", 100, 80));
    const wxImage before = dialog.CurrentImage();
    Push(dialog, "ID_BUTTON15");
    Mouse(wxEVT_LEFT_DOWN, 10, 10);
    // Comes in the middle of a drag, which has to be forgotten: the release that follows must not
    // crop.
    Escape();
    EXPECT_TRUE(OperationsEnabled());
    EXPECT_TRUE(dialog.IsModal() || !dialog.IsShown());
    Mouse(wxEVT_LEFT_UP, 30, 30);
    EXPECT_EQ(dialog.HistoryIndex(), 0);
    EXPECT_TRUE(Same(dialog.CurrentImage(), before));

    Push(dialog, "ID_BUTTON13");
    // The right button leaves the mode as well, and the left release after it finds nothing to
    // pick.
    Mouse(wxEVT_RIGHT_UP, 10, 10);
    EXPECT_TRUE(OperationsEnabled());
    Mouse(wxEVT_LEFT_UP, 10, 10);
    EXPECT_EQ(dialog.HistoryIndex(), 0);
}

TEST_F(BitmapImportTest, CancelWhileAModeIsArmedEndsTheDialog)
{
    const std::string picture = Plain("logo.png", 40, 20);
    ModalAnswerer answerer;
    answerer.AnswerWhenever("Point with the mouse", wxID_OK);
    bool armed = false;
    answerer.Script([&armed](wxDialog& dialog) {
        return std::vector<ModalStep>{Do([&dialog, &armed] {
                                          Push(dialog, "ID_BUTTON13");
                                          // A disabled OK is taken as the sign that the mode is
                                          // waiting. Without this record the test could pass with
                                          // the mode never entered.
                                          armed = !dialog.FindWindow(wxID_OK)->IsEnabled();
                                      }),
                                      Press(dialog, wxID_CANCEL)};
    });
    ImageParser parser(picture);
    ASSERT_EQ(parser.Load(), 100);
    // Cancel ends the dialog itself and not just the mode, so RunDialog returns false after a
    // single press.
    EXPECT_FALSE(parser.RunDialog(nullptr));
    EXPECT_TRUE(armed);
    EXPECT_FALSE(fs::exists(parser.GetOutputName()));
}

TEST_F(BitmapImportTest, FirstUndoAsksAndCancelKeepsThePicture)
{
    ModalAnswerer answerer;
    BMP_Import& dialog = Open(Plain("logo.png", 40, 20));
    auto* undo = Find<wxButton>(dialog, "ID_BUTTON11");
    // Undo is on before any operation, because it can still offer to load the original picture.
    EXPECT_TRUE(undo->IsEnabled());
    Push(dialog, "ID_BUTTON9");
    Push(dialog, "ID_BUTTON11");
    // There was a step to go back to, so this undo asks nothing. The single window counted below
    // confirms it.
    EXPECT_EQ(dialog.CurrentImage().GetWidth(), 40);
    // Queued before the push, as the question opens and is answered inside the button's handler.
    answerer.Answer(wxID_CANCEL);
    Push(dialog, "ID_BUTTON11");
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Undo");
    EXPECT_EQ(answerer.Seen()[0].message, "No more Undo available. Do you want to load the original Image?");
    // After a Cancel the button stays off until the next operation makes a step that can be
    // undone.
    EXPECT_FALSE(undo->IsEnabled());
    Push(dialog, "ID_BUTTON10");
    EXPECT_TRUE(undo->IsEnabled());

    // Answered with OK, the loaded picture comes back as a copy of its own.
    Push(dialog, "ID_BUTTON11");
    answerer.Answer(wxID_OK);
    Push(dialog, "ID_BUTTON11");
    EXPECT_EQ(dialog.CurrentImage().GetWidth(), 40);
    EXPECT_EQ(dialog.CurrentImage().GetHeight(), 20);
    // The restored image must have pixels of its own, or later operations could change the
    // parser's loaded picture, and a second return to the original would no longer give it.
    EXPECT_NE(dialog.CurrentImage().GetData(), parser_->GetImage().GetData());
    EXPECT_FALSE(undo->IsEnabled());
}

TEST_F(BitmapImportTest, LeavingAFieldLimitsItAndTheHandlerSeesTheLimit)
{
    BMP_Import& dialog = Open(Plain("photo.png", 400, 300));
    wxTextCtrl* width = dialog.Field(BmpField::kWorkpieceX);
    // While typing, the value is used as it stands: 0.5 * 300 / 400 = 0.375, shown as 0.38.
    Type(width, "0.5");
    EXPECT_EQ(Shown("ID_TEXTCTRL33"), "0.38");
    Leave(width);
    // The limit raises 0.5 to 1.0, and the height is worked out again from that: 300 / 400 = 0.75.
    EXPECT_EQ(Text(width), "1.0");
    EXPECT_EQ(Shown("ID_TEXTCTRL33"), "0.75");
}

TEST_F(BitmapImportTest, RefusedCheckKeepsTheDialogOpenWithItsEdits)
{
    // Makes the check at OK fail. The message seen at the end must name this setting.
    GetMachineSettings().MaxS = 0;
    const std::string picture = Plain("logo.png", 40, 20);
    ModalAnswerer answerer;
    bool stillOpen = false;
    answerer.Script([&stillOpen](wxDialog& dialog) {
        // The cast to a reference throws if some other dialog opens, so the script cannot go on
        // with the wrong window.
        auto& bitmap = dynamic_cast<BMP_Import&>(dialog);
        return std::vector<ModalStep>{Do([&dialog] {
                                          Push(dialog, "ID_BUTTON9");
                                          Type(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL3"), "25");
                                      }),
                                      Press(dialog, wxID_OK), Do([&] {
                                          // Evaluated after the refusal box has closed: the dialog
                                          // is still modal, the turn is still in its history, and
                                          // the typed 25 stands limited as 20.0.
                                          stillOpen =
                                              dialog.IsModal() && bitmap.HistoryIndex() == 1 &&
                                              Text(Find<wxTextCtrl>(dialog, "ID_TEXTCTRL3")) == "20.0";
                                      }),
                                      Press(dialog, wxID_CANCEL)};
    });
    // Queued after the script, because the box appears while the dialog of the script is still
    // open.
    answerer.Answer(wxID_OK); // the refusal
    ImageParser parser(picture);
    ASSERT_EQ(parser.Load(), 100);
    EXPECT_FALSE(parser.RunDialog(nullptr));
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_NE(answerer.Seen()[1].message.find("MaxS"), std::string::npos);
    EXPECT_FALSE(fs::exists(parser.GetOutputName()));
}

// The texts of a window's static texts, depth first.
std::vector<std::string> Labels(wxWindow& window)
{
    std::vector<std::string> labels;
    for (wxWindow* child : window.GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            labels.push_back(text->GetLabel().utf8_string());
        // The children of a child follow directly after its own text, which gives the depth-first
        // order.
        for (std::string& inner : Labels(*child))
            labels.push_back(std::move(inner));
    }
    return labels;
}

// A picture whose decoding takes long leaves the window turning under the progress dialog, and
// Abort ends the import at once: the helper killed, nothing imported, nothing said.
TEST_F(BitmapImportTest, ASlowPictureShowsProgressKeepsTheWindowTurningAndAbortEndsTheImport)
{
    // Two catchers work side by side: this one sees dialogs, and the handler below takes message
    // boxes before they would become windows.
    ModalAnswerer answerer;
    std::vector<std::string> boxes;
    const MessageBoxHandler before = SetMessageBoxHandler(
        [&boxes](std::string_view, std::string_view text) { boxes.emplace_back(text); });
    const std::string picture = Plain("slow.png", 40, 20);
    // The script writes its process id to a second file and renames that, so this file is complete
    // once it exists. Since exec keeps the id, it is also that of the sleeping process Abort has
    // to kill.
    const fs::path pidFile = dirs_.Root() / "helper.pid";
    // A decoder that takes the picture and stays, as one at its CPU limit does.
    const fs::path helper = dirs_.Write("helper.sh", "#!/bin/sh\ncat >/dev/null\necho $$ >'" + pidFile.string() +
                                                         ".part'\nmv '" + pidFile.string() + ".part' '" +
                                                         pidFile.string() + "'\nexec sleep 100000\n");
    // The helper is started as a program, so the script file needs the right to be executed.
    fs::permissions(helper, fs::perms::owner_all);
    PictureDecoding slow;
    slow.helper = helper.string();
    // Far beyond the test's time: an import ended by it is a refusal, not the operator's cancel.
    slow.timeout = std::chrono::minutes(2);

    RunInWindow([&](wxFrame& owner) {
        DrawingImportChain chain;
        // Only the bitmap slot is filled, so no other importer can take the file. The owner and
        // the decoding settings are held by reference and outlive the chain.
        chain.Set(ImporterSlot::kBitmap, [&](const std::string& file) {
            return std::make_unique<ImageParser>(file, &owner, slow);
        });
        // The window's own timer ticks while the picture decodes: once the progress dialog has
        // shown and a few ticks came under it, the operator presses Abort.
        ProgressDialog* shown = nullptr;
        std::string title;
        std::vector<std::string> labels;
        bool ownerDisabled = false;
        int ticksUnderProgress = 0;
        std::string remaining;
        bool aborted = false;
        wxTimer timer;
        // Import below does not return until it has ended, so this handler runs only if the import
        // keeps events moving. That it gets to press Abort is the proof that the window stays
        // alive.
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (!shown) {
                for (wxWindow* window : wxTopLevelWindows)
                    if (auto* progress = dynamic_cast<ProgressDialog*>(window); progress && progress->IsShown())
                        shown = progress;
                if (!shown)
                    return;
                // Recorded while the dialog is visible, because it will be gone when the results
                // are checked.
                title = shown->GetTitle().utf8_string();
                labels = Labels(*shown);
                ownerDisabled = !owner.IsEnabled();
            }
            // Its remaining time once it shows one (after a second of decoding).
            for (const std::string& label : Labels(*shown))
                if (label.rfind("Remaining time: ", 0) == 0 && label != "Remaining time: 00:00:00")
                    remaining = label;
            // Abort waits for five ticks and for a remaining time that has been shown. The flag
            // keeps it to a single press.
            if (++ticksUnderProgress >= 5 && !remaining.empty() && !aborted) {
                aborted = true;
                Send(shown->AbortButton(), wxEVT_BUTTON, 0);
            }
        });
        // Has to run before Import is called, since nothing after that call is reached until the
        // import is over.
        timer.Start(20);
        const DrawingImportResult result = chain.Import(picture, &owner);
        timer.Stop();

        // The outcome is a cancel, not a refusal, although no picture was decoded in either case.
        EXPECT_EQ(result.outcome, DrawingImportResult::Outcome::kCancelled);
        EXPECT_EQ(result.program, "");
        // Only compared with null. The dialog it pointed to has closed by now and must not be
        // used.
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(ticksUnderProgress, 5);
        EXPECT_EQ(title, "Open file");
        EXPECT_NE(std::find(labels.begin(), labels.end(), "Reading the picture..."), labels.end());
        EXPECT_TRUE(ownerDisabled);
        // Never above the decoding's bound of two minutes: it started at 49 s for a bound of 30.
        EXPECT_LE(remaining, "Remaining time: 00:01:59");
        // The owner was disabled under the progress dialog and must be usable again once the
        // import returns.
        EXPECT_TRUE(owner.IsEnabled());
        PumpEvents(20);
        // Looks for a progress dialog left among the top-level windows, after events have been
        // pumped so that a delayed deletion can finish.
        for (wxWindow* window : wxTopLevelWindows)
            EXPECT_EQ(dynamic_cast<ProgressDialog*>(window), nullptr);
    });
    // The handler refers to a local vector, so it has to be replaced before the test returns.
    SetMessageBoxHandler(before);
    // The text after the check is evaluated only when it fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_FALSE(fs::exists(dirs_.Root() / "pictures" / "slow.nc"));
    // Killed and reaped: no process of that id is left, not even a zombie.
    ASSERT_TRUE(fs::exists(pidFile));
    // If the file could not be read, the id would be 0. Signal 0 to that id succeeds for the
    // caller's own process group, so the check below would fail and not pass by mistake.
    const pid_t pid = std::stoi(TempConfigDir::Read(pidFile).value_or("0"));
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH is the answer that
    // it does not, as distinct from a missing permission.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
} // namespace talvex::test
