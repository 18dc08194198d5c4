#include "importers/horseshoe/HorseshoeView.h"

#include "views/stl/StlReader.h"

namespace talvex {

bool StlBoundsView::LoadWorkpieceModel(const std::string& path)
{
    StlMesh mesh;
    const StlReadResult read = ReadStlFile(path, 0, mesh);
    // A failed read leaves no box: the import must not place a program by the old model.
    min_ = {mesh.min[0], mesh.min[1], mesh.min[2]};
    max_ = {mesh.max[0], mesh.max[1], mesh.max[2]};
    triangles_ = static_cast<long long>(mesh.triangles.size());
    incomplete_ = static_cast<long long>(read.incomplete);
    error_ = read.error;
    return read.Ok();
}

void StlBoundsView::GetWorkpieceBounds(Vector3D& min, Vector3D& max) const
{
    min = min_;
    max = max_;
}

} // namespace talvex
