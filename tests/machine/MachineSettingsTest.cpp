/*
 * Runs MachineSettings against small parameter files and checks what Load takes from them and what
 * Save puts back. FileWith turns a text into a parameter file, Load fills the members and sets the
 * process-wide macro and icon folders, and Save writes the members out again. The flag passed to
 * both calls decides whether ControllerAdr takes part. Load also corrects some values and reports
 * unreadable ones in the log, so the tests look at members, folders, file lines and log text.
 */
#include "core/Directories.h"
#include "machine/MachineSettings.h"
#include "ParaFileFixture.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace talvex {
namespace {

using MachineSettingsTest = test::ParaFileFixture;

// A missing key is not an unreadable one, so nothing is logged here. The members keep the relative
// folder names, while GetMacroDir and GetIconDir return them joined to the configuration folder.
TEST_F(MachineSettingsTest, EmptyFileGivesDefaultFoldersAndTheThreeClamps)
{
    MachineSettings s;
    auto file = FileWith("");
    s.Load(*file, true);
    EXPECT_EQ(s.MacroDir, "macros");
    EXPECT_EQ(s.IconDir, "icons");
    EXPECT_EQ(GetMacroDir(), (dir_.Config() / "macros").string());
    EXPECT_EQ(GetIconDir(), (dir_.Config() / "icons").string());
    EXPECT_EQ(s.ThcDivider, 1.0);
    EXPECT_EQ(s.ThcJogSpeed, 1.0);
    EXPECT_EQ(s.MachineType, 0);
    EXPECT_FALSE(LogHas("unreadable"));
}

TEST_F(MachineSettingsTest, LoadingRules)
{
    {
        // ReplacePerm=0 overrides both DoReplace switches, even though the file sets them to 1 and
        // DoReplaceF was already true in memory. The amount ReplaceFby is still read.
        MachineSettings s;
        auto file = FileWith("ReplacePerm=0\nDoReplaceF=1\nDoReplaceS=1\nReplaceFby=250\n");
        s.DoReplaceF = true;
        s.Load(*file, true);
        EXPECT_FALSE(s.DoReplaceF);
        EXPECT_FALSE(s.DoReplaceS);
        EXPECT_EQ(s.ReplaceFby, 250.0);
    }
    {
        MachineSettings s;
        auto file = FileWith("ReplacePerm=1\nDoReplaceF=1\nDoReplaceS=0\n");
        s.Load(*file, true);
        EXPECT_TRUE(s.DoReplaceF);
        EXPECT_FALSE(s.DoReplaceS);
    }
    {
        // A maximum voltage below the minimum is raised to it, so 80 becomes 120. The divider 0.5
        // is lifted to 1, while the jog speed 30 is above its lower bound and stays. An absolute
        // MacroDir is used as it is, without the configuration folder in front.
        MachineSettings s;
        s.WarnHomeMode = 2; // kept when the key is missing
        auto file = FileWith("ThcMinVolt=120\nThcMaxVolt=80\nThcDivider=0.5\nThcJogSpeed=30\nMacroDir=/opt/m\n");
        s.Load(*file, true);
        EXPECT_EQ(s.ThcMinVolt, 120.0);
        EXPECT_EQ(s.ThcMaxVolt, 120.0);
        EXPECT_EQ(s.ThcDivider, 1.0);
        EXPECT_EQ(s.ThcJogSpeed, 30.0);
        EXPECT_EQ(s.WarnHomeMode, 2);
        EXPECT_EQ(GetMacroDir(), "/opt/m");
    }
}

TEST_F(MachineSettingsTest, ModuleAddressOnlyWithTheFlag)
{
    auto file = FileWith("ControllerAdr=10.0.0.7\nMachineType=1\n");
    MachineSettings s;
    s.ControllerAdr = "in memory";
    s.Load(*file, false);
    EXPECT_EQ(s.ControllerAdr, "in memory");
    EXPECT_EQ(s.MachineType, 1);

    s.MachineType = 4;
    s.Save(*file, false);
    std::string address;
    ASSERT_TRUE(file->GetString("ControllerAdr", address));
    EXPECT_EQ(address, "10.0.0.7");
    EXPECT_EQ(file->GetLine(0), "ControllerAdr=10.0.0.7"); // untouched, in place

    s.Load(*file, true);
    EXPECT_EQ(s.ControllerAdr, "10.0.0.7");
    s.ControllerAdr = "10.0.0.8";
    s.Save(*file, true);
    ASSERT_TRUE(file->GetString("ControllerAdr", address));
    EXPECT_EQ(address, "10.0.0.8");
}

// The values are chosen to pass through Load unchanged: the divider and jog speed are above 1, the
// minimum voltage 90 is below the maximum 140, and ReplacePerm is on so that DoReplaceS survives.
// Otherwise the second Save would differ from the first.
TEST_F(MachineSettingsTest, SaveWritesEveryKeyInOrderAndLoadsBackTheSame)
{
    MachineSettings a;
    a.Language = "Deutsch";
    a.MachineType = 3;
    a.MachineDescr = "two\nlines";
    a.CenterTolerance = 0.02;
    a.MaxS = 24000;
    a.ThcDivider = 50;
    a.ThcMinVolt = 90;
    a.ThcMaxVolt = 140;
    a.ThcJogSpeed = 300;
    a.ThcAutoMode = 2;
    a.StopOnError = true;
    a.ignoreZPreview = true;
    a.ReplacePerm = true;
    a.DoReplaceS = true;
    a.ReplaceSby = 12000;
    a.ControllerAdr = "0x1234";
    a.MacroDir = "mymacros";
    a.IconDir = "myicons";
    a.WatchFileDir = "/srv/watch";
    a.AtcKeepoutMin = {1, 2, 3};
    a.AtcKeepoutMax = {4, 5, 6.25};
    a.AtcHasKeepout = true;
    a.MaintOpHours = 500;
    a.MaintPdfName = "service.pdf";
    a.MaintDsiplayPdf = true;
    a.ModalG53 = 1;
    a.MistNozzles = 2;
    auto file = FileWith("");
    a.Save(*file, true);

    std::vector<std::string> keys;
    for (std::size_t i = 0; i < file->GetLineCount(); ++i) {
        const std::string& line = file->GetLine(i);
        // Everything before the first equals sign is the key. The line break inside MachineDescr
        // must not split its entry, or the count of 102 would be off.
        keys.push_back(line.substr(0, line.find('=')));
    }
    ASSERT_EQ(keys.size(), 102u);
    const std::vector<std::string> head = {"Language", "MachineType", "MachineDescr", "Version", "AppName",
                                           "Multithread"};
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6), head);
    // The two keepout corners are written interleaved, minimum then maximum for one axis before
    // the next axis follows.
    const std::vector<std::string> keepout = {"AtcKeepoutMin_00", "AtcKeepoutMax_00", "AtcKeepoutMin_01",
                                              "AtcKeepoutMax_01", "AtcKeepoutMin_02", "AtcKeepoutMax_02",
                                              "AtcHasKeepout"};
    const auto at = std::find(keys.begin(), keys.end(), "AtcKeepoutMin_00");
    ASSERT_NE(at, keys.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 7), keepout);
    EXPECT_EQ(keys.back(), "MistNozzles");
    EXPECT_EQ(*(std::find(keys.begin(), keys.end(), "DemoMode") + 1), "ControllerAdr");

    MachineSettings b;
    b.Load(*file, true);
    // A second file name keeps the first file intact for the line-by-line comparison.
    auto second = FileWith("", "second.txt");
    b.Save(*second, true);
    EXPECT_EQ(Lines(*second), Lines(*file));
    EXPECT_EQ(b.MachineDescr, "two\nlines");
    EXPECT_EQ(b.AtcKeepoutMax.z, 6.25);
    EXPECT_TRUE(b.DoReplaceS);
    EXPECT_EQ(b.MacroDir, "mymacros");
}

