#pragma once
// The picture editing of the bitmap import dialog without its window: the history of six
// pictures with its undo rule, the mouse modes of the preview (the colour pick of "Convert to
// Mono" and the rectangle of "Crop Image") with the pixels they name, the angle rule of "Rotate",
// and the preview's scale. No toolkit.
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace talvex {

// The pictures of one dialog: the current one and up to five before it. `Image` is a handle the
// window's toolkit defines.
template <class Image> class ImageHistory {
public:
    static constexpr int kSlots = 6;

    // The loaded picture in slot 0; "Undo" is enabled from the start.
    explicit ImageHistory(Image loaded) { slots_[0] = std::move(loaded); }

    const Image& Current() const { return slots_[static_cast<std::size_t>(index_)]; }
    int Index() const { return index_; }
    bool UndoEnabled() const { return undoEnabled_; }

    // A new current picture; from the sixth slot on the oldest is dropped.
    void Push(Image image)
    {
        if (index_ >= kSlots - 1) {
            for (int i = 1; i < kSlots; ++i)
                slots_[static_cast<std::size_t>(i - 1)] = std::move(slots_[static_cast<std::size_t>(i)]);
        } else {
            ++index_;
        }
        slots_[static_cast<std::size_t>(index_)] = std::move(image);
        undoEnabled_ = true;
    }

    // One step back; false at slot 0, where the caller asks whether to load the picture as
    // loaded from the file and answers with AtFirst.
    bool StepBack()
    {
        if (index_ == 0)
            return false;
        --index_;
        return true;
    }
    // At slot 0: `reload` (when given) becomes the current picture; "Undo" is disabled until the
    // next operation either way.
    void AtFirst(std::optional<Image> reload)
    {
        if (reload)
            slots_[0] = std::move(*reload);
        undoEnabled_ = false;
    }

private:
    std::array<Image, kSlots> slots_{};
    int index_ = 0;
    bool undoEnabled_ = true;
};

struct ViewPoint {
    int x = 0;
    int y = 0;
};

// A rectangle of picture pixels, both corners included.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The preview's scale for a picture of w x h in a view of viewWidth x viewHeight: smaller to
// fit, never larger than 1.
double FitZoom(int viewWidth, int viewHeight, double width, double height);

// The picture pixel under a view position, or none outside the shown picture.
std::optional<ViewPoint> PixelAt(ViewPoint view, double zoom, int width, int height);

// The pixels between two dragged view corners: each coordinate divided by the zoom and
// truncated (a zoom of 0 gives 0), limited to the picture, in either order.
PixelRect CropRect(ViewPoint corner1, ViewPoint corner2, double zoom, int width, int height);

// The angle of "Rotate" in radians for the field's value in degrees: none for 0 or less; above
// 360 reduced by whole turns.
std::optional<double> RotationRadians(double degrees);

// The preview's mouse modes. An operation arms its mode; the left-button release completes it;
// Escape or a right click ends it with nothing done.
class PreviewModes {
public:
    enum class Mode { kIdle, kMonoPick, kCropArmed, kCropDragging };
    enum class Done { kNothing, kMono, kCrop };

    Mode GetMode() const { return mode_; }
    bool Armed() const { return mode_ != Mode::kIdle; }
    // A rectangle to draw.
    bool Dragging() const { return mode_ == Mode::kCropDragging; }
    ViewPoint Corner1() const { return corner1_; }
    ViewPoint Corner2() const { return corner2_; }

    void ArmMono() { mode_ = Mode::kMonoPick; }
    void ArmCrop() { mode_ = Mode::kCropArmed; }
    void Disarm() { mode_ = Mode::kIdle; }

    void LeftDown(ViewPoint at);
    // True when the rectangle moved.
    bool Move(ViewPoint at);
    // The release completes the armed mode: the mono pick on a pixel of the shown picture (a
    // click beside it keeps waiting), the crop after a press in the mode (a release without one
    // keeps waiting). `zoom`, `width`, `height`: the scale and the current picture's size.
    Done LeftUp(ViewPoint at, double zoom, int width, int height);

    ViewPoint PickedPixel() const { return picked_; }
    PixelRect Crop() const { return crop_; }

private:
    Mode mode_ = Mode::kIdle;
    ViewPoint corner1_, corner2_;
    ViewPoint picked_;
    PixelRect crop_;
};

} // namespace talvex
