#pragma once
// STL files into display lists of the current GL context. The readers parse the file first
// (views/stl) and compile only a model they read completely, as one GL_TRIANGLES batch with
// normals normalised; a failed import leaves the list as it was.
//
// Every successful import overwrites the module-wide import result, which the callers copy
// into their own records right afterwards. GUI thread only (the context is current).
#include "views/stl/StlReader.h"

#include <array>
#include <string>

namespace talvex {

struct StlImportResult {
    std::array<float, 3> min{}, max{}, size{};
    int largest = 0; // index of the largest size
};

// The result of the last successful import.
const StlImportResult& LastStlImport();
// Sets the import result to the mesh's box.
void SetLastStlImport(const StlMesh& mesh);

// Compiles the mesh into `list`; false (the list left empty, logged) when GL runs out of memory.
bool CompileStlMesh(const StlMesh& mesh, unsigned list);

// Text STL, solid `solid` (0 the first) into `list`.
bool ImportSTL(const std::string& path, unsigned list, int solid);
// Binary STL into `list`.
bool ImportSTLbin(const std::string& path, unsigned list);
// Text or binary as the file shows (ReadStlFile), solid `solid` of a text file, into `list`.
bool ImportStlModel(const std::string& path, unsigned list, int solid);

} // namespace talvex
