#pragma once
// The open chain ends of one layer by position, so that joining finds the segments near a new
// element without visiting every segment. A hash grid in x and y: a search visits the cells that
// the square of the tolerance around the point touches. Cells are eight tolerances wide, so that
// a search mostly reads one cell (3 x 3 cells of one tolerance cost nine cache misses in a large
// drawing); an entry keeps its point, so near ends are told from far ones without reading their
// segment. Each entry is a segment index and which of its ends (first start, last end) lies there.
#include <cmath>
#include <cstdint>
#include <vector>

namespace talvex {

class EndpointIndex {
public:
    explicit EndpointIndex(double tolerance = 0.01);

    void Clear();
    void Insert(int segment, bool atEnd, double x, double y);
    // Removes the entry that Insert made with the same arguments; nothing when there is none.
    void Remove(int segment, bool atEnd, double x, double y);
    std::size_t Size() const { return count; }

    // Calls visit(segment, atEnd) for every entry whose point may lie within the tolerance of
    // (x, y) on both axes: all those, and any a hair further away (the caller decides).
    template <class Visit> void ForEachNear(double x, double y, Visit&& visit) const
    {
        if (count == 0)
            return;
        const std::int64_t x0 = CellOf(x - reach), x1 = CellOf(x + reach);
        const std::int64_t y0 = CellOf(y - reach), y1 = CellOf(y + reach);
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            for (std::int64_t cy = y0; cy <= y1; ++cy) {
                const std::int32_t slot = Find(cx, cy);
                if (slot < 0)
                    continue;
                for (std::int32_t n = slots[slot].head; n >= 0; n = nodes[n].next) {
                    const Node& e = nodes[n];
                    if (std::fabs(e.x - x) <= reach && std::fabs(e.y - y) <= reach)
                        visit(e.code >> 1, (e.code & 1) != 0);
                }
            }
        }
    }

private:
    struct Slot {
        std::int64_t cx = 0;
        std::int64_t cy = 0;
        std::int32_t head = -1; // first node, -1 for none
        bool used = false;
    };
    struct Node {
        double x = 0.0;
        double y = 0.0;
        std::int32_t code = 0; // segment * 2 + atEnd
        std::int32_t next = -1;
    };

    std::int64_t CellOf(double v) const;
    static std::uint64_t Hash(std::int64_t cx, std::int64_t cy);
    std::int32_t Find(std::int64_t cx, std::int64_t cy) const;
    std::int32_t FindOrAdd(std::int64_t cx, std::int64_t cy);
    void Grow();
    void EraseSlot(std::size_t slot);

    double cell;
    double reach;            // the tolerance with room for rounding of coordinates up to 1e9
    std::vector<Slot> slots; // open addressing, a power of two long
    std::size_t usedSlots = 0;
    std::vector<Node> nodes;
    std::int32_t freeNode = -1;
    std::size_t count = 0;
};

} // namespace talvex
