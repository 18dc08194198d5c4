#pragma once
// The segment editor without a window: the rows of its segment list, the selected segment, the
// canvas's view state and the edits, all made in place on the post-processor (there is no
// undo). Every edit first checks that the selected layer and segment exist; with nothing
// selected it does nothing. While "Optimize Segments" runs the editor is busy: the optimiser
// yields to the toolkit, and whatever runs then finds no rows, no selection and no edits.
//
// GUI thread only.
#include "core/EntryRule.h"
#include "importers/post/DrawPreview.h"

#include <string>
#include <utility>
#include <vector>

namespace talvex {

class PostProcessor;
struct tSegment;

// The largest own feed: 60 times the largest MaxVelocity of the axes (mm/min), at least 1.
double OwnFeedMaximum();

class SegmentEditor {
public:
    static constexpr int kColumns = 6;

    // Rows are built at once; the feed field takes values up to feedMaximum.
    SegmentEditor(PostProcessor& pp, double feedMaximum);

    PostProcessor& Processor() { return pp_; }
    const PostProcessor& Processor() const { return pp_; }
    DrawViewState& View() { return view_; }
    bool LaserMode() const;
    bool Busy() const { return busy_; }

    // The list: English column titles (catalog keys) and widths in pixels; one row per segment of
    // each used layer, disabled ones included. A row shows the layer's values (or the laser
    // power), not the segment's own.
    std::string ColumnTitle(int column) const;
    static int ColumnWidth(int column);
    void RebuildRows();
    int RowCount() const { return busy_ ? 0 : static_cast<int>(rows_.size()); }
    // Empty for a row or column that does not exist.
    std::string RowText(int row, int column) const;
    // The layer and segment of the row; false when it does not exist.
    bool RowSegment(int row, int& layer, int& segment) const;
    // The row of the layer and segment, or -1.
    int RowOf(int layer, int segment) const;

    // Selects the row's segment; a row that does not exist selects nothing.
    bool SelectRow(int row);
    // The selected layer and segment exist.
    bool HasSelection() const { return Selected() != nullptr; }
    const tSegment* Selected() const;

    // The check boxes and fields as the selection shows them: with nothing selected all off and
    // empty; the fields hold text only while own values are on.
    bool EnabledShown() const;
    bool OwnValuesShown() const;
    std::string FirstValueText() const; // own power in laser mode, else own Z depth
    std::string FeedText() const;
    std::string ToolText() const;
    // "Power" in laser mode, "Z-depth" otherwise (catalog keys).
    std::string FirstValueLabel() const;

    const EntryRule& FirstValueRule() const;
    const EntryRule& FeedRule() const { return feedRule_; }
    const EntryRule& ToolRule() const { return toolRule_; }

    // The edits; each does nothing without a selection or while busy, and says whether it did
    // something.
    bool SetEnabled(bool on);
    // Ticked for a segment whose own feed was never set (not above 0): it first takes the
    // layer's feed, depth and tool, and in laser mode the laser power, as its own values.
    bool SetOwnValues(bool on);
    // Read clamped into the field's range; only while the segment's own values are on, and only
    // a text that differs from what the field shows (the operator edited it).
    bool StoreFirstValue(const std::string& text);
    bool StoreFeed(const std::string& text);
    bool StoreTool(const std::string& text);
    // The three at once, as the fields stand when the operator moves on.
    void StoreFields(const std::string& first, const std::string& feed, const std::string& tool);
    // Disables the segment and appends its copy, flags and own values included, to its layer.
    bool MoveToEnd();
    // The post-processor's optimisation, then the rows rebuilt.
    void Optimize();

private:
    tSegment* Selected();
    bool Editable() const;

    PostProcessor& pp_;
    DrawViewState view_;
    std::vector<std::pair<int, int>> rows_; // layer, segment
    EntryRule powerRule_;
    EntryRule depthRule_;
    EntryRule feedRule_;
    EntryRule toolRule_;
    bool busy_ = false;
};

} // namespace talvex
