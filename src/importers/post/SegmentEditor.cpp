/*
 * Shows the segments of the post-processor's used layers as a flat list of rows and writes edits
 * straight back into them. RebuildRows stores a pair of layer and segment indexes per row,
 * SelectRow copies one pair into the view state, and the field getters and segment edits reach
 * their target through Selected, which checks the indexes again on each call. Laser mode decides
 * in one go whether title, cell, rule and stored field mean power or depth. As rows hold indexes,
 * they must be rebuilt after segments are added or reordered, which MoveToEnd and Optimize do
 * themselves.
 */
#include "importers/post/SegmentEditor.h"

#include "core/NumberText.h"
#include "importers/post/PostProcessor.h"
#include "machine/AxisParameters.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr double kDepthLimit = 99999.9;
constexpr int kLargestTool = 999;

std::string CellNumber(double value)
{
    return FormatFixed(value, 9, true);
}

} // namespace

double OwnFeedMaximum()
{
    // Starting from 0 covers an empty axis list. A fastest axis of 50 gives 3000, while 0.01 gives
    // 0.6 and is raised to 1.
    double highest = 0.0;
    for (const AxisRecord& axis : GetAxisParameters().Axes)
        highest = std::max(highest, axis.MaxVelocity);
    return std::max(1.0, 60.0 * highest);
}

// The feed rule's upper end is raised to at least 1, so a feedMaximum of 0.5 gives the range 1 to
// 1 and not an inverted one.
SegmentEditor::SegmentEditor(PostProcessor& pp, double feedMaximum)
    : pp_(pp), powerRule_(EntryRule::Float(0.0, 100.0)),
      depthRule_(EntryRule::Float(-kDepthLimit, kDepthLimit)),
      feedRule_(EntryRule::Float(1.0, std::max(1.0, feedMaximum))), toolRule_(EntryRule::Int(0, kLargestTool))
{
    RebuildRows();
}

bool SegmentEditor::LaserMode() const
{
    return pp_.laserMode;
}

std::string SegmentEditor::ColumnTitle(int column) const
{
    static const char* const kTitles[kColumns] = {"On",      "Layername", "LayerNr.",
                                                  "Segment", "Z-depth",   "Feed"};
    if (column < 0 || column >= kColumns)
        return {};
    if (column == 4 && LaserMode())
        return "Power %";
    return kTitles[column];
}

int SegmentEditor::ColumnWidth(int column)
{
    static const int kWidths[kColumns] = {20, 100, 30, 30, 50, 50};
    return column >= 0 && column < kColumns ? kWidths[column] : 0;
}

void SegmentEditor::RebuildRows()
{
    rows_.clear();
    // Walking both indexes upwards leaves the pairs sorted by layer, then segment. RowOf's binary
    // search depends on that order.
    for (int li = 0; li < static_cast<int>(pp_.layers.size()); ++li) {
        const tLayer& layer = pp_.layers[li];
        if (!layer.used)
            continue;
        for (int si = 0; si < static_cast<int>(layer.segments.size()); ++si)
            rows_.emplace_back(li, si);
    }
}

bool SegmentEditor::RowSegment(int row, int& layer, int& segment) const
{
    if (busy_ || row < 0 || row >= static_cast<int>(rows_.size()))
        return false;
    const auto [li, si] = rows_[row];
    // The rows may be older than the layers, so both indexes are checked before use. On failure
    // the output arguments keep the caller's values.
    if (li >= static_cast<int>(pp_.layers.size()) || si >= static_cast<int>(pp_.layers[li].segments.size()))
        return false;
    layer = li;
    segment = si;
    return true;
}

int SegmentEditor::RowOf(int layer, int segment) const
{
    // lower_bound gives the first pair not below the wanted one, so equality still has to be
    // tested. With rows (0,0), (0,1), (2,0), looking for (1,0) lands on (2,0) and the answer is
    // -1.
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), std::make_pair(layer, segment));
    if (busy_ || it == rows_.end() || *it != std::make_pair(layer, segment))
        return -1;
    return static_cast<int>(it - rows_.begin());
}

std::string SegmentEditor::RowText(int row, int column) const
{
    int li = 0, si = 0;
    if (!RowSegment(row, li, si))
        return {};
    const tLayer& layer = pp_.layers[li];
    switch (column) {
    case 0:
        return FormatInt(layer.segments[si].enabled ? 1 : 0);
    case 1:
        return layer.name;
    case 2:
        return FormatInt(li);
    case 3:
        return FormatInt(si);
    case 4:
        // The laser power is a single value of the post-processor, so in laser mode all rows show
        // the same number here.
        return CellNumber(LaserMode() ? pp_.laserPower : layer.zValue);
    case 5:
        return CellNumber(layer.xyFeed);
    default:
        return {};
    }
}

bool SegmentEditor::SelectRow(int row)
{
    int li = -1, si = -1;
    const bool found = RowSegment(row, li, si);
    view_.selectedLayer = found ? li : -1;
    view_.selectedSegment = found ? si : -1;
    return found;
}