TEST_F(MachineSettingsTest, UnreadableValuesKeepThePreviousValueAndAreReported)
{
    MachineSettings s;
    s.MaxS = 18000;
    s.MachineType = 4;
    s.ThcGain = 0.5;
    // Refused here are a word, a number with trailing text, an empty value, a word for a switch,
    // and 1e400, which is too large for a double.
    auto file = FileWith("MaxS=fast\nMachineType=3x\nThcGain= 1.5 \nMinS=\nRetractZ=yes\nDefaultFeed=1e400\n");
    s.Load(*file, true);
    EXPECT_EQ(s.MaxS, 18000.0);
    EXPECT_EQ(s.MachineType, 4);
    EXPECT_EQ(s.ThcGain, 1.5); // blanks around a number are fine
    EXPECT_EQ(s.MinS, 0.0);
    EXPECT_FALSE(s.RetractZ);
    EXPECT_EQ(s.DefaultFeed, 0.0);
    EXPECT_TRUE(LogHas("unreadable value \"fast\" of MaxS"));
    EXPECT_TRUE(LogHas("unreadable value \"3x\" of MachineType"));
    // The summary names the refused keys in a different order from the file, where MaxS comes
    // first. ThcGain is absent because it was read.
    EXPECT_TRUE(LogHas("(ParameterTable.txt: MachineType, DefaultFeed, MinS, MaxS, RetractZ)"));
}

} // namespace
} // namespace talvex
