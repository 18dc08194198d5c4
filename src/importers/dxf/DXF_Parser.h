#pragma once
// The DXF member of the drawing import: reads the drawing through dxflib into its post-processor
// and writes the program to the drawing's name + ".nc". Until the import dialogs exist the
// conversion takes the road of "Start conversion": the DXF import settings saved in
// "GuiSettings.txt" (or their defaults) applied as they stand.
#include "importers/DrawingImport.h"
#include "importers/dxf/DxfImportConfig.h"
#include "importers/dxf/DxfReader.h"

#include <string>

class wxWindow;

namespace talvex {

class ParaFile;

class DXF_Parser : public DxfReader, public DrawingImporter {
public:
    explicit DXF_Parser(std::string fileName);

    // 100 when the file was read and yielded a layer, or when it is a DXF drawing that the
    // conversion will refuse (so that the operator learns why); else 0.
    int Load() override;
    // The set-up dialogs are still to come: "Start conversion" with the saved settings.
    bool RunDialog(wxWindow* parent);
    bool Convert(wxWindow* parent) override { return RunDialog(parent); }
    std::string GetOutputName() override { return fileName_; }
    std::string GetFileName() const { return fileName_; }

    // "Start conversion" without a window: the settings record read from the file and applied
    // to the drawing, then the program written. False, with the reason in GetError, when the
    // drawing was not loaded, is faulty or holds nothing to convert, when individual layer data
    // leaves a layer with contours without its row (the layers are named), or when the write
    // failed; nothing is written then.
    bool StartConversation(ParaFile& guiSettings);
    // Its first part, everything but the write: the checks and the settings applied.
    bool PrepareConversion(ParaFile& guiSettings);

    std::string ConversionError() const override { return error_; }
    const std::string& GetError() const { return error_; }

    DxfImportConfig config;

protected:
    // False, with the reason, for a drawing not loaded, faulty or holding nothing to convert.
    bool CheckDrawing();
    // The program from the drawing as the post-processor holds it; false with the reason.
    bool WriteProgram();

    // A layer with "Rohmaterial" after the start of its name switches the tangential knife on.
    void LayerAdded(const std::string& name) override;

private:
    std::string fileName_;
    bool loaded_ = false;
    std::string error_;
};

// The factory for the chain's DXF slot.
ImporterFactory DxfImporterFactory();

} // namespace talvex