const tSegment* SegmentEditor::Selected() const
{
    const int li = view_.selectedLayer, si = view_.selectedSegment;
    if (busy_ || li < 0 || li >= static_cast<int>(pp_.layers.size()) || si < 0 ||
        si >= static_cast<int>(pp_.layers[li].segments.size()))
        return nullptr;
    return &pp_.layers[li].segments[si];
}

tSegment* SegmentEditor::Selected()
{
    // The const overload holds the checks for both. Casting const away is allowed because pp_
    // refers to a non-const post-processor.
    return const_cast<tSegment*>(std::as_const(*this).Selected());
}

bool SegmentEditor::Editable() const
{
    const tSegment* s = Selected();
    return s && s->ownValues;
}

bool SegmentEditor::EnabledShown() const
{
    const tSegment* s = Selected();
    return s && s->enabled;
}

bool SegmentEditor::OwnValuesShown() const
{
    return Editable();
}

const EntryRule& SegmentEditor::FirstValueRule() const
{
    return LaserMode() ? powerRule_ : depthRule_;
}

std::string SegmentEditor::FirstValueText() const
{
    if (!Editable())
        return {};
    const tSegment& s = *Selected();
    return FirstValueRule().Format(LaserMode() ? s.ownPower : s.ownDepth);
}

std::string SegmentEditor::FeedText() const
{
    return Editable() ? feedRule_.Format(Selected()->ownXYFeed) : std::string();
}

std::string SegmentEditor::ToolText() const
{
    return Editable() ? toolRule_.Format(Selected()->ownTool) : std::string();
}

std::string SegmentEditor::FirstValueLabel() const
{
    return LaserMode() ? "Power" : "Z-depth";
}

bool SegmentEditor::SetEnabled(bool on)
{
    tSegment* s = Selected();
    if (!s)
        return false;
    s->enabled = on;
    return true;
}

bool SegmentEditor::SetOwnValues(bool on)
{
    tSegment* s = Selected();
    if (!s)
        return false;
    // The negated test also catches a NaN feed. Once a feed above 0 is stored, switching own
    // values off and on again keeps the earlier numbers: an own feed of 800 is not replaced by the
    // layer's.
    if (on && !(s->ownXYFeed > 0.0)) {
        const tLayer& layer = pp_.layers[view_.selectedLayer];
        s->ownXYFeed = layer.xyFeed;
        s->ownDepth = layer.zValue;
        s->ownTool = layer.tool;
        // In milling mode an own power of 0 keeps the layer's spindle speed at the tool change.
        s->ownPower = LaserMode() ? pp_.laserPower : 0.0;
    }
    s->ownValues = on;
    return true;
}

// A field still showing the stored value was not edited: storing it would clamp a layer's value
// that lies outside the field's range.
bool SegmentEditor::StoreFirstValue(const std::string& text)
{
    if (!Editable() || text == FirstValueText())
        return false;
    tSegment& s = *Selected();
    (LaserMode() ? s.ownPower : s.ownDepth) = FirstValueRule().ReadClamped(text);
    return true;
}

bool SegmentEditor::StoreFeed(const std::string& text)
{
    if (!Editable() || text == FeedText())
        return false;
    Selected()->ownXYFeed = feedRule_.ReadClamped(text);
    return true;
}

bool SegmentEditor::StoreTool(const std::string& text)
{
    if (!Editable() || text == ToolText())
        return false;
    // The rule's range of 0 to 999 keeps the conversion to int from overflowing.
    Selected()->ownTool = static_cast<int>(toolRule_.ReadClamped(text));
    return true;
}

void SegmentEditor::StoreFields(const std::string& first, const std::string& feed, const std::string& tool)
{
    StoreFirstValue(first);
    StoreFeed(feed);
    StoreTool(tool);
}

bool SegmentEditor::MoveToEnd()
{
    tSegment* s = Selected();
    if (!s)
        return false;
    // Copied before the original is disabled, so the copy keeps the enabled state the segment had.
    tSegment copy = *s;
    s->enabled = false;
    // The copy may move the vector: s is not used after this.
    pp_.layers[view_.selectedLayer].segments.push_back(std::move(copy));
    pp_.InvalidateJoinIndex();
    // The copy's row comes last in its layer's group, and rows of later layers move down by one.
    // The selection still names the original, now disabled, because its indexes did not change.
    RebuildRows();
    return true;
}

void SegmentEditor::Optimize()
{
    if (busy_)
        return;
    struct Busy {
        explicit Busy(bool& flag) : flag(flag) { flag = true; }
        ~Busy() { flag = false; }
        bool& flag;
    };
    {
        // The destructor clears the flag even when the optimisation throws; otherwise the editor
        // would stay without rows and selection. The flag also turns away a second Optimize
        // started meanwhile.
        Busy busy(busy_);
        pp_.Optimize();
    }
    RebuildRows();
}

} // namespace talvex
