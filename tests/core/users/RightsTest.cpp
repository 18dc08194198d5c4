/*
 * Tests the rights: whether a user holds one, whether the table of rights forms a proper tree, and
 * whether its two exports are written correctly. A right id packs a group and three levels into
 * one number, so an ancestor is found by setting the lower parts to zero. CheckRight relies on
 * this, the table test recomputes each parent from it, and the exports print the same ids. The
 * file tests finally compare the written constants and list rows with the table itself.
 */
#include "UsersFixture.h"

#include <regex>
#include <set>
#include <sstream>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::LoginAs;
using test::UsersFixture;

class CheckRightTest : public UsersFixture {};

// A right is held if it or one of its ancestors is granted. For 10010801 the search passes
// 10010800, 10010000, 10000000 and 0, so the user with 10010800 passes and the one with 10010101
// does not.
TEST_F(CheckRightTest, GrantsCoverTheirSubtree)
{
    // Positions 5..: created users, each with the one grant that the cases need.
    UserManagement& u = Load(Users({"1,1,Superuser,!,0", "2,2,Administrator,--,0", "3,3,Default User,--,0",
                                    "4,4,User logged out,--,0", "5,2,Client-Admin,!,0", "6,1,Root,--,0",
                                    "7,3,MenuAll,--,0", "8,3,OpenOnly,--,0", "9,3,NotANode,--,0",
                                    "10,2,LowGrant,--,0", "11,3,RootGrant,--,0"}) +
                           Entry("Secure", 0, "7,10000000") + Entry("Secure", 1, "8,10010101") +
                           Entry("Secure", 2, "9,10010800") + Entry("Secure", 3, "10,500000") +
                           Entry("Secure", 4, "11,0"));
    LoginAs port;
    u.SetLoginPort(&port);
    // Two different boxes tell the reasons apart: a number too small to be a right is unsupported,
    // while a real one that is not granted is refused.
    const std::string refused =
        "User managment | You have no rights for this operation. Please tryto login as different user or "
        "administrator.";
    const std::string unsupported = "Message | Function not supported.";
    struct Case {
        int position; // 2 "Default User", 3 logged out (by Logout)
        RightId right;
        bool allowed;
        // Coded by its first letter: 'u' for unsupported, 'r' for refused, empty for no box.
        const char* message; // when asked aloud
    };
    // Positions: 1 "Administrator", 2 "Default User", 3 logged out (by Logout), 5 Root (level 1),
    // then one user per grant: 6 on 10000000, 7 on 10010101, 8 on 10010800, 9 on 500000, 10 on 0.
    const Case cases[] = {
        // Level 1 passes everything, also numbers that name no operation.
        {5, 0, true, ""},
        {5, 999998, true, ""},
        {5, 42424242, true, ""},
        // Below 999999 nothing, even with a grant on that very number.
        {9, 500000, false, "u"},
        {9, 0, false, "u"},
        {10, 0, false, "u"},
        {10, -1, false, "u"},
        // 999999 goes on to the grant search, whose last truncation is the root 0.
        {10, 999999, true, ""},
        {6, 999999, false, "r"},
        // A grant covers its node and every node below, none above.
        {6, Rights::MenuFileOpenNC, true, ""},
        {6, Rights::Actions, false, "r"},
        {7, Rights::MenuFileOpenNC, true, ""},
        {7, Rights::OpenNCFiles, false, "r"},
        {7, Rights::MenuFile, false, "r"},
        // 10010800 is not a node: decided by itself and its ancestors.
        {8, 10010800, true, ""},
        {8, 10010801, true, ""},
        {2, 10010800, true, ""},
        {6, 10010800, true, ""},
        {1, 10010800, true, ""},
        {7, 10010800, false, "r"},
        {3, 10010800, true, ""},
        // The built-in users' defaults.
        {1, Rights::Maintenance, true, ""},
        {2, Rights::Maintenance, false, "r"},
        {2, Rights::SetupDXFFilter, false, "r"},
        {2, Rights::ActionExecuteProg, true, ""},
        {3, Rights::ActionExecuteProg, false, "r"},
        {3, Rights::MenuConfigUser, false, "r"},
        {3, Rights::MenuConfigGUISet, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position " << c.position << ", right " << c.right);
        // The logged-out user is never offered by the login dialog, so the only way to become that
        // user is Logout.
        if (c.position == 3) {
            u.Logout();
        } else {
            port.position = c.position;
            ASSERT_TRUE(u.Login(-1));
        }
        // The first character of an empty string is the terminating zero, so it matches neither
        // letter and gives "".
        const std::string expected = *c.message == 'u' ? unsupported : *c.message == 'r' ? refused : "";
        // Silent may suppress the box but must not change the answer, so both ways are checked
        // against the same expectation.
        for (bool silent : {true, false}) {
            boxes_.clear();
            EXPECT_EQ(u.CheckRight(c.right, silent), c.allowed);
            if (silent || expected.empty())
                EXPECT_TRUE(boxes_.empty());
            else
                EXPECT_EQ(boxes_, std::vector<std::string>{expected});
        }
    }
    // The parts 10, 1, 1, 1 make 10010101, two digits for each level.
    EXPECT_EQ(UserManagement::MakeRightId(10, 1, 1, 1), Rights::MenuFileOpenNC);
}

// Walks the table once, collecting ids. Because a parent must already have been seen, this proves
// the order as well as the structure, and a duplicate id fails at the insert.
TEST(RightsCatalogue, TreeInOrder)
{
    ASSERT_EQ(kRightCount, 101u);
    std::set<RightId> seen;
    for (const RightDefinition& d : kRightDefinitions) {
        const RightId id = d.Id();
        EXPECT_TRUE(seen.insert(id).second) << d.name;
        // A zero level number is followed only by zeros, and the parent stands before.
        const int levels[] = {d.level1, d.level2, d.level3};
        // Stays 0 when all three levels are zero, since a group hangs directly below the root.
        RightId parent = 0;
        // Looks for the deepest level in use and subtracts its share. For 10010101 that is level
        // 3, giving 10010100; for 11030000 it is level 1, giving 11000000.
        for (int i = 2; i >= 0; --i) {
            if (levels[i] != 0) {
                EXPECT_TRUE(i == 0 || levels[i - 1] != 0) << d.name;
                parent = id - levels[i] * (i == 0 ? 10000 : i == 1 ? 100 : 1);
                break;
            }
        }
        // The root has no parent to look for.
        if (id != 0) {
            EXPECT_TRUE(seen.count(parent)) << d.name;
        }
    }
    EXPECT_EQ(kRightDefinitions[0].name, "GlobalRights");
    EXPECT_EQ(kRightDefinitions[100].name, "SetupDXFFilter");
    EXPECT_EQ(std::string(kRightDefinitions[26].text), "Axis Scale ");
    // Grants are stored as these numbers, so a constant that changes its value would give existing
    // accounts a different right.
    EXPECT_EQ(Rights::MenuConfigAxisScale, 10021200);
    EXPECT_EQ(Rights::ActionExecuteProg, 11030000);
    EXPECT_EQ(Rights::Special, 13000000);
}

// Both formats align names in a column: the header by tabs, the list by filling up to 35
// characters. A name of 12 characters gets 23 blanks in the list; names of 35 or more get none,
// but the single blank before the tree marks stays.
TEST(RightsExport, LineFormats)
{
    struct Case {
        std::size_t nameLength;
        int tabs;
        bool padded;
    };
    for (const Case c : {Case{12, 6, true}, {14, 6, true}, {32, 1, true}, {34, 1, true}, {35, 1, false}, {40, 1, false}}) {
        RightEntry e{"Text", std::string(c.nameLength, 'N'), 10, 1, 1, 1};
        EXPECT_EQ(SecureIdConstantLine(e), "const int " + e.name + std::string(c.tabs, '\t') + "=10010101;")
            << c.nameLength;
        const std::string list = SecureIdListLine(e);
        EXPECT_EQ(list, "10010101 " + e.name + std::string(c.padded ? 35 - c.nameLength : 0, ' ') + " | | | |-Text")
            << c.nameLength;
    }
    struct Prefix {
        std::uint16_t g, a, b, c;
        const char* line;
    };
    // The id is right-aligned to eight places. The depth shows in the marks: none for the root,
    // "|-" for a group, and one more "| " for each further level.
    for (const Prefix p : {Prefix{0, 0, 0, 0, "       0 x                                   Root"},
                           {10, 0, 0, 0, "10000000 x                                   |-Root"},
                           {10, 2, 0, 0, "10020000 x                                   | |-Root"},
                           {10, 2, 3, 0, "10020300 x                                   | | |-Root"},
                           {1, 0, 0, 0, " 1000000 x                                   |-Root"}})
        EXPECT_EQ(SecureIdListLine(RightEntry{"Root", "x", p.g, p.a, p.b, p.c}), p.line);
}

class RightsExportFiles : public UsersFixture {};

TEST_F(RightsExportFiles, BothFilesReplaceOldOnesWhole)
{
    const fs::path folder = dir_.Root() / "out";
    // Long old contents make leftovers visible: if a file were overwritten without being cut off,
    // a run of x would remain after the new text.
    dir_.Write("out/secure_ids.h", std::string(20000, 'x') + "\n");
    dir_.Write("out/secureID.txt", std::string(20000, 'x') + "\n");
    UserManagement& u = Load();
    u.WriteSecureIdsHeader(folder);
    u.WriteSecureIdList(folder);

    const std::string header = *test::TempConfigDir::Read(folder / "secure_ids.h");
    EXPECT_EQ(header.find('x' + std::string("xxxx")), std::string::npos);
    EXPECT_NE(header.find("* Purpose:   Definition von Konstanten f\xc3\xbcr die Benutzerrechte\n"), std::string::npos);
    // The literal is split because a hex escape takes in every hex digit that follows, and the "c"
    // of "chsten" would become part of it.
    EXPECT_NE(header.find("    \xc3\x84nderungen in dieser Datei werden beim n\xc3\xa4" "chsten automatischen Erstellen\n"),
              std::string::npos);
    EXPECT_TRUE(header.starts_with("/***************************************************************\n"
                                   "* Name:      secure_ids.h\n"));
    EXPECT_TRUE(header.ends_with("\n} //namespace\n#endif //__SECURE_IDS_H\n"));

    // The constants are the table's, in its order, behind the six group constants.
    const std::regex constant("const int (\\w+)\\s*=(-?\\d+);");
    std::vector<std::pair<std::string, long>> constants;
    std::istringstream lines(header);
    // Collects only lines that match as a whole, so comments and preprocessor lines drop out and
    // the order of the constants is kept.
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, constant))
            constants.emplace_back(m[1], std::stol(m[2]));
    }
    // Six group constants come first, so constant 6 + i belongs to table entry i.
    ASSERT_EQ(constants.size(), 6 + kRightCount);
    EXPECT_EQ(constants[0], (std::pair<std::string, long>{"GLOBAL", 0}));
    EXPECT_EQ(constants[5], (std::pair<std::string, long>{"SPECIALGROUP", 13}));
    for (std::size_t i = 0; i < kRightCount; ++i) {
        EXPECT_EQ(constants[6 + i].first, kRightDefinitions[i].name);
        EXPECT_EQ(constants[6 + i].second, kRightDefinitions[i].Id());
    }
    EXPECT_NE(header.find("const int GlobalRights\t\t\t\t\t\t=0;\n"), std::string::npos);
    // A name of 32 characters gets a single tab, while the 12 of GlobalRights above get six.
    EXPECT_NE(header.find("const int ActionTrajectoryChangeToolAssign\t=11040500;\n"), std::string::npos);

    const std::string list = *test::TempConfigDir::Read(folder / "secureID.txt");
    std::vector<std::string> rows;
    std::istringstream listLines(list);
    for (std::string line; std::getline(listLines, line);)
        rows.push_back(line);
    // One row for each table entry and no heading, so a row's index is also its table index.
    ASSERT_EQ(rows.size(), kRightCount);
    EXPECT_EQ(rows[0], "       0 GlobalRights                        Security Rights");
    EXPECT_EQ(rows[2], "10000000 Menu                                |-Menu group");
    EXPECT_EQ(rows[5], "10010101 MenuFileOpenNC                      | | | |-Open NC-File");
    // The blank at the end belongs to the table's text and must not be trimmed.
    EXPECT_EQ(rows[26], "10021200 MenuConfigAxisScale                 | | |-Axis Scale ");
}

// The export neither creates a missing folder nor reports the failure, so a caller learns nothing
// from it.
TEST_F(RightsExportFiles, UnwritableFolderIsSilent)
{
    UserManagement& u = Load();
    u.WriteSecureIdsHeader(dir_.Root() / "missing" / "folder");
    u.WriteSecureIdList(dir_.Root() / "missing" / "folder");
    EXPECT_FALSE(fs::exists(dir_.Root() / "missing"));
    EXPECT_TRUE(boxes_.empty());
}

} // namespace
} // namespace talvex
