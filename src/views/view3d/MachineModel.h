#pragma once
// The machine's working space in the 3-D view as plain numbers: the frame record taken from the
// travel range, the camera sizes derived from it, the chequered walls, the wire boxes of the
// frame and of the tool changer's keep-out area, and the pose and scale of the coordinate-system
// arrows. The canvas turns these into display lists.
//
// Drawing coordinates: x is machine X, y (up) is machine Z, z is machine -Y.
#include "views/view3d/ViewCamera.h"

#include <array>
#include <functional>
#include <optional>

namespace talvex {

class AxisParameters;
class Transformation;
class Vector3D;

// The machine's working area in drawing-friendly axes: (x, -y, z) for the corners and centre.
struct MachineFrame {
    std::array<float, 3> min{}, max{}, size{}, centre{};
    int largest = 0;
    float diagonal = 0;
};

// The travel range the frame is built from, machine coordinates.
struct MachineTravel {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    bool hasZ = true;
};

// X and Y from the axis records; Z from the wire length on a foam cutter (0..length), -10..0
// without a Z axis, else the Z record.
MachineTravel TravelFromSettings(const AxisParameters& axes, int machineType, double foamWireLen, bool hasZ);
// The same from the process-wide configuration.
MachineTravel CurrentMachineTravel();

// Values that are no finite number count as 0, so the camera never sees them.
MachineFrame ComputeMachineFrame(const MachineTravel& travel);

// Far plane 2 x diagonal, scene scale far / 1000 (x 1.3 in the 3-D view), pan step a tenth of
// it. A diagonal of 0 or no finite number keeps the far plane the camera has.
void ApplyMachineScale(const MachineFrame& frame, bool view3D, ViewCamera& camera);

// One square of a chequered wall, drawing coordinates.
struct ChequerSquare {
    std::array<float, 3> normal{};
    std::array<std::array<float, 3>, 4> corners{};
};

enum MachineWall : int { kFloorWall = 0, kLeftWall = 1, kBackWall = 2 };

// The walls to draw: the cell edge (0: no walls) and the squares per wall, as rows x columns.
struct MachineWalls {
    static constexpr double kMaxSquaresPerWall = 100000;
    double cell = 0;
    bool sideWalls = false; // left and back wall, only with a Z axis
    std::array<long long, 3> rows{}, columns{};

    long long Squares(int wall) const { return rows[static_cast<std::size_t>(wall)] * columns[static_cast<std::size_t>(wall)]; }
};

// Cell a tenth of the smallest size (of X and Y, and Z with a Z axis), grown until no wall holds
// more than kMaxSquaresPerWall squares. A partial last row or column is left out, and so is one
// that would end exactly on the far edge. No walls when the cell is 0, negative or not finite,
// or a travel limit is no finite number.
MachineWalls PlanMachineWalls(const MachineTravel& travel);
bool IsFiniteTravel(const MachineTravel& travel);
// Every square of the walls; the normal's sign alternates along a row and from row to row.
void ForEachWallSquare(const MachineFrame& frame, const MachineWalls& walls,
                       const std::function<void(int wall, const ChequerSquare&)>& emit);

// A wire box as two faces of four corners (drawing coordinates): face 0 at the depth of the first
// corner, face 1 at that of the second; corner i of one face joins corner i of the other.
struct WireBox {
    std::array<std::array<float, 3>, 8> corners{};
};
// The box between two machine points; none when a coordinate is no finite number or both
// points are the same.
std::optional<WireBox> MachineBox(const Vector3D& a, const Vector3D& b);

// The pose of the work coordinate system: a column-major matrix whose first three columns are the
// drawing directions of its X, Z and -Y axes, and its origin in machine coordinates.
struct CoordSysPose {
    GlMatrix matrix;
    std::array<float, 3> origin{};
};
CoordSysPose ComputeCoordSysPose(const Transformation& level);

// The arrows' size: a share of the scene scale that follows the field of view; the flat views
// divide it by their zoom.
float CoordSysScale(float fieldOfView, float sceneScale, bool view3D, float zoom);

} // namespace talvex
