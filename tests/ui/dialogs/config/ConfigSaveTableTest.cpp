// What "Save" writes: every row of the saving tables of the configuration dialog, each put by the
// operator's steps on the demo mill, saved, and read back from its file.
#include "ConfigDialogFixture.h"

#include <wx/combobox.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <iostream>
#include <set>

namespace talvex::test {
namespace {

// Each value names one operator action, which ConfigSaveTableTest::Apply turns into a call on the
// dialog. The action also decides how SaveStep::value is read, and SaveBatches looks at it to
// decide which rows may share a dialog. A new action therefore needs a case in Apply and a thought
// about whether it can be mixed with others.
enum class SavePut {
    kChoice,    // the entry with the text, or "#n" the n-th
    kTick,      // a check box ticked
    // Used where the row expects "0": a box ticked on the demo mill has to be cleared to make the
    // stored value change, as with DisplayAxis_00.
    kUntick,    // a check box cleared
    kRadio,     // a radio button selected
    kType,      // text typed into a field
    // The value is the raw slider position, which need not be the number stored: position 20 of
    // ID_SLIDER2 is expected in the file as 100.0, and 25 of ID_SLIDER1 as 250.
    kSlide,     // a slider's position
    kCombo,     // a combo box's entry, as kChoice
    // Free text is stored differently from a list entry. "2500 mm/min" typed into ID_COMBOBOX3 is
    // expected as -1 in WheelLinSpeed2 and as 2500.0 in WheelLinSpeed2v, so two rows carry the
    // same step and check one key each.
    kComboText, // text typed into a combo box
    // Unlike kChoice, there is no lookup by text: the first character is skipped unread and the
    // rest is taken as a zero-based row number.
    kListRow,   // a list's row selected, "#n"
    kClick,     // a button clicked
};

// One action on one control. Steps are compared by content in SameStep, so two rows that spell out
// the same step count as sharing it, and it is carried out once per dialog.
struct SaveStep {
    SavePut put;
    // The control's identifier as text, which the fixture's helpers look up in the dialog. It is
    // compared as a string too, so two rows mean the same control only if they spell it alike.
    const char* control;
    // Left empty for ticks, radio buttons and clicks, whose case in Apply does not read it. It
    // must not be null, because SameStep builds a std::string from it for each kind of step.
    const char* value = "";
};

// One line of the saving tables: the steps that change a setting, and the place and text in which
// the saved setting must then be found.
struct SaveRow {
    // Decides grouping only: rows share a dialog when their pages match, and the second test picks
    // its rows by the text "General". No step switches to the page by this name.
    const char* page;
    // Names the setting's control in failure messages and is never operated through this field.
    // The steps say what is really touched: the row for ID_TEXTCTRL40 clicks ID_BUTTON12 instead.
    const char* control;
    // Carried out in order, so a step that a later one depends on comes first, such as the tick of
    // ID_CHECKBOX8 before the text of ID_TEXTCTRL16. Steps may also touch controls of another
    // page, as the choice of ID_CHOICE31 does for ID_TEXTCTRL39.
    std::vector<SaveStep> steps;
    const char* file;
    // Together with the file this identifies the stored value. Two rows may use the same key with
    // different expectations, as DrumAxis does with 1 and -1, and they then never share a dialog.
    const char* key;
    // Compared with the stored text character by character, not as a number: "2000" typed into a
    // resolution must come back as "2000.0". A leading "@data" stands for the test's data folder
    // and is replaced in Expected.
    const char* expected;
};

// The name of the file read by nearly all rows; the input mapping and the variables name files of
// their own.
constexpr const char* kSaveParameters = "ParameterTable.txt";

// Steps that make the machine kind of a page's group.
const SaveStep kPlasmaKind{SavePut::kChoice, "ID_CHOICE2", "Plasma cutter"};
// The machine kind step goes first in a row, ahead of the fields that belong to that kind.
// SaveBatches recognises it by the control ID_CHOICE2, so a kind chosen through another control
// would not keep rows apart.
const SaveStep kKnifeKind{SavePut::kChoice, "ID_CHOICE2", "Knife cutter"};
// Its single row gets a dialog to itself, since the rows before and after it in the table choose
// another kind or none.
const SaveStep kFoamKind{SavePut::kChoice, "ID_CHOICE2", "Foam cutter"};
// Defined above the table, like the other kinds, because the table copies these steps while it is
// being initialised, and objects of one source file are initialised from top to bottom.
const SaveStep kLaserKind{SavePut::kChoice, "ID_CHOICE2", "Laser engraver"};

// The order of rows matters for speed, not for the result: SaveBatches joins a row only to the
// batch right before it, so rows of one page and one machine kind are best kept next to each
// other. A new row needs an expected text that differs from what the demo mill holds, or the first
// test reports it. The row of AtcKeepoutMask ticks six boxes, one per bit, which gives
// 1+2+4+8+16+32 = 63. Line breaks in a typed text are expected in the file as a backslash and an
// n.
const std::vector<SaveRow> kSaveRows = {
    // 1. General
    {"General",
     "ID_CHOICE1",
     {{SavePut::kChoice, "ID_CHOICE1", "Deutsch"}},
     kSaveParameters,
     "Language",
     "Deutsch"},
    {"General",
     "ID_CHOICE2",
     {{SavePut::kChoice, "ID_CHOICE2", "Plasma cutter"}},
     kSaveParameters,
     "MachineType",
     "5"},
    {"General",
     "ID_TEXTCTRL1",
     {{SavePut::kType, "ID_TEXTCTRL1", "router\nbig table"}},
     kSaveParameters,
     "MachineDescr",
     "router\\nbig table"},
    {"General",
     "ID_CHECKBOX21",
     {{SavePut::kTick, "ID_CHECKBOX21"}},
     kSaveParameters,
     "StopOnError",
     "1"},
    {"General",
     "ID_CHECKBOX26",
     {{SavePut::kTick, "ID_CHECKBOX26"}},
     kSaveParameters,
     "ignoreZPreview",
     "1"},
    {"General",
     "ID_CHECKBOX16",
     {{SavePut::kTick, "ID_CHECKBOX16"}},
     kSaveParameters,
     "LoadLastJob",
     "1"},
    {"General",
     "ID_CHOICE41",
     {{SavePut::kChoice, "ID_CHOICE41", "never"}},
     kSaveParameters,
     "RestoreTransformation",
     "2"},
    {"General",
     "ID_CHOICE7",
     {{SavePut::kChoice, "ID_CHOICE7", "automatic"}},
     kSaveParameters,
     "ToolChangeMode",
     "1"},
    {"General",
     "ID_CHECKBOX51",
     {{SavePut::kTick, "ID_CHECKBOX51"}},
     kSaveParameters,
     "ToolChangeInt",
     "1"},
    {"General",
     "ID_CHECKBOX43",
     {{SavePut::kTick, "ID_CHECKBOX43"}},
     kSaveParameters,
     "AlwaysG79",
     "1"},
    {"General",
     "ID_CHOICE30",
     {{SavePut::kChoice, "ID_CHOICE30", "imperial (inch)"}},
     kSaveParameters,
     "DisplayInch",
     "1"},
    {"General",
     "ID_CHOICE34",
     {{SavePut::kChoice, "ID_CHOICE34", "spool mode"}},
     kSaveParameters,
     "WatchFileMode",
     "4"},
    // The chooser confirms the data folder (the NC files' folder the fixture sets).
    {"General",
     "ID_TEXTCTRL40",
     {{SavePut::kClick, "ID_BUTTON12"}},
     kSaveParameters,
     "WatchFileDir",
     "@data/"},
    {"General",
     "ID_CHOICE36",
     {{SavePut::kChoice, "ID_CHOICE36", "automatic"}},
     kSaveParameters,
     "ModalG53",
     "2"},
    // 1. Assign Axes
    {"Assign Axes",
     "ID_CHOICE6",
     {{SavePut::kChoice, "ID_CHOICE6", "4 Axis XYZA"}},
     kSaveParameters,
     "AxisConfig",
     "1"},
    {"Assign Axes",
     "ID_CHOICE31",
     {{SavePut::kChoice, "ID_CHOICE31", "#1"}},
     kSaveParameters,
     "GantryConfig",
     "1"},
    {"Assign Axes",
     "ID_CHOICE8",
     {{SavePut::kChoice, "ID_CHOICE8", "X first, Z last"}},
     kSaveParameters,
     "HomingOrder",
     "3"},
    {"Assign Axes",
     "ID_CHOICE13",
     {{SavePut::kChoice, "ID_CHOICE13", "on, Z always up"}},
     kSaveParameters,
     "BacklashEna",
     "2"},
    {"Assign Axes",
     "ID_CHOICE38",
     {{SavePut::kChoice, "ID_CHOICE6", "Custom"}, {SavePut::kChoice, "ID_CHOICE38", "second Z axis"}},
     kSaveParameters,
     "TreatWasZ",
     "1"},
    {"Assign Axes",
     "ID_CHOICE39",
     {{SavePut::kChoice, "ID_CHOICE39", "individual"}},
     kSaveParameters,
     "GantryHomeMode",
     "1"},
    // 2. Axes Config: the record of X, shown first
    {"Axes Config",
     "ID_TEXTCTRL2",
     {{SavePut::kType, "ID_TEXTCTRL2", "2000"}},
     kSaveParameters,
     "Resolution_00",
     "2000.0"},
    {"Axes Config",
     "ID_TEXTCTRL7",
     {{SavePut::kType, "ID_TEXTCTRL7", "50"}},
     kSaveParameters,
     "MaxVelocity_00",
     "50.0"},
    {"Axes Config",
     "ID_TEXTCTRL5",
     {{SavePut::kType, "ID_TEXTCTRL5", "10"}},
     kSaveParameters,
     "RefVelocity_00",
     "10.0"},
    {"Axes Config",
     "ID_TEXTCTRL16",
     {{SavePut::kTick, "ID_CHECKBOX8"}, {SavePut::kType, "ID_TEXTCTRL16", "1.5"}},
     kSaveParameters,
     "RefInching_00",
     "1.5"},
    {"Axes Config",
     "ID_TEXTCTRL6",
     {{SavePut::kType, "ID_TEXTCTRL6", "3000"}},
     kSaveParameters,
     "StopAcceler_00",
     "3000.0"},
    {"Axes Config",
     "ID_TEXTCTRL23",
     {{SavePut::kType, "ID_TEXTCTRL23", "500"}},
     kSaveParameters,
     "WorkAcceler_00",
     "500.0"},
    {"Axes Config",
     "ID_TEXTCTRL8",
     {{SavePut::kType, "ID_TEXTCTRL8", "1.5"}},
     kSaveParameters,
     "MaxJumpVel_00",
     "1.5"},
    {"Axes Config",
     "ID_TEXTCTRL3",
     {{SavePut::kType, "ID_TEXTCTRL3", "-10"}},
     kSaveParameters,
     "MinPosition_00",
     "-10.0"},
    {"Axes Config",
     "ID_TEXTCTRL4",
     {{SavePut::kType, "ID_TEXTCTRL4", "590"}},
     kSaveParameters,
     "MaxPosition_00",
     "590.0"},
    {"Axes Config",
     "ID_TEXTCTRL35",
     {{SavePut::kChoice, "ID_CHOICE33", "inside min. Position"}, {SavePut::kType, "ID_TEXTCTRL35", "5"}},
     kSaveParameters,
     "HomePosition_00",
     "5.0"},
    {"Axes Config",
     "ID_TEXTCTRL24",
     {{SavePut::kType, "ID_TEXTCTRL24", "2"}},
     kSaveParameters,
     "RefOffset_00",
     "2.0"},
    {"Axes Config",
     "ID_TEXTCTRL39",
     {{SavePut::kChoice, "ID_CHOICE31", "double X"}, {SavePut::kType, "ID_TEXTCTRL39", "3"}},
     kSaveParameters,
     "SlaveOffset_00",
     "3.0"},
    {"Axes Config",
     "ID_TEXTCTRL15",
     {{SavePut::kType, "ID_TEXTCTRL15", "0.5"}},
     kSaveParameters,
     "RefTolerance_00",
     "0.5"},
    {"Axes Config",
     "ID_TEXTCTRL33",
     {{SavePut::kChoice, "ID_CHOICE13", "on, Z up/down"}, {SavePut::kType, "ID_TEXTCTRL33", "0.05"}},
     kSaveParameters,
     "Backlash_00",
     "0.05"},
    {"Axes Config",
     "ID_CHECKBOX1",
     {{SavePut::kUntick, "ID_CHECKBOX1"}},
     kSaveParameters,
     "DisplayAxis_00",
     "0"},
    {"Axes Config",
     "ID_CHECKBOX2",
     {{SavePut::kTick, "ID_CHECKBOX2"}},
     kSaveParameters,
     "HandwheelAxis_00",
     "1"},
    {"Axes Config",
     "ID_CHECKBOX7",
     {{SavePut::kTick, "ID_CHECKBOX7"}},
     kSaveParameters,
     "DirInverted_00",
     "1"},
    {"Axes Config",
     "ID_CHECKBOX28",
     {{SavePut::kChoice, "ID_CHOICE31", "double X"}, {SavePut::kTick, "ID_CHECKBOX28"}},
     kSaveParameters,
     "SlaveInverted_00",
     "1"},
    {"Axes Config",
     "ID_CHOICE33",
     {{SavePut::kChoice, "ID_CHOICE33", "outside max. Position"}},
     kSaveParameters,
     "HomeSwitchMode_00",
     "2"},
    {"Axes Config",
     "ID_CHECKBOX42",
     {{SavePut::kTick, "ID_CHECKBOX42"}},
     kSaveParameters,
     "HomeExclude_00",
     "1"},
    // 3. Extras
    {"Extras",
     "ID_TEXTCTRL9",
     {{SavePut::kType, "ID_TEXTCTRL9", "45"}},
     kSaveParameters,
     "MaxStopAngle",
     "45.0"},
    {"Extras",
     "ID_TEXTCTRL17",
     {{SavePut::kType, "ID_TEXTCTRL17", "30"}},
     kSaveParameters,
     "MaxBendAngle",
     "30.0"},
    {"Extras",
     "ID_TEXTCTRL10",
     {{SavePut::kType, "ID_TEXTCTRL10", "0.05"}},
     kSaveParameters,
     "TrajectTol",
     "0.05"},
    {"Extras",
     "ID_TEXTCTRL18",
     {{SavePut::kTick, "ID_CHECKBOX6"}, {SavePut::kType, "ID_TEXTCTRL18", "800"}},
     kSaveParameters,
     "CvAcceler",
     "800.0"},
    {"Extras",
     "ID_CHECKBOX6",
     {{SavePut::kTick, "ID_CHECKBOX6"}},
     kSaveParameters,
     "CvAccLimited",
     "1"},
    {"Extras",
     "ID_TEXTCTRL11",
     {{SavePut::kType, "ID_TEXTCTRL11", "0.02"}},
     kSaveParameters,
     "CenterTolerance",
     "0.02"},
    {"Extras", "ID_CHECKBOX3", {{SavePut::kTick, "ID_CHECKBOX3"}}, kSaveParameters, "CenterAbs", "1"},
    {"Extras",
     "ID_TEXTCTRL13",
     {{SavePut::kType, "ID_TEXTCTRL13", "1500"}},
     kSaveParameters,
     "DefaultFeed",
     "1500.0"},
    {"Extras",
     "ID_TEXTCTRL14",
     {{SavePut::kType, "ID_TEXTCTRL14", "12000"}},
     kSaveParameters,
     "DefaultRPM",
     "12000.0"},
    {"Extras",
     "ID_TEXTCTRL26",
     {{SavePut::kType, "ID_TEXTCTRL26", "500"}},
     kSaveParameters,
     "MinS",
     "500.0"},
    {"Extras",
     "ID_TEXTCTRL25",
     {{SavePut::kType, "ID_TEXTCTRL25", "18000"}},
     kSaveParameters,
     "MaxS",
     "18000.0"},
    {"Extras", "ID_CHECKBOX9", {{SavePut::kTick, "ID_CHECKBOX9"}}, kSaveParameters, "DisplayF", "1"},
    {"Extras",
     "ID_CHECKBOX23",
     {{SavePut::kTick, "ID_CHECKBOX9"}, {SavePut::kTick, "ID_CHECKBOX23"}},
     kSaveParameters,
     "DisplayOvr",
     "1"},
    {"Extras", "ID_CHECKBOX10", {{SavePut::kTick, "ID_CHECKBOX10"}}, kSaveParameters, "DisplayS", "1"},
    {"Extras", "ID_CHECKBOX19", {{SavePut::kTick, "ID_CHECKBOX19"}}, kSaveParameters, "DisplayM4", "1"},
    {"Extras", "ID_CHECKBOX20", {{SavePut::kTick, "ID_CHECKBOX20"}}, kSaveParameters, "DisplayM7", "1"},
    {"Extras", "ID_CHECKBOX25", {{SavePut::kTick, "ID_CHECKBOX25"}}, kSaveParameters, "DefaultCv", "1"},
    {"Extras", "ID_CHECKBOX24", {{SavePut::kTick, "ID_CHECKBOX24"}}, kSaveParameters, "IgnoreD", "1"},
    {"Extras",
     "ID_TEXTCTRL19",
     {{SavePut::kType, "ID_TEXTCTRL19", "5"}},
     kSaveParameters,
     "PwmFreq",
     "5.0"},
    {"Extras",
     "ID_TEXTCTRL61",
     {{SavePut::kType, "ID_TEXTCTRL61", "20"}},
     kSaveParameters,
     "SCurveTime",
     "20.0"},
    {"Extras",
     "ID_TEXTCTRL62",
     {{SavePut::kType, "ID_TEXTCTRL62", "50"}},
     kSaveParameters,
     "SCurveRate",
     "50.0"},
    {"Extras",
     "ID_TEXTCTRL63",
     {{SavePut::kType, "ID_TEXTCTRL63", "10"}},
     kSaveParameters,
     "SCurveSpeed",
     "10.0"},
    {"Extras",
     "ID_TEXTCTRL29",
     {{SavePut::kType, "ID_TEXTCTRL29", "2"}},
     kSaveParameters,
     "SpindleDelay",
     "2.0"},
    {"Extras",
     "ID_TEXTCTRL30",
     {{SavePut::kType, "ID_TEXTCTRL30", "1.5"}},
     kSaveParameters,
     "SpindleRamp",
     "1.5"},
    {"Extras",
     "ID_TEXTCTRL31",
     {{SavePut::kType, "ID_TEXTCTRL31", "3"}},
     kSaveParameters,
     "CoolantDelay",
     "3.0"},
    {"Extras",
     "ID_CHOICE37",
     {{SavePut::kChoice, "ID_CHOICE37", "only front/back"}},
     kSaveParameters,
     "MistNozzles",
     "2"},
    // 4. Input/Output: the mapping file is emptied and the whole mapping written, its counts
    // too; the demo mill maps no input, and an addition the editor cancels adds none.
    {"Input/Output",
     "ID_BUTTON1",
     {{SavePut::kClick, "ID_BUTTON1"}},
     "MappingTable.txt",
     "NumInputs",
     "0"},
    // 5. Jogspeed
    {"Jogspeed",
     "ID_CHECKBOX12",
     {{SavePut::kTick, "ID_CHECKBOX12"}},
     kSaveParameters,
     "JogRapid",
     "1"},
    {"Jogspeed",
     "ID_CHOICE5",
     {{SavePut::kChoice, "ID_CHOICE5", "#1"}},
     kSaveParameters,
     "JogFastLin",
     "1"},
    {"Jogspeed",
     "ID_CHOICE9",
     {{SavePut::kChoice, "ID_CHOICE9", "#1"}},
     kSaveParameters,
     "JogSlowLin",
     "1"},
    {"Jogspeed",
     "ID_CHOICE10",
     {{SavePut::kChoice, "ID_CHOICE10", "#1"}},
     kSaveParameters,
     "JogFastRot",
     "1"},
    {"Jogspeed",
     "ID_CHOICE11",
     {{SavePut::kChoice, "ID_CHOICE11", "#1"}},
     kSaveParameters,
     "JogSlowRot",
     "1"},
    {"Jogspeed",
     "ID_CHECKBOX35",
     {{SavePut::kTick, "ID_CHECKBOX35"}},
     kSaveParameters,
     "SaveJogSettings",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX1",
     {{SavePut::kCombo, "ID_COMBOBOX1", "#1"}},
     kSaveParameters,
     "WheelLinSpeed1",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX3",
     {{SavePut::kComboText, "ID_COMBOBOX3", "2500 mm/min"}},
     kSaveParameters,
     "WheelLinSpeed2",
     "-1"},
    {"Jogspeed",
     "ID_COMBOBOX3",
     {{SavePut::kComboText, "ID_COMBOBOX3", "2500 mm/min"}},
     kSaveParameters,
     "WheelLinSpeed2v",
     "2500.0"},
    {"Jogspeed",
     "ID_COMBOBOX5",
     {{SavePut::kCombo, "ID_COMBOBOX5", "#1"}},
     kSaveParameters,
     "WheelRotSpeed1",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX7",
     {{SavePut::kCombo, "ID_COMBOBOX7", "#1"}},
     kSaveParameters,
     "WheelRotSpeed2",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX2",
     {{SavePut::kCombo, "ID_COMBOBOX2", "#1"}},
     kSaveParameters,
     "WheelLinStep1",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX4",
     {{SavePut::kCombo, "ID_COMBOBOX4", "#1"}},
     kSaveParameters,
     "WheelLinStep2",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX6",
     {{SavePut::kCombo, "ID_COMBOBOX6", "#1"}},
     kSaveParameters,
     "WheelRotStep1",
     "1"},
    {"Jogspeed",
     "ID_COMBOBOX8",
     {{SavePut::kCombo, "ID_COMBOBOX8", "#1"}},
     kSaveParameters,
     "WheelRotStep2",
     "1"},
    // "Velocity mode" is built disabled: only the program selects it.
    {"Jogspeed",
     "ID_RADIOBUTTON12",
     {{SavePut::kRadio, "ID_RADIOBUTTON12"}},
     kSaveParameters,
     "WheelVelMode",
     "1"},
    {"Jogspeed",
     "ID_CHECKBOX37",
     {{SavePut::kTick, "ID_CHECKBOX37"}},
     kSaveParameters,
     "WheelPitch4Steps",
     "1"},
    {"Jogspeed",
     "ID_CHECKBOX38",
     {{SavePut::kTick, "ID_CHECKBOX38"}},
     kSaveParameters,
     "WheelFovrOnStart",
     "1"},
    {"Jogspeed",
     "ID_CHECKBOX39",
     {{SavePut::kTick, "ID_CHECKBOX39"}},
     kSaveParameters,
     "WheelEnaAlways",
     "1"},
    {"Jogspeed",
     "ID_CHECKBOX49",
     {{SavePut::kTick, "ID_CHECKBOX49"}},
     kSaveParameters,
     "WheelHideIo",
     "1"},
    {"Jogspeed",
     "ID_SLIDER2",
     {{SavePut::kSlide, "ID_SLIDER2", "20"}},
     kSaveParameters,
     "WheelAccFactor",
     "100.0"},
    {"Jogspeed",
     "ID_SLIDER1",
     {{SavePut::kSlide, "ID_SLIDER1", "25"}},
     kSaveParameters,
     "WheelFilterTime",
     "250"},
    // 6. Special
    {"Special",
     "ID_TEXTCTRL12",
     {{SavePut::kType, "ID_TEXTCTRL12", "50"}},
     kSaveParameters,
     "DefaultRotDia",
     "50.0"},
    {"Special",
     "ID_TEXTCTRL27",
     {kPlasmaKind, {SavePut::kType, "ID_TEXTCTRL27", "50"}},
     kSaveParameters,
     "ThcDivider",
     "50.0"},
    {"Special",
     "ID_TEXTCTRL28",
     {kPlasmaKind, {SavePut::kType, "ID_TEXTCTRL28", "20"}},
     kSaveParameters,
     "ThcGain",
     "20.0"},
    {"Special",
     "ID_CHECKBOX45",
     {kPlasmaKind, {SavePut::kTick, "ID_CHECKBOX45"}},
     kSaveParameters,
     "ThcUseLimits",
     "1"},
    {"Special",
     "ID_TEXTCTRL49",
     {kPlasmaKind, {SavePut::kTick, "ID_CHECKBOX45"}, {SavePut::kType, "ID_TEXTCTRL49", "80"}},
     kSaveParameters,
     "ThcMinVolt",
     "80.0"},
    {"Special",
     "ID_TEXTCTRL56",
     {kPlasmaKind, {SavePut::kTick, "ID_CHECKBOX45"}, {SavePut::kType, "ID_TEXTCTRL56", "150"}},
     kSaveParameters,
     "ThcMaxVolt",
     "150.0"},
    {"Special",
     "ID_TEXTCTRL55",
     {kPlasmaKind, {SavePut::kType, "ID_TEXTCTRL55", "2"}},
     kSaveParameters,
     "ThcDeadband",
     "2.0"},
    {"Special",
     "ID_TEXTCTRL50",
     {kPlasmaKind, {SavePut::kType, "ID_TEXTCTRL50", "20"}},
     kSaveParameters,
     "ThcJogSpeed",
     "20.0"},
    {"Special",
     "ID_CHOICE40",
     {kPlasmaKind, {SavePut::kChoice, "ID_CHOICE40", "always"}},
     kSaveParameters,
     "ThcAutoMode",
     "2"},
    {"Special",
     "ID_TEXTCTRL21",
     {kKnifeKind, {SavePut::kType, "ID_TEXTCTRL21", "30"}},
     kSaveParameters,
     "TanStopAngle",
     "30.0"},
    {"Special",
     "ID_TEXTCTRL22",
     {kKnifeKind, {SavePut::kType, "ID_TEXTCTRL22", "60"}},
     kSaveParameters,
     "TanSkipAngle",
     "60.0"},
    {"Special",
     "ID_CHOICE42",
     {kKnifeKind, {SavePut::kChoice, "ID_CHOICE42", "custom control (3D)"}},
     kSaveParameters,
     "TangentialMode",
     "1"},
    {"Special",
     "ID_TEXTCTRL34",
     {kFoamKind, {SavePut::kType, "ID_TEXTCTRL34", "800"}},
     kSaveParameters,
     "FoamWireLen",
     "800.0"},
    {"Special",
     "ID_TEXTCTRL37",
     {{SavePut::kRadio, "ID_RADIOBUTTON9"}, {SavePut::kType, "ID_TEXTCTRL37", "12.5"}},
     kSaveParameters,
     "DrumPosX",
     "12.5"},
    {"Special",
     "ID_TEXTCTRL36",
     {{SavePut::kRadio, "ID_RADIOBUTTON8"}, {SavePut::kType, "ID_TEXTCTRL36", "-7"}},
     kSaveParameters,
     "DrumPosY",
     "-7.0"},
    {"Special",
     "ID_TEXTCTRL38",
     {{SavePut::kType, "ID_TEXTCTRL38", "3"}},
     kSaveParameters,
     "DrumPosZ",
     "3.0"},
    {"Special",
     "ID_RADIOBUTTON9",
     {{SavePut::kRadio, "ID_RADIOBUTTON9"}},
     kSaveParameters,
     "DrumAxis",
     "1"},
    {"Special",
     "ID_RADIOBUTTON10",
     {{SavePut::kRadio, "ID_RADIOBUTTON10"}},
     kSaveParameters,
     "DrumAxis",
     "-1"},
    {"Special",
     "ID_CHECKBOX34",
     {{SavePut::kTick, "ID_CHECKBOX34"}},
     kSaveParameters,
     "AutoDrumPos",
     "1"},
    {"Extras", "ID_CHECKBOX11", {{SavePut::kTick, "ID_CHECKBOX11"}}, kSaveParameters, "InvertPwm", "1"},
    {"Special",
     "ID_TEXTCTRL48",
     {kLaserKind, {SavePut::kType, "ID_TEXTCTRL48", "10"}},
     kSaveParameters,
     "LaserBias",
     "10.0"},
    // 7. Safety
    {"Safety",
     "ID_TEXTCTRL20",
     {{SavePut::kType, "ID_TEXTCTRL20", "25"}},
     kSaveParameters,
     "SafeZLevel",
     "25.0"},
    {"Safety", "ID_CHECKBOX13", {{SavePut::kTick, "ID_CHECKBOX13"}}, kSaveParameters, "RetractZ", "1"},
    {"Safety",
     "ID_CHECKBOX22",
     {{SavePut::kTick, "ID_CHECKBOX22"}},
     kSaveParameters,
     "SaveZReset",
     "1"},
    {"Safety",
     "ID_CHECKBOX44",
     {{SavePut::kTick, "ID_CHECKBOX44"}},
     kSaveParameters,
     "RunFromRapid",
     "1"},
    {"Safety",
     "ID_CHECKBOX14",
     {{SavePut::kTick, "ID_CHECKBOX14"}},
     kSaveParameters,
     "SpindleOff",
     "1"},
    {"Safety",
     "ID_CHECKBOX15",
     {{SavePut::kTick, "ID_CHECKBOX15"}},
     kSaveParameters,
     "CoolantOff",
     "1"},
    {"Safety",
     "ID_CHECKBOX18",
     {{SavePut::kTick, "ID_CHECKBOX18"}},
     kSaveParameters,
     "HomeAfterStop",
     "1"},
    {"Safety",
     "ID_RADIOBUTTON16",
     {{SavePut::kTick, "ID_CHECKBOX18"}, {SavePut::kRadio, "ID_RADIOBUTTON16"}},
     kSaveParameters,
     "HomeAfterStop",
     "2"},
    {"Safety",
     "ID_CHECKBOX17",
     {{SavePut::kTick, "ID_CHECKBOX17"}},
     kSaveParameters,
     "EnablePermanent",
     "1"},
    {"Safety",
     "ID_TEXTCTRL32",
     {{SavePut::kRadio, "ID_RADIOBUTTON4"}, {SavePut::kType, "ID_TEXTCTRL32", "500"}},
     kSaveParameters,
     "ReducedSpeed",
     "500.0"},
    {"Safety",
     "ID_CHECKBOX27",
     {{SavePut::kTick, "ID_CHECKBOX27"}},
     kSaveParameters,
     "EnforceSoftLimits",
     "1"},
    {"Safety",
     "ID_RADIOBUTTON7",
     {{SavePut::kRadio, "ID_RADIOBUTTON7"}},
     kSaveParameters,
     "WarnHomeMode",
     "2"},
    {"Safety",
     "ID_RADIOBUTTON2",
     {{SavePut::kRadio, "ID_RADIOBUTTON2"}},
     kSaveParameters,
     "SafetyDoorMode",
     "2"},
    {"Safety",
     "ID_RADIOBUTTON13",
     {{SavePut::kRadio, "ID_RADIOBUTTON13"}},
     kSaveParameters,
     "RedundantCircuit",
     "1"},
    {"Safety",
     "ID_TEXTCTRL51",
     {{SavePut::kType, "ID_TEXTCTRL51", "0.5"}},
     kSaveParameters,
     "BrakeDelay",
     "0.5"},
    // 8. Variables
    {"Variables",
     "ID_CHECKBOX5",
     {{SavePut::kTick, "ID_CHECKBOX5"}},
     kSaveParameters,
     "AtcHasKeepout",
     "1"},
    {"Variables",
     "ID_TEXTCTRL43",
     {{SavePut::kTick, "ID_CHECKBOX4"}, {SavePut::kType, "ID_TEXTCTRL43", "10"}},
     kSaveParameters,
     "AtcKeepoutMin_00",
     "10.0"},
    {"Variables",
     "ID_TEXTCTRL42",
     {{SavePut::kTick, "ID_CHECKBOX29"}, {SavePut::kType, "ID_TEXTCTRL42", "100"}},
     kSaveParameters,
     "AtcKeepoutMax_00",
     "100.0"},
    {"Variables",
     "ID_TEXTCTRL41",
     {{SavePut::kTick, "ID_CHECKBOX30"}, {SavePut::kType, "ID_TEXTCTRL41", "20"}},
     kSaveParameters,
     "AtcKeepoutMin_01",
     "20.0"},
    {"Variables",
     "ID_TEXTCTRL46",
     {{SavePut::kTick, "ID_CHECKBOX32"}, {SavePut::kType, "ID_TEXTCTRL46", "200"}},
     kSaveParameters,
     "AtcKeepoutMax_01",
     "200.0"},
    {"Variables",
     "ID_TEXTCTRL45",
     {{SavePut::kTick, "ID_CHECKBOX31"}, {SavePut::kType, "ID_TEXTCTRL45", "-50"}},
     kSaveParameters,
     "AtcKeepoutMin_02",
     "-50.0"},
    {"Variables",
     "ID_TEXTCTRL44",
     {{SavePut::kTick, "ID_CHECKBOX33"}, {SavePut::kType, "ID_TEXTCTRL44", "-5"}},
     kSaveParameters,
     "AtcKeepoutMax_02",
     "-5.0"},
    {"Variables",
     "ID_CHECKBOX4",
     {{SavePut::kTick, "ID_CHECKBOX4"},
      {SavePut::kTick, "ID_CHECKBOX29"},
      {SavePut::kTick, "ID_CHECKBOX30"},
      {SavePut::kTick, "ID_CHECKBOX32"},
      {SavePut::kTick, "ID_CHECKBOX31"},
      {SavePut::kTick, "ID_CHECKBOX33"}},
     kSaveParameters,
     "AtcKeepoutMask",
     "63"},
    {"Variables",
     "ID_RADIOBUTTON18",
     {{SavePut::kRadio, "ID_RADIOBUTTON18"}},
     kSaveParameters,
     "StartupOnEsRel",
     "1"},
    {"Variables",
     "ID_TEXTCTRL47",
     {{SavePut::kListRow, "ID_LISTCTRL3", "#0"}, {SavePut::kType, "ID_TEXTCTRL47", "2.5"}},
     "VariableTable.txt",
     "#951",
     "2.5"},
    // 9. Maintenance
    {"Maintenance",
     "ID_TEXTCTRL52",
     {{SavePut::kTick, "ID_CHECKBOX40"}, {SavePut::kType, "ID_TEXTCTRL52", "500"}},
     kSaveParameters,
     "MaintOpHours",
     "500.0"},
    {"Maintenance",
     "ID_TEXTCTRL53",
     {{SavePut::kTick, "ID_CHECKBOX41"}, {SavePut::kType, "ID_TEXTCTRL53", "90"}},
     kSaveParameters,
     "MaintTotDays",
     "90.0"},
    {"Maintenance",
     "ID_TEXTCTRL57",
     {{SavePut::kTick, "ID_CHECKBOX50"}, {SavePut::kType, "ID_TEXTCTRL57", "service.pdf"}},
     kSaveParameters,
     "MaintPdfName",
     "service.pdf"},
    {"Maintenance",
     "ID_TEXTCTRL58",
     {{SavePut::kTick, "ID_CHECKBOX46"}, {SavePut::kType, "ID_TEXTCTRL58", "60"}},
     kSaveParameters,
     "LubeOpMins",
     "60.0"},
    {"Maintenance",
     "ID_TEXTCTRL59",
     {{SavePut::kTick, "ID_CHECKBOX47"}, {SavePut::kType, "ID_TEXTCTRL59", "1440"}},
     kSaveParameters,
     "LubeTotMins",
     "1440.0"},
    {"Maintenance",
     "ID_TEXTCTRL60",
     {{SavePut::kTick, "ID_CHECKBOX48"}, {SavePut::kType, "ID_TEXTCTRL60", "250"}},
     kSaveParameters,
     "LubeDistM",
     "250.0"},
    {"Maintenance",
     "ID_TEXTCTRL54",
     {{SavePut::kType, "ID_TEXTCTRL54", "2.5"}},
     kSaveParameters,
     "LubePulsSecs",
     "2.5"},
};

// Adds to the dialog fixture the means to play a table row: Apply performs a step, Expected works
// out the text to look for, and answerer_ deals with the modal dialogs that steps and saving bring
// up. Both tests go through the same cycle of building a dialog, applying steps, pressing Save,
// calling SaveConfiguration and reading the files.
class ConfigSaveTableTest : public ConfigDialogFixture {
protected:
    // Prepares what holds for all rows, so that the tests need not know which step raises which
    // message.
    void SetUp() override
    {
        // This override replaces the base version, so without the call the fixture's own
        // preparation would be skipped.
        ConfigDialogFixture::SetUp();
        // The row for WatchFileDir confirms this folder in a chooser, which needs it to exist. A
        // folder already there is no error; a failure to create it throws and so fails the test.
        std::filesystem::create_directories(dirs_.Data());
        // Standing answers, given by the beginning or part of the message text. A modal message
        // stops the test until somebody closes it, so a step that raises a new message needs its
        // answer registered here.
        answerer_.AnswerWhenever("The language has been changed", wxID_OK);
        answerer_.AnswerWhenever("Changing the G53 behaviour", wxID_OK);
        answerer_.AnswerWhenever("Caution! Custom axis", wxID_OK);
    }
    // The entry of a choice or combo box: "#n" or its text.
    static int Entry(const wxItemContainerImmutable& items, const char* value)
    {
        // The number counts from zero, as wxWidgets does: "#1" gives 1, the second entry. It is
        // used where the entry's text does not matter. An entry whose own text begins with "#"
        // cannot be chosen by text.
        if (value[0] == '#')
            return std::atoi(value + 1);
        // The true asks for an exact match of upper and lower case. If no entry has the text the
        // result is wxNOT_FOUND, which is -1, and it goes to the caller as it is; a changed label
        // in the dialog therefore means changing the table too.
        return items.FindString(wxString::FromUTF8(value), true);
    }
    // Carries out one step on the open dialog, mostly through the fixture's helpers. Choices,
    // combo boxes and lists are looked up here first, and the step is left out if the lookup gives
    // null. Nothing is returned: whether the step had its effect shows only when the saved value
    // is read back.
    void Apply(ConfigDialog& dialog, const SaveStep& step)
    {
        // Failures reported inside the helpers would otherwise point at the helper's line only;
        // the trace adds which control was being operated.
        SCOPED_TRACE(step.control);
        // All values of SavePut have a case and there is no default, so compilers that check
        // switches over enums can warn when a new action is not handled.
        switch (step.put) {
        case SavePut::kChoice:
            if (auto* choice = Find<wxChoice>(dialog, step.control))
                Pick(dialog, step.control, Entry(*choice, step.value));
            break;
        case SavePut::kTick:
        case SavePut::kUntick:
            // Both actions end in one call: the comparison is true for kTick and false for
            // kUntick, and gives the state the box must have afterwards.
            Tick(dialog, step.control, step.put == SavePut::kTick);
            break;
        case SavePut::kRadio:
            Select(dialog, step.control);
            break;
        case SavePut::kType:
            Type(dialog, step.control, step.value);
            break;
        case SavePut::kSlide:
            // The position is text in the table like all other values; "20" becomes 20 here.
            Slide(dialog, step.control, std::atoi(step.value));
            break;
        case SavePut::kCombo:
            if (auto* combo = Find<wxComboBox>(dialog, step.control)) {
                const int entry = Entry(*combo, step.value);
                // Setting the selection from code sends no event in wxWidgets, so the dialog would
                // not hear of the change. The event an operator's choice causes is sent by hand in
                // the next line, after the selection, so that a handler reading the control sees
                // the new entry.
                combo->SetSelection(entry);
                Send(combo, wxEVT_COMBOBOX, entry);
            }
            break;
        case SavePut::kComboText:
            if (auto* combo = Find<wxComboBox>(dialog, step.control)) {
                // ChangeValue, unlike SetValue, sends no text event. The one sent below is then
                // the only one, and the handler runs once, as for a single edit.
                combo->ChangeValue(wxString::FromUTF8(step.value));
                Send(combo, wxEVT_TEXT, 0);
            }
            break;
        case SavePut::kListRow:
            // The value must begin with "#", since the first character is skipped without a look:
            // "#0" selects row 0. No event is sent by hand, because the list control reports a
            // changed selection itself.
            if (auto* list = Find<wxListCtrl>(dialog, step.control))
                list->SetItemState(std::atoi(step.value + 1), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            break;
        case SavePut::kClick:
            // This button opens a folder chooser. The chooser is modal, so the click returns only
            // after it has been closed, and what closes it has to be scripted before the click.
            if (std::string(step.control) == "ID_BUTTON12")
                ConfirmFolder(dialog);
            Click(dialog, step.control);
            break;
        }
    }
    // The watch-path chooser confirms the folder it starts in: the NC files' folder.
    void ConfirmFolder(ConfigDialog&)
    {
        // The chooser takes its starting folder from this setting, so the step sets it itself and
        // does not depend on what was loaded before.
        GetGuiParameters().ncFilePath = dirs_.Data().string();
        // The script runs later, when the chooser is open, and its steps keep a reference to that
        // chooser, which is valid while its modal loop runs. It first waits until the chooser
        // shows the data folder as its selection and only then confirms: a chooser may take up its
        // folder some time after opening, and confirming too early could return another one.
        answerer_.Script([this](wxDialog& chooser) -> std::vector<ModalStep> {
            return {WaitFor([&chooser, this] { return ChooserSelection(chooser) == dirs_.Data().string(); }),
                    Do([&chooser] { ConfirmChooser(chooser); })};
        });
    }
    // The data folder is known only at run time, while the table is fixed, hence the marker. With
    // a data folder of /tmp/t/data, "@data/" becomes "/tmp/t/data/": the five characters of the
    // marker give way to the path and the rest, here the slash, is kept.
    std::string Expected(const SaveRow& row) const
    {
        const std::string expected = row.expected;
        // rfind with position 0 can match only at the start, so a marker further inside a value is
        // left alone and the text is returned unchanged.
        return expected.rfind("@data", 0) == 0 ? dirs_.Data().string() + expected.substr(5) : expected;
    }

    // Shared by SetUp, the folder script and PressSave. GoogleTest builds a new fixture object for
    // each test, so no answer is carried from one test to the next.
    ModalAnswerer answerer_;
};

// Compares the texts and not the pointers: equal string literals may or may not have the same
// address, so comparing pointers could miss a shared step.
bool SameStep(const SaveStep& a, const SaveStep& b)
{
    return a.put == b.put && std::string(a.control) == b.control && std::string(a.value) == b.value;
}

// Rows of one page that put no control two ways and read different keys are put together into
// one dialog: building and showing the configuration dialog costs far more than a row's steps.
// A row that clicks a button or picks a list row stays alone; two radio buttons never share a
// dialog, nor do rows that change the machine kind in different ways.
std::vector<std::vector<const SaveRow*>> SaveBatches()
{
    // Holds pointers into kSaveRows, which is constant and lives as long as the program, so they
    // stay valid in the tests.
    std::vector<std::vector<const SaveRow*>> batches;
    // A click can open another dialog, and a selected list row changes what the fields beside it
    // refer to, so such steps are not mixed with those of other rows.
    auto alone = [](const SaveStep& step) {
        return step.put == SavePut::kClick || step.put == SavePut::kListRow;
    };
    // Tells whether a row can be added to a batch without disturbing it. The row is checked
    // against each row already there, step by step, because a conflict may lie with any of them.
    // In the Axes Config rows, for example, HomeSwitchMode_00 sets ID_CHOICE33 to "outside max.
    // Position", while HomePosition_00 earlier in the batch set it to "inside min. Position", so a
    // new batch begins there.
    auto joins = [&alone](const std::vector<const SaveRow*>& batch, const SaveRow& row) {
        // A batch is never empty here: the loop below puts a row into each batch right after
        // creating it.
        const SaveRow& first = *batch.front();
        if (std::string(first.page) != row.page)
            return false;
        for (const SaveRow* other : batch) {
            // One save leaves one value per key, so two rows reading the same key could not both
            // be met. HomeAfterStop is expected as 1 in one row and as 2 in another, and each
            // needs its own save.
            if (std::string(other->key) == row.key && std::string(other->file) == row.file)
                return false;
            for (const SaveStep& mine : row.steps) {
                for (const SaveStep& theirs : other->steps) {
                    // Checked from both sides: a row that must stay alone neither joins a batch
                    // nor lets a later row join it.
                    if (alone(mine) || alone(theirs))
                        return false;
                    const bool sameControl = std::string(mine.control) == theirs.control;
                    // Radio buttons of one group have controls of their own.
                    const bool radios = mine.put == SavePut::kRadio && theirs.put == SavePut::kRadio;
                    // Equal steps are always on the same control, so the first comparison is true
                    // just when one control is put in two different ways. The same step in both
                    // rows passes, such as "double X" on ID_CHOICE31, which two Axes Config rows
                    // need. Different radio buttons are refused even if they belong to separate
                    // groups, since the table does not say which group a button is in.
                    if (sameControl != SameStep(mine, theirs) || (radios && !sameControl))
                        return false;
                }
            }
        }
        // The machine kind a row chooses, or an empty text if it chooses none. The step check
        // above already parts two different kinds; this one also parts a row with a kind from a
        // row without, such as ThcDivider from DefaultRotDia before it, which would otherwise be
        // saved under a kind it did not ask for.
        auto kind = [](const SaveRow& r) {
            for (const SaveStep& step : r.steps)
                if (std::string(step.control) == "ID_CHOICE2")
                    return std::string(step.value);
            return std::string();
        };
        // Comparing with the first row is enough, because each later row was let in only with the
        // same kind.
        return kind(first) == kind(row);
    };
    // One pass in table order that looks only at the latest batch. The InvertPwm row, an Extras
    // row between Special rows, therefore gets a dialog of its own, and earlier batches are not
    // tried again.
    for (const SaveRow& row : kSaveRows) {
        if (batches.empty() || !joins(batches.back(), row))
            batches.emplace_back();
        batches.back().push_back(&row);
    }
    return batches;
}

// Takes each batch through a complete save from a fresh demo mill and reads each of its rows back
// from the file.
TEST_F(ConfigSaveTableTest, SaveStoresEveryRowOfTheSavingTables)
{
    // Counts the rows compared after saving, whether the comparison passes or not.
    size_t run = 0;
    for (const std::vector<const SaveRow*>& batch : SaveBatches()) {
        // Puts back the demo mill's values, so that no batch sees what the one before it saved. It
        // comes before the dialog is built, so that the dialog starts from these values.
        LoadDemoMill();
        for (const SaveRow* row : batch) {
            // Guards against a row that proves nothing: if the file already held the expected
            // text, the check after saving would pass even if Save wrote nothing.
            EXPECT_NE(Stored(row->key, row->file), Expected(*row))
                << row->key << ": the demo mill holds it already";
        }
        ConfigDialog dialog(nullptr);
        // Remembers the steps done in this dialog only; it is new for each batch, as the dialog
        // is.
        std::vector<const SaveStep*> applied;
        for (const SaveRow* row : batch)
            for (const SaveStep& step : row->steps) {
                // A step shared by several rows is done once, at its first appearance. The eight
                // plasma rows list 18 steps, but the machine kind and the tick of ID_CHECKBOX45
                // recur, so 9 are carried out. The order within a row still holds, because a step
                // that is skipped was done earlier.
                if (std::none_of(applied.begin(), applied.end(),
                                 [&](const SaveStep* done) { return SameStep(*done, step); })) {
                    Apply(dialog, step);
                    applied.push_back(&step);
                }
            }
        // An assertion and not an expectation: it ends the test at once, so the remaining batches
        // do not run. The message names the batch by its first row.
        ASSERT_TRUE(PressSave(dialog, &answerer_)) << batch.front()->page << " " << batch.front()->control;
        // Called by the test itself after the press, and before any value is read back.
        dialog.SaveConfiguration();
        for (const SaveRow* row : batch) {
            // A batch checks many rows in the same line, so the trace says which page, control and
            // key a failure belongs to.
            SCOPED_TRACE(testing::Message() << row->page << " " << row->control << " -> " << row->key);
            EXPECT_EQ(Stored(row->key, row->file), Expected(*row));
            ++run;
        }
    }
    // Shows that batching neither lost nor doubled a row: the batches together must hold as many
    // rows as the table.
    EXPECT_EQ(run, kSaveRows.size());
    // No scripted answer may be left over, which would mean that a dialog the steps prepared for
    // did not appear.
    EXPECT_EQ(answerer_.Pending(), 0u);
}

// The counterpart to the batches: the 14 General rows, which the first test spreads over five
// dialogs because of the machine kind and the folder button, are put into one dialog and saved
// together. This shows that they do not spoil each other.
TEST_F(ConfigSaveTableTest, TheGeneralPageSavesAllItsRowsAtOnce)
{
    ConfigDialog dialog(nullptr);
    // No step is skipped as already done here, which works because each control and each key
    // occurs once among the General rows. A row added to this page must keep to that.
    for (const SaveRow& row : kSaveRows)
        if (std::string(row.page) == "General")
            for (const SaveStep& step : row.steps)
                Apply(dialog, step);
    ASSERT_TRUE(PressSave(dialog, &answerer_));
    dialog.SaveConfiguration();
    for (const SaveRow& row : kSaveRows)
        if (std::string(row.page) == "General") {
            // The key is added to the message because this loop sets no trace of its own.
            EXPECT_EQ(Stored(row.key, row.file), Expected(row)) << row.key;
        }

    // And back: "metric (mm)" stores 0.
    ConfigDialog again(nullptr);
    // The save above left DisplayInch at 1, as the loop has just checked, so the 0 expected below
    // can only come from this second save.
    Pick(again, "ID_CHOICE30", "metric (mm)");
    ASSERT_TRUE(PressSave(again, &answerer_));
    again.SaveConfiguration();
    EXPECT_EQ(Stored("DisplayInch"), "0");
}

} // namespace
} // namespace talvex::test
