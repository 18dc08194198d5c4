#pragma once
// The segments of one display object as the preview writes them, waiting for the 3-D view to
// compile them into the object's display list (which needs the view's GL context, and a hidden
// view has none), after which the view frees them.
//
// Vertices are floats in drawing coordinates (x, z, -y). Segments are grouped in runs of one
// style; the view compiles a run under one attribute push:
//   lines:  glBegin(GL_LINES); per segment: [glNormal(n)] vertex a, vertex b; glEnd.
//   strips: per strip (one arc): glBegin(GL_LINE_STRIP); per vertex: [glNormal(n)] vertex; glEnd.
// A lit run uses the object's material; with `normals` it carries one normal per segment (lines)
// or per vertex (strips), without them it is drawn with the up normal (0, 1, 0). An unlit run
// switches lighting off and uses `colour`; a stipple factor above 0 enables the line stipple.
// Walk the runs in order with ForEachRun: the counts of one run follow those of the run before.
//
// Storage grows in fixed chunks, so a buffer holds little more than its segments.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace talvex {

// Kinds of preview lines.
enum class LineKind : std::uint8_t {
    Cut = 0,     // feed moves and reference moves: lit
    Rapid = 1,   // red, stippled 4 / 0xAAAA
    Engrave = 2, // laser and voice-coil feed moves: the engrave colour
    Contour = 3, // the programmed contour of radius compensation: grey, stippled 2 / 0xAAAA
    Wire = 4,    // foam cutter: X/Y at height 0 and U/V at the wire length, lit
};

struct RunStyle {
    LineKind kind = LineKind::Cut;
    bool lit = true;
    bool normals = true;            // lit runs only
    std::uint8_t stippleFactor = 0; // 0: no stipple
    std::uint16_t stipplePattern = 0;
    std::array<float, 3> colour{}; // unlit runs

    bool operator==(const RunStyle&) const = default;
};

enum class RunPrimitive : std::uint8_t { Lines, Strips };

struct SegmentRun {
    RunStyle style;
    RunPrimitive primitive = RunPrimitive::Lines;
    std::uint32_t vertexCount = 0;
    std::uint32_t stripCount = 0; // strips: their vertex counts follow in StripLength
};

// Where a run's data starts when the runs are walked in order.
struct RunStart {
    std::uint32_t vertex = 0;
    std::uint32_t normal = 0;
    std::uint32_t strip = 0;
};

// Triples of floats in fixed chunks.
class TripleStore {
public:
    static constexpr std::uint32_t kChunk = 4096; // triples per chunk (48 KiB)

    void Push(float a, float b, float c)
    {
        if (fill_ == kChunk) {
            chunks_.push_back(std::make_unique_for_overwrite<float[]>(kChunk * 3));
            fill_ = 0;
        }
        float* p = chunks_.back().get() + 3 * fill_;
        p[0] = a;
        p[1] = b;
        p[2] = c;
        ++fill_;
        ++size_;
    }
    const float* At(std::uint32_t i) const { return chunks_[i / kChunk].get() + 3 * (i % kChunk); }
    std::uint32_t Size() const { return size_; }
    std::size_t Bytes() const;
    void Clear();
    // Drops the triples from index n on.
    void Truncate(std::uint32_t n);

private:
    std::vector<std::unique_ptr<float[]>> chunks_;
    std::uint32_t fill_ = kChunk;
    std::uint32_t size_ = 0;
};

class SegmentBuffer {
public:
    // One straight segment; `normal` only for a lit style with normals.
    void AddLine(const RunStyle& style, const std::array<float, 3>& a, const std::array<float, 3>& b,
                 const std::array<float, 3>* normal);
    // An arc: BeginStrip, StripVertex per vertex (a normal each when the style has normals),
    // EndStrip; a strip has two vertices or more.
    void BeginStrip(const RunStyle& style);
    void StripVertex(const std::array<float, 3>& v, const std::array<float, 3>* normal);
    void EndStrip();

    const std::vector<SegmentRun>& Runs() const { return runs_; }
    const float* Vertex(std::uint32_t i) const { return vertices_.At(i); }
    const float* Normal(std::uint32_t i) const { return normals_.At(i); }
    std::uint32_t StripLength(std::uint32_t i) const { return stripLengths_[i]; }
    std::uint32_t VertexCount() const { return vertices_.Size(); }
    // Drawn segments: two vertices each in lines, one fewer than the vertices in each strip.
    std::uint64_t SegmentCount() const { return segments_; }
    // Memory the buffer holds.
    std::size_t Bytes() const;
    bool Empty() const { return runs_.empty(); }
    // Frees everything (after compiling).
    void Clear();

    // What the buffer held at one moment: Rollback drops everything written since, so that a
    // segment that failed half-way (out of memory) leaves no trace.
    struct Mark {
        std::size_t runs = 0;
        SegmentRun lastRun;
        std::uint32_t vertices = 0, normals = 0;
        std::size_t strips = 0;
        std::uint64_t segments = 0;
    };
    Mark GetMark() const;
    void Rollback(const Mark& mark);

    // Calls f(run, start) for every run in order.
    template <typename F> void ForEachRun(F&& f) const
    {
        RunStart start;
        for (const SegmentRun& run : runs_) {
            f(run, start);
            start.vertex += run.vertexCount;
            if (run.style.normals)
                start.normal += run.primitive == RunPrimitive::Lines ? run.vertexCount / 2 : run.vertexCount;
            start.strip += run.stripCount;
        }
    }

private:
    SegmentRun& RunFor(const RunStyle& style, RunPrimitive primitive);

    std::vector<SegmentRun> runs_;
    TripleStore vertices_;
    TripleStore normals_;
    std::vector<std::uint32_t> stripLengths_;
    std::uint64_t segments_ = 0;
    std::uint32_t stripStart_ = 0; // vertex count when the open strip began
    bool stripOpen_ = false;
};

} // namespace talvex
