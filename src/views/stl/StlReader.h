#pragma once
// STL models read into memory, text and binary, without any OpenGL: the 3-D view compiles a mesh
// into a display list afterwards (a hidden view has no GL context to compile into).
//
// Both readers refuse rather than guess: a malformed text file, a binary file shorter than its
// header, a model beyond kMaxStlTriangles, one without a usable triangle or one whose extent a
// float cannot hold gives an error and an empty mesh; a triangle with a normal or vertex
// coordinate that is not finite is left out and counted. The readers log their own failures.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace talvex {

inline constexpr std::size_t kMaxStlTriangles = 5'000'000;

struct StlTriangle {
    std::array<float, 3> normal{};
    std::array<std::array<float, 3>, 3> vertices{};
};
static_assert(sizeof(StlTriangle) == 48);

struct StlMesh {
    std::vector<StlTriangle> triangles;
    // Bounding box of the vertices; all zero while the mesh is empty.
    std::array<float, 3> min{}, max{}, size{};
    int largest = 0; // index of the largest size
    bool empty = true;

    void Clear();
    // Appends a triangle and widens the box by its vertices.
    void Add(const StlTriangle& t);
    // Computes size and largest from the box; false when an extent is beyond the float range
    // (finite corners near +-3e38 on either side).
    bool Finish();
};

enum class StlStatus {
    Ok,
    CannotOpen,  // no message
    NotText,     // the text reader's "not a text STL": no message, the binary reader is next
    Malformed,   // logged with the file, the line and the reason
    TooLarge,    // more than kMaxStlTriangles; logged
    OutOfMemory, // logged and shown
    NotStl,      // ReadStlFile: neither text nor binary; logged
    NoTriangle,  // read, but no triangle, or none whose coordinates are all finite; logged
};

struct StlReadResult {
    StlStatus status = StlStatus::Ok;
    std::string error;          // what was logged, empty for Ok, CannotOpen and NotText
    std::size_t skipped = 0;    // triangles left out for a coordinate that is not finite
    std::size_t incomplete = 0; // binary: triangles the count announced beyond the file's end

    bool Ok() const { return status == StlStatus::Ok; }
};

// The text form: "solid", then per triangle "facet normal n n n", "outer loop", three
// "vertex x y z", "endloop", "endfacet", up to "endsolid", the keywords in either case. Numbers
// are blank-separated and read without regard to the locale. A second line without "facet"
// means the file is not text.
// `solid` n > 0 skips the first n solids of a file that holds several.
StlReadResult ReadStlText(const std::string& path, int solid, StlMesh& mesh);

// The binary form: an 80-byte header, a little-endian 32-bit triangle count and 50-byte records.
// Only the complete records the file holds are read, whatever the count says; a count of 0 reads
// them all.
StlReadResult ReadStlBinary(const std::string& path, StlMesh& mesh);

// Either form, decided by the file: a file beginning with "solid" in either case (after a UTF-8
// byte-order mark and blanks) that reads as text is text; otherwise a file of 84 + 50 n bytes is
// binary (one beginning with "solid" only when its count is n or 0, so a broken text file is
// never read as records); anything else is refused as NotStl.
// `solid` as for ReadStlText.
StlReadResult ReadStlFile(const std::string& path, int solid, StlMesh& mesh);

} // namespace talvex
