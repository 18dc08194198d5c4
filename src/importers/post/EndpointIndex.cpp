/*
 * Maps each point to a square cell, finds that cell in a hash table by linear probing, and hangs
 * the point's entry on the cell's list of nodes. Lists link by index into one node pool, so slots
 * can move when the table grows or a cell empties without touching the nodes. Insert creates a
 * cell on demand, Remove erases it with its last entry, and searches go through Find.
 */
#include "importers/post/EndpointIndex.h"

#include <algorithm>

namespace talvex {

namespace {
// Cells stay far inside the int64 range whatever the coordinate.
constexpr double kCellLimit = 1e15;
// This is the cell's width in tolerances: tolerance 0.01 gives cells 0.08 wide and a reach of
// 0.01001.
constexpr double kCellsPerTolerance = 8.0;
} // namespace

// The reach allows for the rounding of coordinates up to 1e9 (an ulp of 1.2e-7) and of the
// differences the caller compares with the tolerance.
EndpointIndex::EndpointIndex(double tolerance)
    : cell((tolerance > 0.0 ? tolerance : 1e-6) * kCellsPerTolerance),
      reach(cell / kCellsPerTolerance * 1.001)
{
}

void EndpointIndex::Clear()
{
    slots.clear();
    usedSlots = 0;
    nodes.clear();
    freeNode = -1;
    count = 0;
}

std::int64_t EndpointIndex::CellOf(double v) const
{
    // Rounding down, not towards zero, keeps the cells beside 0 apart: with cells of 0.08, -0.01
    // falls in cell -1 and 0.01 in cell 0.
    const double c = std::floor(v / cell);
    return static_cast<std::int64_t>(std::clamp(c, -kCellLimit, kCellLimit));
}

std::uint64_t EndpointIndex::Hash(std::int64_t cx, std::int64_t cy)
{
    std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(cy);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    return h ^ (h >> 32);
}

std::int32_t EndpointIndex::Find(std::int64_t cx, std::int64_t cy) const
{
    if (slots.empty())
        return -1;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = Hash(cx, cy) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots[i];
        // An unused slot ends the probe. FindOrAdd keeps at least half the table unused, so the
        // loop cannot run for ever.
        if (!s.used)
            return -1;
        if (s.cx == cx && s.cy == cy)
            return static_cast<std::int32_t>(i);
    }
}

std::int32_t EndpointIndex::FindOrAdd(std::int64_t cx, std::int64_t cy)
{
    // Growth comes before probing, since it moves slots: a table of 64 takes its 32nd cell and
    // doubles at the next call.
    if ((usedSlots + 1) * 2 > slots.size())
        Grow();
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = Hash(cx, cy) & mask;; i = (i + 1) & mask) {
        Slot& s = slots[i];
        if (!s.used) {
            s.used = true;
            s.cx = cx;
            s.cy = cy;
            s.head = -1;
            ++usedSlots;
            return static_cast<std::int32_t>(i);
        }
        if (s.cx == cx && s.cy == cy)
            return static_cast<std::int32_t>(i);
    }
}

void EndpointIndex::Grow()
{
    std::vector<Slot> old(std::max<std::size_t>(64, slots.size() * 2));
    old.swap(slots);
    const std::size_t mask = slots.size() - 1;
    for (const Slot& s : old) {
        if (!s.used)
            continue;
        std::size_t i = Hash(s.cx, s.cy) & mask;
        while (slots[i].used)
            i = (i + 1) & mask;
        slots[i] = s;
    }
}

void EndpointIndex::Insert(int segment, bool atEnd, double x, double y)
{
    const std::int32_t slot = FindOrAdd(CellOf(x), CellOf(y));
    std::int32_t n;
    if (freeNode >= 0) {
        n = freeNode;
        freeNode = nodes[n].next;
    } else {
        n = static_cast<std::int32_t>(nodes.size());
        nodes.emplace_back();
    }
    nodes[n].x = x;
    nodes[n].y = y;
    // Segment 5 gives 10 for its start and 11 for its end; ForEachNear undoes this with a shift
    // and a mask.
    nodes[n].code = segment * 2 + (atEnd ? 1 : 0);
    nodes[n].next = slots[slot].head;
    slots[slot].head = n;
    ++count;
}

void EndpointIndex::Remove(int segment, bool atEnd, double x, double y)
{
    const std::int32_t slot = Find(CellOf(x), CellOf(y));
    if (slot < 0)
        return;
    const std::int32_t code = segment * 2 + (atEnd ? 1 : 0);
    // The link is the index that leads to the node, in the slot or in the node before, so both
    // cases unlink alike.
    std::int32_t* link = &slots[slot].head;
    while (*link >= 0) {
        const std::int32_t n = *link;
        if (nodes[n].code == code) {
            *link = nodes[n].next;
            nodes[n].next = freeNode;
            freeNode = n;
            --count;
            if (slots[slot].head < 0)
                EraseSlot(static_cast<std::size_t>(slot));
            return;
        }
        link = &nodes[n].next;
    }
}

void EndpointIndex::EraseSlot(std::size_t i)
{
    // Linear probing without tombstones: later cells of the same run move up into the gap.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t j = (i + 1) & mask; slots[j].used; j = (j + 1) & mask) {
        const std::size_t home = Hash(slots[j].cx, slots[j].cy) & mask;
        // A cell stays if its home lies after the gap and up to its own place, counted round the
        // table's end. With the gap at 5 and the cell at 7, home 6 stays but home 5 moves, or a
        // probe from 5 would stop at the gap.
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            slots[i] = slots[j];
            i = j;
        }
    }
    slots[i] = Slot{};
    --usedSlots;
}

} // namespace talvex
