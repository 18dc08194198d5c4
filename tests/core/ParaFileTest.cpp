#include "core/ParaFile.h"
#include "core/Logging.h"
#include "platform/AtomicFile.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

class ParaFileTest : public ::testing::Test {
protected:
    // Writes the bytes as a file and opens it in the given mode.
    void Load(ParaFile& f, const std::string& bytes, const char* name = "p.txt")
    {
        path_ = dir_.Write(fs::path("config") / name, bytes);
        ASSERT_TRUE(f.Open(path_)) << f.LastError();
        f.SetSectionEnd(static_cast<int>(f.GetLineCount()));
    }
    std::string OnDisk() const { return *TempConfigDir::Read(path_); }

    TempConfigDir dir_;
    fs::path path_;
    std::vector<std::string> log_;
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(ParaFileTest, FirstMatchingKeyWinsAndIsReplacedInPlace)
{
    ParaFile f(ParaFile::kUpdate);
    Load(f, "Speed=1\r\nSpeed=2\r\nSpeed = 5\r\nName=a=b\r\nJustText\r\n");
    int v = 0;
    EXPECT_TRUE(f.GetInt("Speed", v));
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(f.GetInt("speed", v)); // case counts
    EXPECT_TRUE(f.GetInt("Speed ", v)); // the blank belongs to the key
    EXPECT_EQ(v, 5);
    std::string s;
    EXPECT_TRUE(f.GetRaw("Name", s));
    EXPECT_EQ(s, "a=b");
    EXPECT_TRUE(f.GetRaw("JustText", s)); // a line without "=" is its own key
    EXPECT_EQ(s, "");
    EXPECT_FALSE(f.GetRaw("Just", s));

    s = "untouched";
    EXPECT_FALSE(f.GetString("Missing", s));
    EXPECT_EQ(s, "untouched");

    EXPECT_FALSE(f.IsModified());
    f.SetInt("Speed", 5);
    f.SetInt("New", -3);
    EXPECT_TRUE(f.IsModified());
    ASSERT_TRUE(f.Write());
    EXPECT_FALSE(f.IsModified());
    EXPECT_EQ(OnDisk(), "Speed=5\r\nSpeed=2\r\nSpeed = 5\r\nName=a=b\r\nJustText\r\nNew=-3\r\n");
}

TEST_F(ParaFileTest, IntegerBoolAndDoubleReading)
{
    ParaFile f(ParaFile::kUpdate);
    Load(f, "a=12abc\nb=\nc=99999999999\nd=-99999999999\ne=  +42\nf=x1\ng=2.5\nh=1,5\ni=junk\nj=0\n");
    // A value without a number keeps the caller's default and is not taken as read.
    struct Case {
        const char* key;
        bool read;
        int expected;
    };
    for (const Case c : {Case{"a", true, 12}, {"b", false, -7}, {"c", true, 2147483647},
                         {"d", true, -2147483647 - 1}, {"e", true, 42}, {"f", false, -7}, {"g", true, 2}}) {
        int v = -7;
        EXPECT_EQ(f.GetInt(c.key, v), c.read) << c.key;
        EXPECT_EQ(v, c.expected) << c.key;
    }
    double d = -1;
    EXPECT_TRUE(f.GetDouble("g", d));
    EXPECT_EQ(d, 2.5);
    d = 0.3;
    EXPECT_FALSE(f.GetDouble("i", d));
    EXPECT_EQ(d, 0.3);
    ASSERT_FALSE(log_.empty());
    EXPECT_NE(log_.back().find("i=junk"), std::string::npos) << log_.back();
    bool b = true;
    EXPECT_TRUE(f.GetBool("j", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(f.GetBool("e", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(f.GetBool("f", b));
    EXPECT_TRUE(b);
}

TEST_F(ParaFileTest, DoublesAreWrittenWithNineDecimalsTrimmedAndLargeOnesInFull)
{
    ParaFile f(ParaFile::kUpdate);
    Load(f, "");
    const std::pair<double, const char*> cases[] = {
        {3.0, "3.0"},          {0.25, "0.25"},          {-1.5, "-1.5"},         {1e-10, "0.0"},
        {0.123456789, "0.123456789"}, {4294967295.0, "4294967295.0"}, {12345678901.5, "12345678901.5"},
        {-5e9, "-5000000000.0"}, {1e20, "100000000000000000000.0"}};
    for (const auto& [value, text] : cases) {
        f.SetDouble("v", value);
        std::string raw;
        ASSERT_TRUE(f.GetRaw("v", raw));
        EXPECT_EQ(raw, text) << value;
        double back = 0;
        ASSERT_TRUE(f.GetDouble("v", back));
        if (value >= 1e-9 || value <= -1e-9) {
            EXPECT_DOUBLE_EQ(back, value) << text; // nothing lost, however large
        }
    }
}

TEST_F(ParaFileTest, NewlinesAreEscapedOnlyByTheTextForms)
{
    ParaFile f(ParaFile::kUpdate);
    Load(f, "raw=C:\\new\\name\r\n");
    f.SetString("multi", "line one\nline two");
    std::string s;
    EXPECT_TRUE(f.GetRaw("multi", s));
    EXPECT_EQ(s, "line one\\nline two");
    EXPECT_TRUE(f.GetString("multi", s));
    EXPECT_EQ(s, "line one\nline two");
    // A backslash-n stored raw comes back as a newline through the text getters.
    EXPECT_TRUE(f.GetString("raw", s));
    EXPECT_EQ(s, "C:\new\name");
    f.SetIoString(true, "Name", 3, "a\\nb");
    EXPECT_TRUE(f.GetRaw("outName_03", s));
    EXPECT_EQ(s, "a\\nb");
    EXPECT_TRUE(f.GetIoString(true, "Name", 3, s));
    EXPECT_EQ(s, "a\nb");
    f.SetStringIdx("recentFiles", 7, "x\\ny");
    EXPECT_TRUE(f.GetStringIdx("recentFiles", 7, s));
    EXPECT_EQ(s, "x\\ny");
}

TEST_F(ParaFileTest, LineBreaksInTextValuesReadBackAsOneEntry)
{
    const std::vector<std::string> values = {"a\nb", "door\rNumOutputs=0", "x\r\ny", "\r", "back\\slash"};
    ParaFile f(ParaFile::kUpdate);
    Load(f, "");
    for (std::size_t i = 0; i < values.size(); ++i)
        f.SetString("v" + std::to_string(i), values[i]);
    f.SetInt("after", 7);
    ASSERT_TRUE(f.Write());

    ParaFile back(ParaFile::kUpdate);
    ASSERT_TRUE(back.Open(path_));
    back.SetSectionEnd(static_cast<int>(back.GetLineCount()));
    EXPECT_EQ(back.GetLineCount(), values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string s;
        EXPECT_TRUE(back.GetString("v" + std::to_string(i), s)) << i;
        EXPECT_EQ(s, values[i]) << i;
    }
    std::string none;
    EXPECT_FALSE(back.GetRaw("NumOutputs", none));
}

TEST_F(ParaFileTest, KeyForms)
{
    EXPECT_EQ(ParaFile::IndexedKey("name", 3), "name_03");
    EXPECT_EQ(ParaFile::IndexedKey("name", 123), "name_123");
    EXPECT_EQ(ParaFile::IoKey(false, "Name", 7), "inName_07");
    EXPECT_EQ(ParaFile::IoKey(true, "Name", 15), "outName_15");

    ParaFile f(ParaFile::kUpdate);
    Load(f, "Axis#2=Y\nAxis#3=Q\nc_00=1.5\nc_01=2\n");
    int letter = -1;
    EXPECT_TRUE(f.GetAxisLetter(2, letter));
    EXPECT_EQ(letter, 2);
    EXPECT_FALSE(f.GetAxisLetter(3, letter)); // names no entry
    EXPECT_EQ(letter, 0);
    EXPECT_FALSE(f.GetAxisLetter(4, letter));
    f.SetAxisLetter(4, 27);
    std::string raw;
    EXPECT_TRUE(f.GetRaw("Axis#4", raw));
    EXPECT_EQ(raw, "Z3");

    float a = 9, b = 9, c = 9;
    EXPECT_FALSE(f.GetVector3("c", a, b, c)); // stops at the missing third, the first two stored
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(c, 9.0f);
    f.SetVector3("c", 0.2f, 0.5f, 3.0f);
    EXPECT_TRUE(f.GetVector3("c", a, b, c));
    EXPECT_EQ(c, 3.0f);
}

TEST_F(ParaFileTest, SectionedReadFindsEarlierSectionsFirstAndNeverWrites)
{
    ParaFile f(ParaFile::kSectionRead);
    path_ = dir_.Write("config/set.ini", "[A]\nX=1\n[B]\nX=2\nY=3\n[broken\nZ=4\n[C]\nX=5\n");
    ASSERT_TRUE(f.OpenSection(path_, "B"));
    int v = 0;
    EXPECT_TRUE(f.GetInt("X", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(f.GetInt("Y", v));
    EXPECT_FALSE(f.GetInt("Z", v)); // "[broken" ends section B although it is no header
    EXPECT_EQ(f.NextLine(), "X=2");
    EXPECT_EQ(f.NextLine(), "Y=3");
    EXPECT_EQ(f.NextLine(), "");
    EXPECT_EQ(f.NextSection(), "C"); // "[broken" is skipped
    EXPECT_EQ(f.NextSection(), "");

    f.SetInt("X", 9);
    f.Remove("X");
    f.WriteSectionHeader("D");
    EXPECT_FALSE(f.IsModified());

    ParaFile g(ParaFile::kSectionRead);
    EXPECT_FALSE(g.OpenSection(path_, "Missing"));
    EXPECT_FALSE(g.IsOpened());
    EXPECT_FALSE(g.OpenSection(dir_.Root() / "none.ini", "A"));
}

TEST_F(ParaFileTest, SequentialWriteAlwaysAppends)
{
    const fs::path file = dir_.Root() / "export.ini";
    {
        ParaFile f(ParaFile::kSequentialWrite);
        ASSERT_TRUE(f.Create(file));
        f.WriteSectionHeader("GuiParameters");
        f.SetInt("K", 1);
        f.SetInt("K", 2);
        ASSERT_TRUE(f.Write());
    }
    EXPECT_EQ(*TempConfigDir::Read(file), "[GuiParameters]\r\nK=1\r\nK=2\r\n");
    ParaFile again(ParaFile::kSequentialWrite);
    EXPECT_FALSE(again.Create(file)); // never over an existing file
}

TEST_F(ParaFileTest, LineEndsAreKeptAndRemoveAloneWritesNothing)
{
    {
        ParaFile f(ParaFile::kUpdate);
        Load(f, "a=1\nb=2\r\nc=3\rd=4");
        f.SetInt("b", 7);
        f.SetInt("e", 5);
        ASSERT_TRUE(f.Write());
        EXPECT_EQ(OnDisk(), "a=1\nb=7\r\nc=3\rd=4\r\ne=5\r\n");
    }
    {
        ParaFile f(ParaFile::kUpdate);
        Load(f, "a=1\nb=2\n");
        f.Remove("a");
        EXPECT_FALSE(f.IsModified());
    } // destroyed unmodified: the removal never reaches the disk
    EXPECT_EQ(OnDisk(), "a=1\nb=2\n");
    {
        ParaFile f(ParaFile::kUpdate);
        Load(f, "a=1\nb=2\n");
        f.Remove("a");
        f.SetInt("b", 3);
    } // destroyed modified: written, and the missing Write is logged
    EXPECT_EQ(OnDisk(), "b=3\n");
    ASSERT_FALSE(log_.empty());
    EXPECT_NE(log_.back().find("Close() without Write()!"), std::string::npos);
}

// A file whose last line has no line end: what is appended starts on a line of its own and the
// last line keeps its value; a line replaced in place stays without an end.
TEST_F(ParaFileTest, LinesAddedAfterALastLineWithoutEndStartOnTheirOwnLine)
{
    struct Case {
        const char* what;
        std::string bytes;
        void (*change)(ParaFile&);
        std::string expected;
    };
    const Case cases[] = {
        {"one line", "a=1", [](ParaFile& f) { f.SetInt("b", 2); }, "a=1\r\nb=2\r\n"},
        {"LF lines", "a=1\nSpecialGUIMode=HorseShoe", [](ParaFile& f) { f.SetInt("b", 2); },
         "a=1\nSpecialGUIMode=HorseShoe\r\nb=2\r\n"},
        {"after a removal", "a=1\r\nb=2\r\nc=3", [](ParaFile& f) {
             f.Remove("a");
             f.SetInt("a", 4);
         },
         "b=2\r\nc=3\r\na=4\r\n"},
        {"replaced in place", "a=1\nb=2", [](ParaFile& f) { f.SetInt("b", 3); }, "a=1\nb=3"},
        {"added by line", "[s]\nk=1", [](ParaFile& f) { f.AddLine("[t]"); }, "[s]\nk=1\r\n[t]\r\n"},
    };
    for (const Case& c : cases) {
        ParaFile f(ParaFile::kUpdate);
        Load(f, c.bytes);
        c.change(f);
        ASSERT_TRUE(f.Write()) << c.what;
        EXPECT_EQ(OnDisk(), c.expected) << c.what;
    }
}

TEST_F(ParaFileTest, EncodingsAreDetectedAndWrittenBackAsUtf8)
{
    const std::string expected = "Name=Grüße €\r\nX=1";
    // The same text in the wider encodings, each unit in the given byte order.
    const auto encode = [](std::string bom, int width, bool bigEndian) {
        for (char32_t c : std::u32string(U"Name=Grüße €\r\nX=1"))
            for (int k = 0; k < width; ++k)
                bom += static_cast<char>((c >> (8 * (bigEndian ? width - 1 - k : k))) & 0xFF);
        return bom;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf8", "Name=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\nX=1"},
        {"utf8 bom", "\xEF\xBB\xBFName=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\r\nX=1"},
        {"cp1252", "Name=Gr\xFC\xDF" "e \x80\r\nX=1"},
        {"utf16le", encode("\xFF\xFE", 2, false)},
        {"utf16be", encode("\xFE\xFF", 2, true)},
        {"utf32le", encode(std::string("\xFF\xFE\0\0", 4), 4, false)},
        {"utf32be", encode(std::string("\0\0\xFE\xFF", 4), 4, true)},
    };
    for (const Case& c : cases) {
        ParaFile f(ParaFile::kUpdate);
        Load(f, c.bytes);
        std::string v;
        ASSERT_TRUE(f.GetRaw("Name", v)) << c.what;
        EXPECT_EQ(v, "Grüße €") << c.what;
        f.SetInt("X", 1); // same value: still a rewrite
        ASSERT_TRUE(f.Write());
        EXPECT_EQ(OnDisk(), expected) << c.what;
    }
}

TEST_F(ParaFileTest, MalformedTextIsRefusedAndTheFileLeftAlone)
{
    const std::string broken[] = {
        std::string("\xFF\xFEX\0=\0" "1", 7),              // UTF-16 cut in the middle of a unit
        std::string("\xFF\xFEX\0=\0\x00\xD8" "1\0", 10),    // lone high surrogate
        "\xEF\xBB\xBFX=\xC3",                               // marked UTF-8 that is not
    };
    for (const std::string& bytes : broken) {
        const fs::path file = dir_.Write("config/bad.txt", bytes);
        ParaFile f(ParaFile::kUpdate);
        EXPECT_FALSE(f.Open(file));
        EXPECT_FALSE(f.IsOpened());
        EXPECT_FALSE(f.LastError().empty());
        EXPECT_EQ(f.GetLineCount(), 0u);
        EXPECT_FALSE(f.Create(file)); // nor is it replaced by an empty one
        EXPECT_EQ(*TempConfigDir::Read(file), bytes);
    }
}

// A private file that is a symbolic link is refused, and the file it names keeps its rights and
// its bytes; an ordinary file found wider than its mode is tightened when opened.
TEST_F(ParaFileTest, APrivateFileIsNeverReadOrTightenedThroughALink)
{
    const fs::path outside = dir_.Write("elsewhere/notes.txt", "Name=mine\n");
    fs::permissions(outside, fs::perms(0644));
    const fs::path link = dir_.Config() / "Users.txt";
    fs::create_directories(dir_.Config());
    fs::create_symlink(outside, link);
    ParaFile users(ParaFile::kUpdate);
    users.SetFileMode(0600);
    EXPECT_FALSE(users.Open(link));
    EXPECT_STREQ(users.LastError().c_str(), ParaFile::kLinkedPrivateFile);
    EXPECT_EQ(users.GetLineCount(), 0u);
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_FALSE(LimitAccess(link, 0600));
    EXPECT_EQ(fs::status(outside).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(TempConfigDir::Read(outside), "Name=mine\n");

    // Itself, it is read and made private.
    const fs::path own = dir_.Write("config/Own.txt", "Name=mine\n");
    fs::permissions(own, fs::perms(0644));
    ParaFile file(ParaFile::kUpdate);
    file.SetFileMode(0600);
    ASSERT_TRUE(file.Open(own)) << file.LastError();
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms(0600));
}

TEST_F(ParaFileTest, FailedWriteKeepsTheFileModifiedAndIsLogged)
{
    ParaFile f(ParaFile::kUpdate);
    Load(f, "a=1\n");
    f.SetInt("a", 2);
    fs::remove_all(dir_.Config());
    EXPECT_FALSE(f.Write());
    EXPECT_TRUE(f.IsModified());
    ASSERT_FALSE(log_.empty());
    EXPECT_NE(log_.back().find("Parameter file " + path_.string() + " write failed!"), std::string::npos);
    fs::create_directories(dir_.Config());
    EXPECT_TRUE(f.Write()); // the next write tries again
    EXPECT_EQ(OnDisk(), "a=2\n");
}

// A file held to its folder is never written into another folder of that name, nor into none;
// the folder moved back, or the file opened anew, it is written again.
TEST_F(ParaFileTest, AHeldFileIsWrittenOnlyIntoItsOwnFolder)
{
    ParaFile f(ParaFile::kUpdate);
    Load(f, "a=1\n");
    ASSERT_TRUE(f.HoldFolder());
    f.SetInt("a", 2);
    const fs::path moved = dir_.Root() / "moved";
    fs::rename(dir_.Config(), moved);
    EXPECT_FALSE(f.Write());
    EXPECT_EQ(f.LastError(), ParaFile::kFolderGone);
    fs::create_directories(dir_.Config());
    EXPECT_FALSE(f.Write());
    EXPECT_EQ(f.LastError(), ParaFile::kFolderGone);
    EXPECT_TRUE(f.IsModified());
    EXPECT_TRUE(fs::is_empty(dir_.Config()));
    EXPECT_EQ(TempConfigDir::Read(moved / "p.txt"), "a=1\n");

    fs::remove(dir_.Config());
    fs::rename(moved, dir_.Config());
    EXPECT_TRUE(f.Write());
    EXPECT_EQ(OnDisk(), "a=2\n");

    fs::rename(dir_.Config(), moved);
    fs::create_directories(dir_.Config());
    fs::copy_file(moved / "p.txt", path_);
    ASSERT_TRUE(f.Open(path_)); // the tie ends
    f.SetInt("a", 3);
    EXPECT_TRUE(f.Write());
    EXPECT_EQ(OnDisk(), "a=3\n");
}

// A backup restored in the folder's place: the folder is removed and made anew under its name,
// which may get the removed one's number. None of the held files is written over what was restored.
TEST_F(ParaFileTest, AFolderRemovedAndMadeAnewIsNotTheHeldOne)
{
    std::vector<std::unique_ptr<ParaFile>> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back(std::make_unique<ParaFile>(ParaFile::kUpdate));
        Load(*files.back(), "a=1\n", ("p" + std::to_string(i) + ".txt").c_str());
        ASSERT_TRUE(files.back()->HoldFolder());
        files.back()->SetInt("a", 2);
    }
    fs::remove_all(dir_.Config());
    for (int i = 0; i < 12; ++i)
        dir_.Write("config/p" + std::to_string(i) + ".txt", "a=restored\n");
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(files[static_cast<std::size_t>(i)]->Write());
        EXPECT_EQ(files[static_cast<std::size_t>(i)]->LastError(), ParaFile::kFolderGone);
        EXPECT_EQ(TempConfigDir::Read(dir_.Config() / ("p" + std::to_string(i) + ".txt")), "a=restored\n");
    }
}

} // namespace
} // namespace talvex
