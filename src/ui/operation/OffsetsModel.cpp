/*
 * Edits copies of the offsets and the park position, of which the fields hold just the selected
 * row. ShowSelectedRow fills the fields from a row and StoreShownRow reads them back, which has to
 * happen before another row is selected or the copies are saved. The selected row and the marked
 * row are independent: Select moves the first, Use the second. Save hands the copies to the
 * machine parameters and the active state before it writes the two files.
 */
#include "ui/operation/OffsetsModel.h"

#include "core/EntryRule.h"
#include "core/Geometry.h"
#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"

namespace talvex {

namespace {

constexpr const char* kRowNames[OffsetsModel::kRowCount] = {"G54", "G55", "G56",          "G57",
                                                            "G58", "G59", "Park position"};

// True for G54 to G59, the rows that can be marked; false for the park row and kNoRow.
bool IsOffsetRow(int row)
{
    return row >= 0 && row < OffsetsModel::kParkRow;
}

} // namespace

OffsetsModel::OffsetsModel(OffsetFieldsPort& fields) : fields_(fields)
{
    const AxisMap& map = GetAxisMap();
    for (int axis = 0; axis < kAxisCount; ++axis)
        fields_.SetupAxis(axis, map.GetLetter(axis), map.IsAxisUsed(axis));
    // The view that shows the machine: the simulation's in demo mode, where "Real" stands still.
    SetActiveRow(ActiveState().GetCurrTransNum() - 1);
    // With no mark, selected_ keeps its initial 0, the G54 row.
    if (marked_ != kNoRow)
        selected_ = marked_;
    const AxisParameters& parameters = GetAxisParameters();
    for (int row = 0; row < kParkRow; ++row) {
        rows_[static_cast<std::size_t>(row)] = parameters.Offsets[static_cast<std::size_t>(row)];
        comments_[static_cast<std::size_t>(row)] = parameters.OffsetComments[static_cast<std::size_t>(row)];
    }
    // The park position has no stored comment, so its entry in comments_ is neither loaded here
    // nor saved.
    rows_[kParkRow] = parameters.ParkPos;
    fields_.EnableUse(true);
    ShowSelectedRow();
}

std::string OffsetsModel::RowText(int row) const
{
    std::string text = Translate(kRowNames[row]);
    if (row == marked_)
        text += kMark;
    return text;
}

double OffsetsModel::Minimum(int axis) const
{
    return selected_ == kParkRow ? GetAxisParameters().Axes.at(static_cast<std::size_t>(axis)).MinPosition
                                 : -kOffsetLimit;
}

double OffsetsModel::Maximum(int axis) const
{
    return selected_ == kParkRow ? GetAxisParameters().Axes.at(static_cast<std::size_t>(axis)).MaxPosition
                                 : kOffsetLimit;
}

void OffsetsModel::Select(int row)
{
    // Has to come before selected_ changes, because selected_ decides which row receives the field
    // texts and which range limits them.
    StoreShownRow();
    // An invalid row means no selection: the fields keep their last contents, but these are no
    // longer read back.
    selected_ = row >= 0 && row < kRowCount ? row : kNoRow;
    fields_.EnableUse(selected_ != kParkRow);
    ShowSelectedRow();
}

void OffsetsModel::Use()
{
    if (IsOffsetRow(selected_))
        SetActiveRow(selected_);
}

void OffsetsModel::CurrentPosition()
{
    if (selected_ == kNoRow)
        return;
    AxisVector position;
    // Without an active back end the row receives a default AxisVector.
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(position);
    // On the park row, ShowSelectedRow then limits these values to the soft limits. An offset row
    // keeps them in full until its fields are read back.
    rows_[static_cast<std::size_t>(selected_)] = position;
    ShowSelectedRow();
}

void OffsetsModel::CurrentOffset()
{
    if (selected_ == kNoRow)
        return;
    AxisVector offset;
    // Taken from the machine parameters, not from rows_, so unsaved edits of the marked row do not
    // count.
    if (marked_ != kNoRow)
        offset = GetAxisParameters().Offsets[static_cast<std::size_t>(marked_)];
    rows_[static_cast<std::size_t>(selected_)] = offset;
    ShowSelectedRow();
}

bool OffsetsModel::Save()
{
    // The latest edits of the row shown exist only in the fields until this call.
    StoreShownRow();
    AxisParameters& parameters = GetAxisParameters();
    for (int row = 0; row < kParkRow; ++row) {
        parameters.Offsets[static_cast<std::size_t>(row)] = rows_[static_cast<std::size_t>(row)];
        parameters.OffsetComments[static_cast<std::size_t>(row)] = comments_[static_cast<std::size_t>(row)];
    }
    // The park row is limited when it is shown or read back; this covers one that was never
    // selected.
    ClampParkRow();
    parameters.ParkPos = rows_[kParkRow];
    MachineState& view = ActiveState();
    // System numbers start at 1 for G54: row 2 (G56) gives 3, and kNoRow gives 0, no offset
    // system.
    view.SetCurrOffsetFromFile(marked_ + 1);
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    parameters.SaveOffsets(file);
    // The result is kept for the return value, so a failed write does not stop the variable file
    // from being saved.
    const bool written = file.Write();
    // The variable file takes the changed globals from the view it is handed: an inactive view
    // would write back its stale tool and whatever else the machine changed since. The tool
    // variables stay as the tool changes left them.
    view.SetVar(909, view.GetCurrTransNum());
    view.SaveStateToVarFile();
    return written;
}

void OffsetsModel::ClampParkRow()
{
    const AxisParameters& parameters = GetAxisParameters();
    // A reference, so the limited values replace those in rows_ and are what Save stores.
    AxisVector& park = rows_[kParkRow];
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const AxisRecord& record = parameters.Axes[static_cast<std::size_t>(axis)];
        FitToLimits(record.MinPosition, park[axis], record.MaxPosition);
    }
}

void OffsetsModel::ShowSelectedRow()
{
    if (selected_ == kNoRow)
        return;
    // Limited before formatting, so the text shown lies within the range passed along with it.
    if (selected_ == kParkRow)
        ClampParkRow();
    const AxisVector& row = rows_[static_cast<std::size_t>(selected_)];
    for (int axis = 0; axis < kAxisCount; ++axis)
        fields_.ShowField(axis, FormatFixed(row[axis], 9, true), Minimum(axis), Maximum(axis));
    fields_.ShowComment(comments_[static_cast<std::size_t>(selected_)], selected_ != kParkRow);
}

// Disabled fields are read too: their values pass through their nine-decimal text.
void OffsetsModel::StoreShownRow()
{
    if (selected_ == kNoRow)
        return;
    AxisVector& row = rows_[static_cast<std::size_t>(selected_)];
    // An offset typed as 2000000 is stored as 1000000, the limit for offset rows.
    for (int axis = 0; axis < kAxisCount; ++axis)
        row[axis] = EntryRule::Float(Minimum(axis), Maximum(axis)).ReadClamped(fields_.FieldText(axis));
    comments_[static_cast<std::size_t>(selected_)] = fields_.CommentText();
}

void OffsetsModel::SetActiveRow(int row)
{
    const int former = marked_;
    // marked_ changes before the texts are rebuilt, because RowText takes the mark from it: the
    // former row loses its mark and the new one gains it.
    marked_ = IsOffsetRow(row) ? row : kNoRow;
    if (former != kNoRow)
        fields_.SetRowText(former, RowText(former));
    if (marked_ != kNoRow)
        fields_.SetRowText(marked_, RowText(marked_));
}

} // namespace talvex
