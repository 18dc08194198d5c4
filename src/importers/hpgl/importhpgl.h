#pragma once
// The HPGL member of the drawing import: accepts a file by its point density, completes the pen
// records from the HPGL import settings and writes the program to the drawing's name + ".nc".
#include "importers/DrawingImport.h"
#include "importers/hpgl/HPGL_Parser.h"
#include "importers/hpgl/HpglImportConfig.h"

#include <string>

namespace talvex {

class ParaFile;

class importhpgl : public HPGL_Parser, public DrawingImporter {
public:
    explicit importhpgl(std::string fileName);
    ~importhpgl() override;

    // Reads the file: 100 (accepted) with more than two stored items per 100 bytes, else 0.
    int Load() override;
    // Without a window: the saved settings of "GuiSettings.txt" as "Start
    // Conversion" takes them (PrepareSettings, StartConversion, RunConversion).
    bool Convert(wxWindow* parent) override;
    // The drawing's name, or the program's once it was written.
    std::string GetOutputName() override { return fileName_; }
    // Why the conversion failed, for the operator.
    std::string ConversionError() const override { return error_; }
    std::string GetFileName() const { return fileName_; }

    // The settings as the dialog starts with them: the reset values, then the stored keys into
    // `config` and the listed pens.
    void PrepareSettings(ParaFile& guiSettings);
    // "Start Conversion": checks and completes the pens. Returns what the "Import Error" box
    // shows, empty when there is nothing to show (no correction, or only global values in use).
    std::string StartConversion();
    // After the operator confirmed: the writer's options from `config`, the settings saved when
    // asked, the program written. False when not accepted or the write failed (GetError says
    // why); a failed save is reported in GetError but does not stop the conversion.
    bool RunConversion(ParaFile& guiSettings);

    const std::string& GetError() const { return error_; }
    bool IsAccepted() const { return accepted_; }
    void Cancel() { accepted_ = false; }

    HpglImportConfig config;

private:
    std::string fileName_;
    bool accepted_ = false;
    std::string error_;
};

// The factory for the chain's HPGL slot.
ImporterFactory HpglImporterFactory();

} // namespace talvex
