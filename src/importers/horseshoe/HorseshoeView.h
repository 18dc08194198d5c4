#pragma once
// What the horseshoe import needs of the 3-D view: show the shoe's model, tell its extent, place it
// and mark the outline's tool. The main window hands its view over; without one (the check tool,
// tests) StlBoundsView stands in and only reads the model's extent.
#include "core/Vector3D.h"

#include <string>

namespace talvex {

class HorseshoeView {
public:
    virtual ~HorseshoeView() = default;
    // Reads an STL model, text or binary; false when it cannot be read (the old model's box is
    // gone then).
    virtual bool LoadWorkpieceModel(const std::string& path) = 0;
    // Why the last LoadWorkpieceModel failed, as the STL reader tells it; empty when it gives no
    // reason.
    virtual std::string ModelError() const { return {}; }
    // The loaded model's lowest and highest corner, mm.
    virtual void GetWorkpieceBounds(Vector3D& min, Vector3D& max) const = 0;
    // Where the model is drawn, relative to its own origin.
    virtual void SetWorkpieceOffset(const Vector3D& offset) = 0;
    // The tool whose path the view draws on the second Z head.
    virtual void SetMarkedTool(int tool) = 0;
};

// The view without a window: the extent of the model, for a binary file the complete triangles
// it holds whatever its header's count says.
class StlBoundsView : public HorseshoeView {
public:
    bool LoadWorkpieceModel(const std::string& path) override;
    std::string ModelError() const override { return error_; }
    void GetWorkpieceBounds(Vector3D& min, Vector3D& max) const override;
    void SetWorkpieceOffset(const Vector3D& offset) override { offset_ = offset; }
    void SetMarkedTool(int tool) override { markedTool_ = tool; }

    const Vector3D& Offset() const { return offset_; }
    int MarkedTool() const { return markedTool_; }
    long long Triangles() const { return triangles_; }
    long long Incomplete() const { return incomplete_; } // announced beyond the file's end

private:
    Vector3D min_;
    Vector3D max_;
    Vector3D offset_;
    int markedTool_ = 0;
    long long triangles_ = 0;
    long long incomplete_ = 0;
    std::string error_;
};

} // namespace talvex
