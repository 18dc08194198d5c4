#pragma once
// Support requests: "supportfile.zip" in a folder the operator chooses, holding the request
// text, the exported settings, the log and, when the operator agrees, the loaded program, for
// the operator to send to the support address. Nothing is sent from here.
//
// The request and the settings are written into a private temporary folder, never into the
// chosen one, and the package is put in place only when complete. GUI thread only.
#include "core/Encryptions.h"
#include "core/support/OperatorDialogs.h"
#include "core/support/SupportPackage.h"

#include <functional>
#include <string>

namespace talvex {

class ParaFile;

// What a settings export answered.
enum class SettingsExport { Written, Failed, NotAvailable };
using SettingsExporter = std::function<SettingsExport(const std::string& path, int groupMask)>;

class Support : public encryptions {
public:
    // The group mask of a whole-configuration export: every group of a settings file.
    static constexpr int kAllGroups = 0x7eff;
    // Files longer than this are packed with their first this many bytes.
    static constexpr std::size_t kMaxEntryBytes = 1000000;

    // Takes the support address from the key "Support_mail" of "dealer.txt" (the default when
    // the key is missing, an empty text when its value is empty).
    Support();
    explicit Support(ParaFile& dealer);
    ~Support() override;

    // The path of the last loaded program; kept after the program is closed.
    void SetNcFile(const std::string& path) { ncFile = path; }
    const std::string& NcFile() const { return ncFile; }

    // Writes config.ini. Without one the package holds no settings and says so.
    void SetSettingsExporter(SettingsExporter exporter) { exporter_ = std::move(exporter); }
    void SetArchiveFactory(PackageArchiveFactory factory) { archives_ = std::move(factory); }

    // The dialogue with the operator and the packing; does nothing without a parent.
    void CreateSupportFile(const std::string& request, SupportDialogs* parent);
    // One entry named by the file's base name: the file whole, or its first kMaxEntryBytes; a
    // file that cannot be read gives an empty entry (logged). False when the archive failed.
    static bool AddFileToZip(PackageArchive& zip, const std::string& path);
    // The request text of the operator's description.
    static std::string RequestText(const std::string& description);

private:
    // Writes the package into the folder; an empty text on success, else what went wrong.
    std::string WritePackage(const std::string& folder, const std::string& request, bool withProgram,
                             bool& settingsMissing);

    std::string ncFile;
    SettingsExporter exporter_;
    PackageArchiveFactory archives_;
};

// The address that support packages are sent to; empty until a Support object is made.
const std::string& SupportAddress();
void SetSupportAddress(const std::string& address);

// The main window's support object; null before it exists and after it is gone.
Support* SupportObject();
void SetSupportObject(Support* support);

} // namespace talvex
