#pragma once
// The drawing import: a drawing file is offered to the importers in a fixed order (bitmap,
// HPGL, SmartWOP, DXF, horseshoe, Gerber); the first that accepts it converts it, after its dialog if it
// has one, into a G-code program for the loader. The window side (file chooser, busy cursor,
// hot-wire dialog, input devices, GUI mode) belongs to the main window.
#include <array>
#include <functional>
#include <memory>
#include <string>

class wxWindow;

namespace talvex {

// The calling convention of the drawing importers, whatever each class names its steps. An
// importer lives for one attempt.
class DrawingImporter {
public:
    virtual ~DrawingImporter() = default;
    // Reads the drawing; the importer accepts it when the result is above 0.
    virtual int Load() = 0;
    // Its dialog (with `parent`) and the conversion; false when cancelled or failed.
    virtual bool Convert(wxWindow* parent) = 0;
    // The written program; valid after Convert returned true.
    virtual std::string GetOutputName() = 0;
    // Why Convert failed; empty when it was cancelled or there is nothing to tell.
    virtual std::string ConversionError() const { return {}; }
};

// The places of the importers, in the order they are tried. The Gerber reader comes last, so
// that it only sees files no other importer takes.
enum class ImporterSlot { kBitmap, kHpgl, kSmartWop, kDxf, kHorseshoe, kGerber };
inline constexpr int kImporterSlotCount = 6;

// Constructs an importer for the file.
using ImporterFactory = std::function<std::unique_ptr<DrawingImporter>(const std::string& fileName)>;

struct DrawingImportResult {
    enum class Outcome {
        kConverted, // load `program` with the drawing as its source
        kCancelled, // the accepting importer's dialog or conversion ended it: nothing to say
        kNoFilter,  // no importer accepted the file; the operator has been told
    };
    Outcome outcome = Outcome::kNoFilter;
    ImporterSlot importer = ImporterSlot::kBitmap; // the one that accepted the file
    std::string program;
};

class DrawingImportChain {
public:
    // Puts an importer into its slot; an empty factory leaves the slot empty (skipped).
    void Set(ImporterSlot slot, ImporterFactory factory);

    // Refuses a file that is there but no regular file (a FIFO, a device, a folder), naming it,
    // before any importer sees it. Then tries the importers in slot order. The first that accepts the file converts it; its
    // result ends the import either way, except that a horseshoe list whose program cannot be
    // generated, without a reason told, counts as not accepted; a failed conversion's error is
    // shown. When none accepts, "No matching import filter found." is shown. Every importer is
    // destroyed before this returns.
    DrawingImportResult Import(const std::string& fileName, wxWindow* parent) const;

private:
    std::array<ImporterFactory, kImporterSlotCount> factories_;
};

} // namespace talvex
