#include "importers/DrawingImport.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"

namespace talvex {

void DrawingImportChain::Set(ImporterSlot slot, ImporterFactory factory)
{
    factories_[static_cast<std::size_t>(slot)] = std::move(factory);
}

DrawingImportResult DrawingImportChain::Import(const std::string& fileName, wxWindow* parent) const
{
    DrawingImportResult result;
    for (int i = 0; i < kImporterSlotCount; ++i) {
        const ImporterFactory& factory = factories_[static_cast<std::size_t>(i)];
        if (!factory)
            continue;
        const auto slot = static_cast<ImporterSlot>(i);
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
