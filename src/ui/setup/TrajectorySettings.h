#pragma once
// The trajectory settings and their per-tool feed and speed overrides without a window. The
// settings are the process-wide ones: nothing is copied but the fields' texts, the boxes and the
// tool lines, which go back into the settings and the tool table when the dialog ends. Per-tool
// values confirmed in "Tool Settings" reach the tool table at once and are taken back unless the
// dialog ends with OK. The window passes the operator's actions in and shows the state again
// after each. GUI thread only.
#include "core/EntryRule.h"
#include "core/Rights.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvex {

struct ToolRecord;

// A number field's text as the window holds it; edited once the operator typed there.
struct FieldEntry {
    std::string text;
    bool edited = false;
};

// Text the operator edited reads as leaving the field would leave it; text the program put
// there reads as it stands, so a stored value outside the range is kept.
double ReadFieldEntry(const FieldEntry& field, const EntryRule& rule);

// "Tool Settings" for one tool: whether its own F and S replace the program's, and the values.
class ToolOverrideForm {
public:
    // The speed's range ends at "MaxS" as it is now.
    ToolOverrideForm();

    // Fills the form from the first record of the number; a number the table does not hold
    // leaves "Tool", empty fields and unticked boxes.
    void SetTool(int number, bool replaceF, bool replaceS);

    const EntryRule& FeedRule() const { return feedRule_; }
    const EntryRule& SpeedRule() const { return speedRule_; }

    std::string label;
    bool replaceF = false, replaceS = false;
    std::string feedText, speedText;

private:
    EntryRule feedRule_, speedRule_;
};

class TrajectorySettings {
public:
    enum Field { kTolerance, kReplaceF, kReplaceS, kDiameter, kRadius, kCircumference, kFieldCount };
    enum Box { kDefaultCv, kDoReplaceF, kDoReplaceS, kDrumActive, kSelectAll, kBoxCount };

    struct ToolLine {
        int number = 0;
        std::string text;
        bool checked = true;
        bool overrideF = false, overrideS = false;
    };
    // Which guarded controls the user's rights leave enabled.
    struct Enabled {
        bool cv = true, replaceF = true, replaceS = true, drumActive = true, tools = true;
    };
    using RightCheck = std::function<bool(RightId)>;

    // Builds the tool lines from the tool table and asks the rights (silently). The S field's
    // range ends at "MaxS" as it is now.
    explicit TrajectorySettings(RightCheck holds);
    // Asks the process-wide user management without a message.
    static RightCheck SilentRights();

    // The line of one tool: "T<number> <name> <F part> <S part>", each part empty without its flag.
    static std::string FormatToolLine(const ToolRecord& tool, bool overrideF, bool overrideS);

    // The fields, boxes and choice from the settings just before the dialog shows.
    void Load();
    // The page the notebook opens on: 1 ("Drum Engraving") while drum engraving is on.
    int StartPage() const;

    EntryRule Rule(Field field) const;
    const FieldEntry& Entry(Field field) const { return fields_[field]; }
    void SetField(Field field, const std::string& text, bool edited);
    bool BoxValue(Box box) const { return boxes_[box]; }
    void SetBox(Box box, bool on);
    // "replace F/S": 0 "Apply permanently", 1 "Only for this job".
    int Choice() const { return choice_; }
    void SetChoice(int entry) { choice_ = entry; }

    // A drum size typed: the other two follow when the text is a number.
    void EditDrum(Field field, const std::string& text);
    // "(Y is mapped to A)", "(X is mapped to B)" or empty.
    const std::string& DrumAxisText() const { return drumAxisText_; }

    const std::vector<ToolLine>& Lines() const { return lines_; }
    void CheckLine(std::size_t line, bool on);
    const Enabled& Enables() const { return enabled_; }

    // "Tool Settings" may open: the right to change the tool assignment, asked again.
    bool MayEditTools() const;
    // The form confirmed: the line's flags, and when the table holds the tool its F and S (read
    // within the form's ranges once edited) into the table at once, the line rewritten and
    // checked when a flag is set.
    void ConfirmTool(std::size_t line, const ToolOverrideForm& form, const FieldEntry& feed,
                     const FieldEntry& speed);

    bool IsChanged() const { return changed_; }

    // The dialog's end. OK writes everything into the settings and the tool table and saves the
    // table; any other result switches both replacements off and takes the confirmed per-tool
    // values back. "ParameterTable.txt" is written in either case. Empty when every file was
    // written; otherwise the files left unwritten with their reasons, told in the message list
    // too (the settings are in force all the same).
    std::string Finish(bool ok);
    // The tools to show in the 3-D view: the lines' checks after OK, the table's own selection
    // otherwise.
    std::vector<std::pair<int, bool>> ToolChecks() const;

private:
    void UpdateDrumAxisText();

    RightCheck holds_;
    double maxS_ = 0;
    std::array<FieldEntry, kFieldCount> fields_{};
    std::array<bool, kBoxCount> boxes_{};
    int choice_ = 1;
    std::string drumAxisText_;
    std::vector<ToolLine> lines_;
    Enabled enabled_;
    bool changed_ = false;
    bool accepted_ = false;
    // The earlier feed and speed of each record changed through "Tool Settings".
    std::map<int, std::pair<double, double>> earlier_;
};

} // namespace talvex
