#pragma once
// The SmartWOP member of the drawing import: a DXF drawing whose layer names and texts carry the
// machining data, recognised by the marker "SMARTWOP" anywhere in the file ("TALVEX-SMARTWOP"
// for the multi-tool form). It is read like a DXF drawing, without the raw-material test, with
// its texts, and converted at once: no dialog, no saved DXF import settings.
#include "importers/DrawingImport.h"
#include "importers/dxf/DxfReader.h"

#include <string>

class wxWindow;

namespace talvex {

class SmartWOP_Parser : public DxfReader, public DrawingImporter {
public:
    explicit SmartWOP_Parser(std::string fileName);

    // Clears both marker flags; whether the file holds the marker (byte for byte, case counts).
    bool FileContains(const std::string& fileName, const std::string& marker);
    // Sets exactly one marker flag for a SmartWOP drawing, none for another file.
    bool Detect();
    // Reads the drawing in the mode of its marker, completes the layers from the SmartWOP data
    // and writes the program with line numbers, G64 and the file's zero. False, with the reason
    // in GetError, when no marker was found, the drawing is faulty or empty, a definition is
    // missing or the write failed.
    bool Import(wxWindow* parent);
    std::string GetOutputName() override { return fileName_; }

    int Load() override { return Detect() ? 100 : 0; }
    // The main window detects a second time before the import.
    bool Convert(wxWindow* parent) override
    {
        Detect();
        return Import(parent);
    }
    std::string ConversionError() const override { return error_; }
    const std::string& GetError() const { return error_; }

    bool PlainMarker() const { return plainMarker_; }
    bool PrefixedMarker() const { return prefixedMarker_; }

    void addText(const DL_TextData& data) override;
    void endSequence() override;

protected:
    bool Converts(std::string_view kind) const override;

private:
    std::string fileName_;
    bool plainMarker_ = false;
    bool prefixedMarker_ = false;
    std::string error_;
};

// The factory for the chain's SmartWOP slot.
ImporterFactory SmartWopImporterFactory();

} // namespace talvex
