/*
 * Recognises a SmartWOP drawing by its marker and turns it into a G-code program in one go. Detect
 * records which marker form was found, and Import refuses to run without that flag, so Detect has
 * to come first. While the drawing is read, texts and sequence ends go to the post-processor pp,
 * which then completes the layers and writes the program. On success fileName_ changes from the
 * drawing's name to the program's.
 */
#include "importers/dxf/SmartWOP_Parser.h"

#include "core/Logging.h"
#include "core/TextDecoding.h"
#include "core/Translate.h"
#include "importers/ImportFile.h"

namespace talvex {

SmartWOP_Parser::SmartWOP_Parser(std::string fileName) : fileName_(std::move(fileName)) {}

bool SmartWOP_Parser::FileContains(const std::string& fileName, const std::string& marker)
{
    // Each search clears both flags, so Detect may set one only after its last search. A search
    // without a result counts as not found.
    plainMarker_ = false;
    prefixedMarker_ = false;
    return talvex::FileContains(fileName, marker).value_or(false);
}

bool SmartWOP_Parser::Detect()
{
    if (!FileContains(fileName_, "SMARTWOP"))
        return false;
    // The longer marker contains the shorter one, so both forms pass the first test and this one
    // tells them apart.
    if (FileContains(fileName_, "TALVEX-SMARTWOP"))
        prefixedMarker_ = true;
    else
        plainMarker_ = true;
    return true;
}

bool SmartWOP_Parser::Converts(std::string_view kind) const
{
    return kind == "TEXT" || DxfReader::Converts(kind);
}

void SmartWOP_Parser::addText(const DL_TextData& data)
{
    if (Forwarded())
        pp.ParseLayerText({DecodeText(data.text).text}, Layer());
}

void SmartWOP_Parser::endSequence()
{
    pp.GCendSequence();
}

bool SmartWOP_Parser::Import(wxWindow* /*parent*/)
{
    error_.clear();
    if (!plainMarker_ && !prefixedMarker_)
        return false;
    if (plainMarker_)
        pp.SetSmartWOPMode(true);
    else
        pp.SetSmartWOPMultiTool(true);
    ReadFile(fileName_);
    // The first fault ends the chain: nothing is written unless all three checks pass.
    if (std::string fault = ReadFault(); !fault.empty()) {
        error_ = "SmartWOP: " + fault;
    } else if (std::string failure; !pp.ApplySmartWopTools(&failure)) {
        error_ = failure;
    } else if (std::string tooLarge = PlacedProgramFault(); !tooLarge.empty()) {
        error_ = "SmartWOP: " + tooLarge;
    } else {
        pp.zeroOffsetMode = 0;
        pp.lineNumbers = true;
        pp.constantVelocity = true;
        pp.laserMode = false;
        if (pp.WriteGCode(fileName_, false, 0)) {
            fileName_ += ".nc";
            if (const std::string notes = Report().Notes(); !notes.empty())
                LogMessage(kLogAlways | 3, "SmartWOP import: %s", notes.c_str());
            return true;
        }
        error_ = pp.GetWriteError();
    }
    LogMessage(kLogAlways | 3, "SmartWOP import: %s", error_.c_str());
    return false;
}

ImporterFactory SmartWopImporterFactory()
{
    return [](const std::string& fileName) { return std::make_unique<SmartWOP_Parser>(fileName); };
}

} // namespace talvex
