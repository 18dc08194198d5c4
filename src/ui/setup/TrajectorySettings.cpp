/*
 * Holds the trajectory options, the drum sizes and the per-tool choices of a dialog between
 * loading and closing. Load copies the stored settings into text fields and boxes, edits change
 * these copies, and Finish writes them back or drops them. Feeds and speeds confirmed for a single
 * tool are the exception: they go into the tool table at once, and earlier_ keeps the old values
 * until Finish. Each field remembers whether it was edited, which decides how its text is read in
 * the end.
 */
#include "ui/setup/TrajectorySettings.h"

#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"

#include <algorithm>
#include <numbers>

namespace talvex {

namespace {

constexpr double kDrumPi = std::numbers::pi;

std::string TrajectoryText(double value)
{
    return FormatFixed(value, 9, true);
}

} // namespace

// Only an edited text is held to the limits of its rule. A text the program wrote is read as it
// stands, so a stored value outside the limits is not changed just by opening and accepting the
// dialog.
double ReadFieldEntry(const FieldEntry& field, const EntryRule& rule)
{
    return field.edited ? rule.ReadClamped(field.text) : TextToDoubleOr0(field.text);
}

// ---- "Tool Settings" -------------------------------------------------------------------------

ToolOverrideForm::ToolOverrideForm()
    : label(Translate("Tool")), feedRule_(EntryRule::Float(1, 10000)),
      speedRule_(EntryRule::Float(0, GetMachineSettings().MaxS))
{
}

void ToolOverrideForm::SetTool(int number, bool f, bool s)
{
    ToolRecord tool;
    // An unknown tool leaves the form as it was, label included.
    if (!GetToolTable().GetTool(tool, number, -1))
        return;
    label = FormatTranslated("T%d %s", number, tool.name.c_str());
    replaceS = s;
    replaceF = f;
    speedText = TrajectoryText(tool.defaultS);
    // A tool without its own feed offers the machine's.
    feedText = TrajectoryText(tool.defaultF < 1 ? GetMachineSettings().DefaultFeed : tool.defaultF);
}

// ---- the trajectory settings -----------------------------------------------------------------

TrajectorySettings::TrajectorySettings(RightCheck holds) : holds_(std::move(holds))
{
    maxS_ = GetMachineSettings().MaxS;
    const ToolTable& table = GetToolTable();
    ToolRecord tool;
    bool more = table.GetFirst(tool);
    int previous = 0;
    bool first = true;
    // A tool kept in several places gets one line, made from its first record.
    while (more) {
        // Records of one tool are recognised by following each other: numbers 3, 3, 5 give two
        // lines. The flag first is needed because a leading tool 0 would equal the initial value
        // of previous.
        if (first || tool.number != previous) {
            ToolLine line;
            line.number = tool.number;
            line.overrideF = table.GetOverrideF(tool.number);
            line.overrideS = table.GetOverrideS(tool.number);
            line.text = FormatToolLine(tool, line.overrideF, line.overrideS);
            line.checked = !table.IsSkipped(tool.number);
            lines_.push_back(line);
        }
        first = false;
        previous = tool.number;
        more = table.GetNext(tool);
    }
    // Starts ticked and stays so only while each line is checked; with no tools it is ticked too.
    boxes_[kSelectAll] = true;
    for (const ToolLine& line : lines_)
        boxes_[kSelectAll] = boxes_[kSelectAll] && line.checked;
    // Without the general right, each part depends on a right of its own. With it, enabled_ keeps
    // its initial values.
    if (!holds_(Rights::ActionTrajectory)) {
        enabled_.drumActive = holds_(Rights::ActionTrajectoryActivateDrum);
        enabled_.cv = holds_(Rights::ActionTrajectoryCV);
        enabled_.replaceF = holds_(Rights::ActionTrajectoryReplaceF);
        enabled_.replaceS = holds_(Rights::ActionTrajectoryReplaceS);
        enabled_.tools = holds_(Rights::ActionTrajectoryChangeToolAssign);
    }
    changed_ = false;
}

TrajectorySettings::RightCheck TrajectorySettings::SilentRights()
{
    return [](RightId right) { return GetUserManagement().CheckRight(right, true); };
}

std::string TrajectorySettings::FormatToolLine(const ToolRecord& tool, bool overrideF, bool overrideS)
{
    // The feed and speed appear in the line only where they override; otherwise their places in
    // the pattern get empty texts.
    const std::string f = overrideF ? FormatTranslated("F=%1.0f", tool.defaultF) : std::string();
    const std::string s = overrideS ? FormatTranslated("S=%1.0f", tool.defaultS) : std::string();
    return FormatTranslated("T%d %s %s %s", tool.number, tool.name.c_str(), f.c_str(), s.c_str());
}

void TrajectorySettings::Load()
{
    const MachineSettings& settings = GetMachineSettings();
    fields_[kTolerance] = {TrajectoryText(settings.TrajectTol), false};
    boxes_[kDefaultCv] = settings.DefaultCv;
    fields_[kReplaceF] = {TrajectoryText(settings.ReplaceFby), false};
    fields_[kReplaceS] = {TrajectoryText(settings.ReplaceSby), false};
    boxes_[kDoReplaceF] = settings.DoReplaceF;
    boxes_[kDoReplaceS] = settings.DoReplaceS;
    choice_ = settings.ReplacePerm ? 0 : 1;
    boxes_[kDrumActive] = GetAxisParameters().DrumEngraving;
    // Reads the drum box, so it has to follow the line that sets it.
    UpdateDrumAxisText();
    // A stored drum of no size would give a radius and circumference of 0 beside a field that
    // shows the smallest diameter: the sizes all follow the value the field can hold.
    const EntryRule drum = Rule(kDiameter);
    EditDrum(kDiameter, TrajectoryText(std::clamp(settings.DefaultRotDia, drum.Minimum(), drum.Maximum())));
    // EditDrum marks its field as typed by the operator, but this value came from the settings.
    fields_[kDiameter].edited = false;
    // Cleared last, because UpdateDrumAxisText and EditDrum both set it.
    changed_ = false;
}

int TrajectorySettings::StartPage() const
{
    return boxes_[kDrumActive] ? 1 : 0;
}

// The limits of the three drum sizes describe the same range. Diameters of 0.2 to 10000 mean radii
// of 0.1 to 5000 and circumferences of about 0.63 to 31415.93, here rounded down to 0.6 and
// 31415.9.
EntryRule TrajectorySettings::Rule(Field field) const
{
    switch (field) {
    case kTolerance:
        return EntryRule::Float(0, 100);
    case kReplaceF:
        return EntryRule::Float(1, 10000);
    case kReplaceS:
        return EntryRule::Float(0, maxS_);
    case kDiameter:
        return EntryRule::Float(0.2, 10000);
    case kRadius:
        return EntryRule::Float(0.1, 5000);
    default:
        return EntryRule::Float(0.6, 31415.9);
    }
}

void TrajectorySettings::SetField(Field field, const std::string& text, bool edited)
{
    // Stores this one field. A drum size has to go through EditDrum instead if the other two are
    // to follow.
    fields_[field] = {text, edited};
}

void TrajectorySettings::SetBox(Box box, bool on)
{
    boxes_[box] = on;
    if (box == kDrumActive) {
        UpdateDrumAxisText();
        changed_ = true;
    } else if (box == kSelectAll) {
        for (ToolLine& line : lines_)
            line.checked = on;
        changed_ = true;
    }
}

// Keeps the typed text as it is and derives the other two sizes from it: a radius of 50 gives a
// diameter of 100 and a circumference of 314.159265359. While the text is no number, the others
// keep their last values.
void TrajectorySettings::EditDrum(Field field, const std::string& text)
{
    fields_[field] = {text, true};
    double v = 0;
    if (TextToDouble(text, v)) {
        double diameter = 0, radius = 0, circumference = 0;
        if (field == kDiameter) {
            diameter = v;
            radius = v / 2;
            circumference = v * kDrumPi;
        } else if (field == kRadius) {
            diameter = 2 * v;
            radius = v;
            circumference = 2 * kDrumPi * v;
        } else {
            diameter = v / kDrumPi;
            radius = v / (2 * kDrumPi);
            circumference = v;
        }
        // The sizes that follow are the program's: they are stored as they read.
        if (field != kDiameter)
            fields_[kDiameter] = {TrajectoryText(diameter), false};
        if (field != kRadius)
            fields_[kRadius] = {TrajectoryText(radius), false};
        if (field != kCircumference)
            fields_[kCircumference] = {TrajectoryText(circumference), false};
    }
    changed_ = true;
}

void TrajectorySettings::UpdateDrumAxisText()
{
    // The text combines the box as ticked in the dialog with the stored drum axis. Axis 0 gives
    // the A text, a higher one the B text, and a negative one clears it.
    const int axis = GetAxisParameters().DrumAxis;
    if (boxes_[kDrumActive] && axis >= 0)
        drumAxisText_ = Translate(axis == 0 ? "(Y is mapped to A)" : "(X is mapped to B)");
    else
        drumAxisText_.clear();
    changed_ = true;
}

void TrajectorySettings::CheckLine(std::size_t line, bool on)
{
    // Changes this line alone; the box for all lines is not recalculated. An index past the end
    // makes at() throw.
    lines_.at(line).checked = on;
}

bool TrajectorySettings::MayEditTools() const
{
    // Asked separately even when the general trajectory right is held.
    return holds_(Rights::ActionTrajectoryChangeToolAssign);
}

void TrajectorySettings::ConfirmTool(std::size_t index, const ToolOverrideForm& form, const FieldEntry& feed,
                                     const FieldEntry& speed)
{
    ToolLine& line = lines_.at(index);
    // The override choices stay in the line until Finish accepts them; the feed and speed below go
    // into the table right away.
    line.overrideF = form.replaceF;
    line.overrideS = form.replaceS;
    ToolRecord tool;
    ToolTable& table = GetToolTable();
    if (!table.GetTool(tool, line.number, -1))
        return;
    // try_emplace keeps the first entry, so repeated confirmations still lead back to the start: a
    // feed changed from 200 to 300 and then to 400 returns to 200 on cancel. It must run before
    // the record is overwritten.
    earlier_.try_emplace(line.number, tool.defaultF, tool.defaultS);
    tool.defaultF = ReadFieldEntry(feed, form.FeedRule());
    tool.defaultS = ReadFieldEntry(speed, form.SpeedRule());
    table.Put(tool);
    line.text = FormatToolLine(tool, line.overrideF, line.overrideS);
    // Choosing an override also ticks the tool; clearing both leaves the tick as it was.
    if (line.overrideF || line.overrideS)
        line.checked = true;
}

std::string TrajectorySettings::Finish(bool ok)
{
    accepted_ = ok;
    MachineSettings& settings = GetMachineSettings();
    AxisParameters& axes = GetAxisParameters();
    ToolTable& table = GetToolTable();
    if (ok) {
        settings.TrajectTol = ReadFieldEntry(fields_[kTolerance], Rule(kTolerance));
        settings.DefaultCv = boxes_[kDefaultCv];
        settings.ReplaceFby = ReadFieldEntry(fields_[kReplaceF], Rule(kReplaceF));
        settings.ReplaceSby = ReadFieldEntry(fields_[kReplaceS], Rule(kReplaceS));
        settings.DoReplaceF = boxes_[kDoReplaceF];
        settings.DoReplaceS = boxes_[kDoReplaceS];
        // Mirrors Load, where choice 0 stands for a permanent replacement and 1 for the other
        // case.
        settings.ReplacePerm = choice_ == 0;
        settings.DefaultRotDia = ReadFieldEntry(fields_[kDiameter], Rule(kDiameter));
        axes.DrumEngraving = boxes_[kDrumActive];
        for (const ToolLine& line : lines_) {
            // The table stores the opposite of the tick: a tool that is not checked is skipped.
            table.SetSkip(line.number, !line.checked);
            table.SetOverrideS(line.number, line.overrideS);
            table.SetOverrideF(line.number, line.overrideF);
        }
        ParaFile& tools = GetParameterFile(ParamFile::ToolTable);
        // Emptied before saving, so that entries of tools no longer in the table do not remain.
        tools.Clear();
        table.Save(tools);
    } else {
        // Cancelling does more than drop the edits: the replacements are switched off, and this
        // state is saved below like accepted settings.
        settings.DoReplaceF = settings.DoReplaceS = settings.ReplacePerm = false;
        // Values confirmed in "Tool Settings" go with the dialog that took them.
        for (const auto& [number, values] : earlier_) {
            ToolRecord tool;
            if (!table.GetTool(tool, number, -1))
                continue;
            tool.defaultF = values.first;
            tool.defaultS = values.second;
            table.Put(tool);
        }
    }
    // Once the dialog is settled, the old values must not be put back by a later call.
    earlier_.clear();
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    settings.Save(file, true);
    axes.Save(file);
    file.Write();
    return TellUnwritten({&file, &GetParameterFile(ParamFile::ToolTable)});
}

std::vector<std::pair<int, bool>> TrajectorySettings::ToolChecks() const
{
    std::vector<std::pair<int, bool>> checks;
    const ToolTable& table = GetToolTable();
    // After an accepted dialog the ticks shown in it count; otherwise the table's own skip marks
    // do, since the ticks were not taken over.
    for (const ToolLine& line : lines_)
        checks.emplace_back(line.number, accepted_ ? line.checked : !table.IsSkipped(line.number));
    return checks;
}

} // namespace talvex
