#pragma once
// A Gerber RS-274X photoplot of a circuit board turned into a paste-dispenser program: the needle
// goes over every pad, a grid of dots covers the pad, and each dot lowers Z, drives the dispenser
// with the A axis and lifts Z again. Pads are the flashed apertures; areas painted with draws (and
// regions) are joined into rectangular pads first. The drawing import tries it last.
//
// The reader takes the blocks by their grammar: line ends and blanks between blocks are dropped,
// FS, MO and AD are read by their syntax with bounds, coordinates and D codes are modal. What it
// cannot turn into pads (arcs, flashes of apertures without a size, draws before any aperture) is
// counted, not guessed. A file it cannot read correctly (trailing-zero or incremental coordinates,
// an extended block that never closes, a bad format or aperture) ends the reading with an error.
#include "importers/DrawingImport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

struct GerberAperture {
    std::int32_t code = 0;
    double sizeX = 0.0; // mm; a circle's diameter in both
    double sizeY = 0.0;
    char shape = 'C';  // 'C', 'R', or 'M' for one without a size (macro, obround, polygon)
    bool sized = true; // false: flashes of it are skipped
    std::int64_t flashCount = 0;
};

struct GerberFlash {
    double x = 0.0; // mm, the pad centre
    double y = 0.0;
    std::int32_t aperture = 0; // index into apertures
};

// The rectangle swept by a draw, or the box of a region.
struct GerberArea {
    double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
};

// What the reader passed over, reported once instead of a box per block.
struct GerberSkips {
    std::int64_t unsizedFlashes = 0;   // flashes of an aperture without a size
    std::int64_t drawsWithoutSize = 0; // draws before any aperture or with one without a size
    std::int64_t arcs = 0;             // G02/G03 draws: not turned into areas
    std::int64_t unknownApertures = 0; // selections of a D code never defined
    std::int64_t badDCodes = 0;        // coordinates with a D code other than 1, 2 or 3
    std::int64_t ignoredBlocks = 0;    // blocks without meaning for pads (attributes, macros, G04...)
};

class Gerber_RS274X : public DrawingImporter {
public:
    explicit Gerber_RS274X(std::string fileName);
    ~Gerber_RS274X() override;

    // Reads the file: 100 when it was read and holds at least one aperture and one pad, else 0.
    int Load() override;
    // Without a window: the program with the settings the dialog starts with.
    bool Convert(wxWindow* parent) override;
    // The written program, once Convert has written it.
    std::string GetOutputName() override { return fileName; }
    std::string ConversionError() const override { return error_; }
    // The whole text as Load reads it; false with the reason in GetError.
    bool ParseText(std::string_view text);
    // The settings as the dialog starts with them, taken as its OK takes them (the PCB height
    // added to both Z values), then the program: what a run without the dialog does.
    bool ConvertWithDefaults();
    void SetDefaults();
    // The PCB height added to both heights, as the dialog's OK does.
    void ApplyPcbHeight();
    // Writes fileName + ".nc" whole or not at all; fileName becomes that name. False with the
    // reason (a needle or a dot speed of 0 or less, too many dots, the file).
    bool WriteProgram();
    // The program text; false with the reason.
    bool MakeProgram(std::string& program);

    const std::string& GetFileName() const { return fileName; }
    const std::string& GetError() const { return error_; }
    bool IsLoaded() const { return loaded; }

    // Reading results.
    std::vector<GerberAperture> apertures;
    std::vector<GerberFlash> flashes;  // flashed pads, then the joined draws
    std::vector<GerberArea> drawAreas; // emptied by joining
    std::int64_t flashedPads = 0;      // flashes read from the file
    std::int64_t draws = 0;            // linear draws read
    double drawLength = 0.0;           // their length, mm
    std::int64_t joinedPads = 0;       // pads made from draws and regions
    GerberSkips skips;
    bool inches = true;

    // Writer settings (the dialog's fields).
    double needleDiameter = 0.3;
    double zDispense = 0.21;
    double zTravel = 2.0;
    std::int32_t dotSize = 20;
    std::int32_t dotRetract = 0;
    std::int32_t approach = 100;
    std::int32_t retract = 0;
    double pcbHeight = 1.6;
    std::int32_t dotSpeed = 3000;

    // Joins the draw areas into pads (tolerance 0.01 mm), each with the first aperture of its
    // size within 0.05 mm or a new one numbered from 100 upwards.
    void JoinDrawAreas();

private:
    class Reader;
    void DotPattern(int aperture, std::string& out);
    void SetDirectionOutput(bool state, std::string& out);

    std::string fileName;
    bool loaded = false;
    std::string error_;
    std::int32_t aPosition = 0;
    bool directionOutput = false;
};

// The factory for the chain's Gerber slot, converting without a window.
ImporterFactory GerberImporterFactory();

} // namespace talvex
