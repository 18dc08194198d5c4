#pragma once
// The Gerber member of the drawing import with its dialog: the dispenser settings start from
// their defaults at every import; OK writes the program with the settings confirmed, Cancel
// ends the import without a word and writes nothing.
#include "importers/gerber/Gerber_RS274X.h"

namespace talvex {

class GerberDialogImport : public Gerber_RS274X {
public:
    using Gerber_RS274X::Gerber_RS274X;

    bool Convert(wxWindow* parent) override;
};

// The factory for the chain's Gerber slot.
ImporterFactory GerberDialogImporterFactory();

} // namespace talvex
