/*
 * Stores preview segments as runs of one style over shared vertex, normal and strip-length stores.
 * Lines and strips append to the last run while style and primitive match, otherwise they open a
 * new one. GetMark and Rollback bracket a write that may fail half-way, cutting the stores and
 * counters back together so that the run counts still match the data.
 */
#include "views/preview/SegmentBuffer.h"

namespace talvex {

std::size_t TripleStore::Bytes() const
{
    return chunks_.size() * kChunk * 3 * sizeof(float) + chunks_.capacity() * sizeof(chunks_[0]);
}

void TripleStore::Clear()
{
    chunks_.clear();
    chunks_.shrink_to_fit();
    // A full fill mark makes the next Push allocate a chunk, as there is none left to write into.
    fill_ = kChunk;
    size_ = 0;
}

void TripleStore::Truncate(std::uint32_t n)
{
    if (n >= size_)
        return;
    // Rounds up to whole chunks: n = 5000 keeps 2 chunks with 904 triples in the last. At n = 4096
    // one full chunk stays, and the next Push allocates.
    const std::size_t chunks = (n + kChunk - 1) / kChunk;
    chunks_.resize(chunks);
    size_ = n;
    fill_ = chunks == 0 ? kChunk : n - static_cast<std::uint32_t>(chunks - 1) * kChunk;
}

SegmentBuffer::Mark SegmentBuffer::GetMark() const
{
    Mark m;
    m.runs = runs_.size();
    // Later segments of the same style raise this run's counts in place, so cutting the list back
    // to its old length would not undo them; hence the copy.
    if (!runs_.empty())
        m.lastRun = runs_.back();
    m.vertices = vertices_.Size();
    m.normals = normals_.Size();
    m.strips = stripLengths_.size();
    m.segments = segments_;
    return m;
}

void SegmentBuffer::Rollback(const Mark& m)
{
    runs_.resize(m.runs);
    if (!runs_.empty())
        runs_.back() = m.lastRun;
    vertices_.Truncate(m.vertices);
    normals_.Truncate(m.normals);
    stripLengths_.resize(m.strips);
    segments_ = m.segments;
    // A strip cut off by the rollback must not be counted by a later EndStrip.
    stripOpen_ = false;
}

SegmentRun& SegmentBuffer::RunFor(const RunStyle& style, RunPrimitive primitive)
{
    if (runs_.empty() || runs_.back().primitive != primitive || !(runs_.back().style == style)) {
        SegmentRun run;
        run.style = style;
        run.primitive = primitive;
        runs_.push_back(run);
    }
    return runs_.back();
}

void SegmentBuffer::AddLine(const RunStyle& style, const std::array<float, 3>& a,
                            const std::array<float, 3>& b, const std::array<float, 3>* normal)
{
    SegmentRun& run = RunFor(style, RunPrimitive::Lines);
    vertices_.Push(a[0], a[1], a[2]);
    vertices_.Push(b[0], b[1], b[2]);
    // The pointer is read without a null check, so a style with normals needs one.
    if (style.normals)
        normals_.Push((*normal)[0], (*normal)[1], (*normal)[2]);
    run.vertexCount += 2;
    ++segments_;
}

void SegmentBuffer::BeginStrip(const RunStyle& style)
{
    stripLengths_.push_back(0);
    SegmentRun& run = RunFor(style, RunPrimitive::Strips);
    ++run.stripCount;
    stripStart_ = vertices_.Size();
    stripOpen_ = true;
}

void SegmentBuffer::StripVertex(const std::array<float, 3>& v, const std::array<float, 3>* normal)
{
    SegmentRun& run = runs_.back();
    vertices_.Push(v[0], v[1], v[2]);
    if (run.style.normals)
        normals_.Push((*normal)[0], (*normal)[1], (*normal)[2]);
    ++run.vertexCount;
    ++stripLengths_.back();
}

void SegmentBuffer::EndStrip()
{
    if (!stripOpen_)
        return;
    stripOpen_ = false;
    const std::uint32_t n = vertices_.Size() - stripStart_;
    // A strip of 5 vertices draws 4 segments; one of 0 or 1 draws none.
    if (n > 1)
        segments_ += n - 1;
}

std::size_t SegmentBuffer::Bytes() const
{
    return runs_.capacity() * sizeof(SegmentRun) + vertices_.Bytes() + normals_.Bytes() +
           stripLengths_.capacity() * sizeof(std::uint32_t);
}

void SegmentBuffer::Clear()
{
    runs_.clear();
    runs_.shrink_to_fit();
    vertices_.Clear();
    normals_.Clear();
    stripLengths_.clear();
    stripLengths_.shrink_to_fit();
    segments_ = 0;
    stripOpen_ = false;
}

} // namespace talvex
