/*
 * Turns one macro table of user rights into compile-time data in two forms: named integer
 * constants for code that asks for a particular right, and an array of definitions for code that
 * walks the whole tree. Both arise by handing a small macro to TALVEX_RIGHTS, which applies it to
 * each row, so a row that is added, removed or renumbered changes the two together. MakeRightId
 * does the numbering for both, which keeps a constant equal to the Id() of its array entry.
 */
#pragma once
// The rights that can be granted to a user: a fixed tree of 101 numbered nodes under one root.
// A node's number is group * 1000000 + level1 * 10000 + level2 * 100 + level3; a zero level
// number is followed only by zeros, so the number alone gives the node's depth and parent.
// TALVEX_RIGHTS below is the one table: the named constants that guarded actions ask for, the
// catalogue of UserManagement and both export files all come from it.
#include <cstdint>
#include <iterator>
#include <string_view>

namespace talvex {

using RightId = std::int32_t;

// Packs the position into one decimal number, two digits for each level below the group:
// MenuFileOpenNC (10, 1, 1, 1) becomes 10000000 + 10000 + 100 + 1 = 10010101, and its parent
// OpenNCFiles is 10010100. The levels must stay within 0 to 99, since a level3 of 100 would give
// the same number as the next level2 with level3 0.
constexpr RightId MakeRightId(int group, int level1, int level2, int level3)
{
    // Each field outweighs all those after it, so comparing two numbers compares the nodes in tree
    // order: everything under MenuFile lies between 10010000 and 10019999, before MenuConfig at
    // 10020000. The result fits 32 bits for groups up to 2146.
    return group * 1000000 + level1 * 10000 + level2 * 100 + level3;
}

// Numbers below this name no operation.
inline constexpr RightId kLowestRightId = MakeRightId(0, 99, 99, 99);

// X(name, group, level1, level2, level3, English display text), parents before their children
// and children in increasing number. "Axis Scale " keeps its trailing blank.
#define TALVEX_RIGHTS(X)                                                                              \
    X(GlobalRights, 0, 0, 0, 0, "Security Rights")                                                    \
    X(SuperuserRights, 1, 0, 0, 0, "Superuser functions")                                             \
    X(Menu, 10, 0, 0, 0, "Menu group")                                                                \
    X(MenuFile, 10, 1, 0, 0, "File menu")                                                             \
    X(OpenNCFiles, 10, 1, 1, 0, "NC-File-Options")                                                    \
    X(MenuFileOpenNC, 10, 1, 1, 1, "Open NC-File")                                                    \
    X(MenuFileEditNC, 10, 1, 1, 2, "Edit NC-File")                                                    \
    X(MenuFileCreateNC, 10, 1, 1, 3, "Create NC-File")                                                \
    X(MenuFileRescentNC, 10, 1, 1, 4, "Open recent NC-Files")                                         \
    X(MenuFileOpenDrawing, 10, 1, 2, 0, "Open Drawing")                                               \
    X(MenuFileOpenJob, 10, 1, 3, 0, "Open Job")                                                       \
    X(MenuFileSaveJob, 10, 1, 4, 0, "Save Job")                                                       \
    X(MenuFileImportSettings, 10, 1, 5, 0, "Import Settings")                                         \
    X(MenuFileExportSettings, 10, 1, 6, 0, "Export Settings")                                         \
    X(MenuFileQuit, 10, 1, 7, 0, "Quit")                                                              \
    X(MenuConfig, 10, 2, 0, 0, "Config menu")                                                         \
    X(MenuConfigMachine, 10, 2, 1, 0, "Machine Settings")                                             \
    X(MenuConfigOffsets, 10, 2, 2, 0, "Offsets")                                                      \
    X(MenuConfigTools, 10, 2, 3, 0, "Tools")                                                          \
    X(MenuConfigHardware, 10, 2, 4, 0, "Hardware")                                                    \
    X(MenuConfigCamera, 10, 2, 5, 0, "Cameras")                                                       \
    X(MenuConfigHotKey, 10, 2, 6, 0, "Hotkeys")                                                       \
    X(MenuConfigMacros, 10, 2, 7, 0, "Macros")                                                        \
    X(MenuConfigUser, 10, 2, 8, 0, "User")                                                            \
    X(MenuConfigLanguage, 10, 2, 10, 0, "Language")                                                   \
    X(MenuConfigPWM, 10, 2, 11, 0, "Calibration PWM")                                                 \
    X(MenuConfigAxisScale, 10, 2, 12, 0, "Axis Scale ")                                               \
    X(MenuConfigMapping, 10, 2, 13, 0, "Spindle Mapping")                                             \
    X(MenuConfigCheckPol, 10, 2, 14, 0, "Check polarity")                                             \
    X(MenuConfigGUISet, 10, 2, 15, 0, "GUI-Settings")                                                 \
    X(MenuUser, 10, 3, 0, 0, "User Menu")                                                             \
    X(MenuUserLogin, 10, 3, 1, 0, "Login")                                                            \
    X(MenuUserLogout, 10, 3, 2, 0, "Logout")                                                          \
    X(MenuSupport, 10, 4, 0, 0, "Support Menu")                                                       \
    X(MenuSupportUpdates, 10, 4, 1, 0, "Updates")                                                     \
    X(MenuSupportRequest, 10, 4, 2, 0, "Send Request")                                                \
    X(MenuSupportLogfile, 10, 4, 3, 0, "Logfile Options")                                             \
    X(MenuHelp, 10, 5, 0, 0, "Help Menu")                                                             \
    X(MenuHelpUsermanual, 10, 5, 1, 0, "User manual")                                                 \
    X(MenuHelpReferenzmanual, 10, 5, 2, 0, "Referenz manual")                                         \
    X(MenuHelpAbout, 10, 5, 3, 0, "About")                                                            \
    X(Screen, 10, 6, 0, 0, "Display Pages")                                                           \
    X(ScreenSetup, 10, 6, 1, 0, "Setup page")                                                         \
    X(ScreenDiagnose, 10, 6, 2, 0, "Diagnosis page")                                                  \
    X(ScreenCustom, 10, 6, 3, 0, "Custom page")                                                       \
    X(Actions, 11, 0, 0, 0, "Interaction")                                                            \
    X(ActionJog, 11, 1, 0, 0, "Jog")                                                                  \
    X(ActionJogX, 11, 1, 1, 0, "Jog Axis X")                                                          \
    X(ActionJogY, 11, 1, 2, 0, "Jog Axis Y")                                                          \
    X(ActionJogZ, 11, 1, 3, 0, "Jog Axis Z")                                                          \
    X(ActionJogA, 11, 1, 4, 0, "Jog Axis A")                                                          \
    X(ActionJogB, 11, 1, 5, 0, "Jog Axis B")                                                          \
    X(ActionJogC, 11, 1, 6, 0, "Jog Axis C")                                                          \
    X(ActionJogU, 11, 1, 7, 0, "Jog Axis U")                                                          \
    X(ActionJogV, 11, 1, 8, 0, "Jog Axis V")                                                          \
    X(ActionJogW, 11, 1, 9, 0, "Jog Axis W")                                                          \
    X(ActionHoming, 11, 2, 0, 0, "Homing")                                                            \
    X(ActionHomingX, 11, 2, 1, 0, "Homing Axis X")                                                    \
    X(ActionHomingY, 11, 2, 2, 0, "Homing Axis Y")                                                    \
    X(ActionHomingZ, 11, 2, 3, 0, "Homing Axis Z")                                                    \
    X(ActionHomingA, 11, 2, 4, 0, "Homing Axis A")                                                    \
    X(ActionHomingB, 11, 2, 5, 0, "Homing Axis B")                                                    \
    X(ActionHomingC, 11, 2, 6, 0, "Homing Axis C")                                                    \
    X(ActionHomingU, 11, 2, 7, 0, "Homing Axis U")                                                    \
    X(ActionHomingV, 11, 2, 8, 0, "Homing Axis V")                                                    \
    X(ActionHomingW, 11, 2, 9, 0, "Homing Axis W")                                                    \
    X(ActionExecuteProg, 11, 3, 0, 0, "Execute NC-Program")                                           \
    X(ActionTrajectory, 11, 4, 0, 0, "Change Trajectory Settings")                                    \
    X(ActionTrajectoryActivateDrum, 11, 4, 1, 0, "Active drum engraving")                             \
    X(ActionTrajectoryCV, 11, 4, 2, 0, "Change CV-Mode")                                              \
    X(ActionTrajectoryReplaceF, 11, 4, 3, 0, "Replace F")                                             \
    X(ActionTrajectoryReplaceS, 11, 4, 4, 0, "Replase S")                                             \
    X(ActionTrajectoryChangeToolAssign, 11, 4, 5, 0, "Change Tool Assignment")                        \
    X(ActionOverride, 11, 5, 0, 0, "Overide Feed/Speed/Jog Settings")                                 \
    X(ActionOverrideFeed, 11, 5, 1, 0, "Override Feed")                                               \
    X(ActionOverrideSpindle, 11, 5, 2, 0, "Override Spindle")                                         \
    X(ActionOverrideOffsets, 11, 5, 3, 0, "Change Offsets")                                           \
    X(ActionOverrideJogSpeed, 11, 5, 4, 0, "Change Jogspeed")                                         \
    X(ActionOutputs, 11, 6, 0, 0, "Change Outputs Spindle/Cooling")                                   \
    X(ActionOutputsSpindleCW, 11, 6, 1, 0, "Spindle CW")                                              \
    X(ActionOutputsSpindleCCW, 11, 6, 2, 0, "Spindle CCW")                                            \
    X(ActionOutputsFlood, 11, 6, 3, 0, "Flood")                                                       \
    X(ActionOutputsMist, 11, 6, 4, 0, "Mist")                                                         \
    X(ActionOutputsChangeOutputs, 11, 6, 5, 0, "Change Outputs")                                      \
    X(UserManagment, 12, 0, 0, 0, "User managment")                                                   \
    X(UserManagmentDelete, 12, 1, 0, 0, "Delete User")                                                \
    X(UserManagmentCopy, 12, 2, 0, 0, "Copy User")                                                    \
    X(UserManagmentChangePassword, 12, 3, 0, 0, "Change Password")                                    \
    X(UserManagmentEdit, 12, 4, 0, 0, "Edit User")                                                    \
    X(Special, 13, 0, 0, 0, "Special")                                                                \
    X(SpecialOpenMDI, 13, 1, 0, 0, "Open MDI Line")                                                   \
    X(SpecialSoftLimits, 13, 2, 0, 0, "Turn off soft limits")                                         \
    X(SpecialManualToolChange, 13, 3, 0, 0, "Manual Tool Change")                                     \
    X(SpecialResetTimer, 13, 4, 0, 0, "Reset Timer")                                                  \
    X(SpecialResetPartCounter, 13, 5, 0, 0, "Reset Partcounter")                                      \
    X(SpecialMoveToPark, 13, 6, 0, 0, "Move to Parkposition")                                         \
    X(SpecialMoveToZero, 13, 7, 0, 0, "Move to Zero-Position")                                        \
    X(SpecialChangeOffsets, 13, 8, 0, 0, "Change Offsets")                                            \
    X(SpecialStartMacros, 13, 9, 0, 0, "Start Macros")                                                \
    X(Maintenance, 13, 10, 0, 0, "Maintenance Mode")                                                  \
    X(SetupDXFFilter, 13, 11, 0, 0, "Setup DXF-Import Filter")

// The named rights: Rights::MenuFileOpenNC and so on.
namespace Rights {
// Makes one constant per row and ignores the display text. The first column must therefore be a
// valid identifier, unique within this namespace, which also keeps names as general as Menu,
// Screen and Special from clashing with others. A repeated name does not compile, but repeated
// numbers do, and two rights would then share one number; compare the numbers by hand when adding
// a row.
#define TALVEX_RIGHT_CONSTANT(name, group, l1, l2, l3, text) inline constexpr RightId name = MakeRightId(group, l1, l2, l3);
// Expands to declarations such as MenuUserLogin = 10030100 and ActionJogX = 11010100; no semicolon
// follows because the macro ends each one itself. The root GlobalRights comes out as 0, while the
// other constants start at 1000000, just above kLowestRightId (999999).
TALVEX_RIGHTS(TALVEX_RIGHT_CONSTANT)
#undef TALVEX_RIGHT_CONSTANT
} // namespace Rights

// One node of the table as the program defines it (English text, untranslated).
struct RightDefinition {
    // The row's identifier as text, such as "MenuFileOpenNC", made by the # operator. Renaming a
    // constant therefore changes this string too, for whatever compares or stores it.
    std::string_view name;
    // The unpacked position, from which depth and parent can be read without dividing the number:
    // (11, 5, 1, 0) is ActionOverrideFeed, a child of (11, 5, 0, 0). The order of the members must
    // match the columns of TALVEX_RIGHTS, because the array below is filled by position.
    std::uint16_t group, level1, level2, level3;
    // Points to a string literal, so it stays valid for the whole run and is zero-terminated for
    // functions that take a C string. The text does not identify a node: "Change Offsets" belongs
    // to both ActionOverrideOffsets and SpecialChangeOffsets. Look a node up by its number or
    // name.
    const char* text;
    // Computed from the fields on each call, so the number cannot disagree with them. The last row
    // (13, 11, 0, 0) gives 13110000, the value of Rights::SetupDXFFilter.
    constexpr RightId Id() const { return MakeRightId(group, level1, level2, level3); }
};

// Holds one entry per row in table order, with the root first. As parents stand before their
// children, a tree can be built in a single pass, and as the numbers rise throughout, a search may
// rely on that; a new row has to keep both. The numbers have gaps (MenuConfigUser has level2 8,
// MenuConfigLanguage 10), so an index cannot be worked out from a number. The comma left after the
// last entry is allowed in an initialiser.
inline constexpr RightDefinition kRightDefinitions[] = {
#define TALVEX_RIGHT_DEFINITION(name, group, l1, l2, l3, text) {#name, group, l1, l2, l3, text},
    TALVEX_RIGHTS(TALVEX_RIGHT_DEFINITION)
#undef TALVEX_RIGHT_DEFINITION
};
// Taken from the array, so it follows the table by itself. It counts nodes, including the root and
// headings such as Menu, and bounds indices into kRightDefinitions, not RightId values, which run
// up to 13110000.
inline constexpr std::size_t kRightCount = std::size(kRightDefinitions);

} // namespace talvex
