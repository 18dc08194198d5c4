#pragma once
// The work offsets dialog apart from its window: seven rows, G54 to G59 and the park position,
// each a copy of its nine axis values (the six offsets with their comments), the row whose values
// the fields show and the row marked to become the current coordinate system on "Save". The
// copies reach the machine parameters, the active machine state and the parameter file only
// through Save. Values are shown and taken in the stored unit, without conversion. The fields
// are reached through OffsetFieldsPort; GUI thread only.
#include "core/AxisVector.h"

#include <array>
#include <string>

namespace talvex {

// The dialog's controls as the model fills and reads them.
class OffsetFieldsPort {
public:
    virtual ~OffsetFieldsPort() = default;
    // The letter of logical axis n (empty when it has none); an unused axis has no unit and its
    // field is disabled, but it still shows and carries its value.
    virtual void SetupAxis(int axis, const std::string& letter, bool used) = 0;
    // The field's text and the range that bounds its keys.
    virtual void ShowField(int axis, const std::string& text, double minimum, double maximum) = 0;
    virtual std::string FieldText(int axis) = 0;
    virtual void ShowComment(const std::string& text, bool enabled) = 0;
    virtual std::string CommentText() = 0;
    virtual void SetRowText(int row, const std::string& text) = 0;
    virtual void EnableUse(bool on) = 0;
};

class OffsetsModel {
public:
    static constexpr int kRowCount = 7; // G54..G59, then the park position
    static constexpr int kParkRow = 6;
    static constexpr int kNoRow = -1;
    static constexpr double kOffsetLimit = 1000000.0;
    static constexpr int kCommentLength = 20;
    static constexpr const char* kMark = " *";

    // Loads the rows from the machine parameters, marks the current coordinate system of the
    // active view (none for G53) and shows the marked row, else G54.
    explicit OffsetsModel(OffsetFieldsPort& fields);

    // A list row's text, the mark included.
    std::string RowText(int row) const;
    int Selected() const { return selected_; }
    int Marked() const { return marked_; }
    const AxisVector& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    const std::string& Comment(int row) const { return comments_.at(static_cast<std::size_t>(row)); }
    // The range of a field on the row shown: the axis's soft limits on the park row.
    double Minimum(int axis) const;
    double Maximum(int axis) const;

    // The list's selection: the edits of the row left are kept first.
    void Select(int row);
    // "Use": marks the selected row; nothing on the park row or with no selection.
    void Use();
    // "Current Position ->": the machine coordinates of the active back end into the row shown.
    void CurrentPosition();
    // "Current Offset ->": the saved offset of the marked row (zeros with none) into the row shown.
    void CurrentOffset();
    // "Save": every offset, comment and the park position into the machine parameters, the
    // marked system current on the active view, "ParameterTable.txt" and the variable file
    // written from that view. False when the parameter file could not be written; the values are in force all
    // the same.
    bool Save();

private:
    void ShowSelectedRow();
    void StoreShownRow();
    void SetActiveRow(int row);
    void ClampParkRow();

    OffsetFieldsPort& fields_;
    std::array<AxisVector, kRowCount> rows_{};
    std::array<std::string, kRowCount> comments_{};
    int selected_ = 0;
    int marked_ = kNoRow;
};

} // namespace talvex
