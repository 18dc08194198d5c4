#pragma once
// What the tool type numbers mean and how they are pictured, and how the ten tool values of a
// record are titled and measured on each kind of machine. Free of the GUI toolkit: the type
// pictures are 16 x 16 two-colour drawings that the dialogs turn into their image lists.
#include <array>
#include <string>
#include <string_view>

namespace talvex {

inline constexpr int kToolTypeCount = 20;      // types 0..19
inline constexpr int kToolColumnCount = 10;    // dia1 .. useTime
inline constexpr int kToolColumnSetCount = 3;  // general, plasma, waterjet
inline constexpr int kToolTypeImageSize = 16;  // pixels, square
inline constexpr int kToolTypeImageCount = 21; // image 0 blank, 1..19 the types 1..19, 20 "custom"

// The English name of a type ("custom", "end mill", ...), empty outside 0..19.
std::string_view ToolTypeName(int type);
// The name through the language catalog.
std::string ToolTypeDisplayName(int type);

// The image of a type: the type itself for 1..19, 20 (the question mark) for 0.
int ToolTypeOrDefault(int type);

// The column set of a machine kind: 1 for the plasma cutter (5), 2 for the waterjet cutter
// (6), 0 for every other kind.
int ToolColumnSet(int machineType);

// Set 0..2 and column 0..9 are trusted. Titles are translated at each call; units are not.
std::string GetToolColumnTitle(int set, int column);
std::string GetToolColumnShortTitle(int set, int column);
std::string GetToolColumnUnit(int set, int column);

// One picture: black line drawing on white, every pixel shown.
class ToolTypeImage {
public:
    // The drawing in the XPM form that image lists and bitmaps are built from
    // (header line, two colour lines, 16 rows).
    const char* const* Xpm() const { return xpm_; }
    bool IsBlack(int x, int y) const;

private:
    friend class ToolTypeImageList;
    explicit ToolTypeImage(const char* const* xpm) : xpm_(xpm) {}
    const char* const* xpm_;
};

class ToolTypeImageList {
public:
    int GetImageCount() const { return kToolTypeImageCount; }
    int Width() const { return kToolTypeImageSize; }
    int Height() const { return kToolTypeImageSize; }
    // Image 0..20.
    ToolTypeImage Get(int image) const;
};

// A new list of the type pictures; the caller owns it.
ToolTypeImageList CreateToolTypeImageList();

} // namespace talvex
