#pragma once
// The HPGL member of the drawing import with its dialog: "Start Conversion" writes the program
// with the settings the operator confirmed and stores them when asked; Cancel or the close box
// abandons the import without a word and stores nothing.
#include "importers/hpgl/importhpgl.h"

namespace talvex {

class HpglDialogImport : public importhpgl {
public:
    using importhpgl::importhpgl;

    bool Convert(wxWindow* parent) override;
};

// The factory for the chain's HPGL slot.
ImporterFactory HpglDialogImporterFactory();

} // namespace talvex
