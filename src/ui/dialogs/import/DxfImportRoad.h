#pragma once
// The DXF member of the drawing import with its dialogs: "DXF-Import Settings" first, then either
// the conversion with the saved settings or, for a user with the right "Setup DXF-Import
// Filter", the DXF import dialog. Cancel or a close box abandons the import without a word.
#include "importers/dxf/DXF_Parser.h"

namespace talvex {

struct DxfMachineLimits;

class DxfDialogParser : public DXF_Parser {
public:
    using DXF_Parser::DXF_Parser;

    bool Convert(wxWindow* parent) override;
};

// The spindle and feed limits of the machine settings.
DxfMachineLimits MachineDxfLimits();

// The factory for the chain's DXF slot.
ImporterFactory DxfDialogImporterFactory();

} // namespace talvex
