/*
 * Offers a drawing file to the importers held in an array indexed by ImporterSlot, so the enum's
 * order is the order of trial. Set fills the array; Import walks it on each call and builds a
 * fresh importer per attempt. An importer must first accept the file in Load; its Convert then
 * settles the outcome, with one case in which the horseshoe slot passes the file on.
 */
#include "importers/DrawingImport.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"

#include <filesystem>

namespace talvex {

void DrawingImportChain::Set(ImporterSlot slot, ImporterFactory factory)
{
    factories_[static_cast<std::size_t>(slot)] = std::move(factory);
}

DrawingImportResult DrawingImportChain::Import(const std::string& fileName, wxWindow* parent) const
{
    DrawingImportResult result;
    // A FIFO or a device would keep the first reader waiting for good, on the window's thread.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(fileName, error).type();
    // A missing file or a failed status query goes on to the importers; when none accepts it, the
    // import ends as kNoFilter.
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found &&
        type != std::filesystem::file_type::none) {
        LogMessage(kLogImportFilter | 3, "Import of %s refused: no regular file", fileName.c_str());
        ShowMessageBox(Translate("Import file"),
                       FormatTranslated("%s is not a regular file: it cannot be imported.", fileName.c_str()));
        // The outcome is still the default kNoFilter, which tells the caller that the operator has
        // already seen a message.
        return result;
    }
    for (int i = 0; i < kImporterSlotCount; ++i) {
        const ImporterFactory& factory = factories_[static_cast<std::size_t>(i)];
        if (!factory)
            continue;
        const auto slot = static_cast<ImporterSlot>(i);
        // Lives for this pass of the loop only, so a rejected importer is gone before the next
        // factory runs.
        std::unique_ptr<DrawingImporter> importer = factory(fileName);
        if (!importer || importer->Load() <= 0)
            continue;
        const bool converted = importer->Convert(parent);
        // A horseshoe list without a program and without a reason is no drawing of its own.
        if (!converted && slot == ImporterSlot::kHorseshoe && importer->ConversionError().empty())
            continue;
        result.importer = slot;
        if (converted) {
            result.outcome = DrawingImportResult::Outcome::kConverted;
            result.program = importer->GetOutputName();
        } else {
            result.outcome = DrawingImportResult::Outcome::kCancelled;
            if (const std::string error = importer->ConversionError(); !error.empty())
                ShowMessageBox(Translate("Import file"), error);
        }
        return result;
    }
    LogMessage(kLogImportFilter | 3, "No matching import filter for %s", fileName.c_str());
    ShowMessageBox(Translate("Import file"), Translate("No matching import filter found."));
    result.outcome = DrawingImportResult::Outcome::kNoFilter;
    return result;
}

} // namespace talvex
