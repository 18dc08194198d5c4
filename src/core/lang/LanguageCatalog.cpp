#include "core/lang/LanguageCatalog.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/Translate.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <wx/arrstr.h>
#include <wx/translation.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDomain = "talvex";

std::atomic<bool> g_searchPathAdded{false};
std::mutex g_activeMutex;
std::string g_active;

wxString ToWx(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

// Finds the catalog of a language as "<language folder>/<language>.mo", the language being the
// catalog's own name, so no system locale of that language is needed.
class LanguageFolderLoader : public wxTranslationsLoader {
public:
    explicit LanguageFolderLoader(std::string folder) : folder_(std::move(folder)) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        const fs::path file = fs::path(folder_) / (lang.utf8_string() + ".mo");
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            return nullptr;
        return wxMsgCatalog::CreateFromFile(ToWx(file.string()), domain);
    }

    wxArrayString GetAvailableTranslations(const wxString&) const override
    {
        std::vector<std::string> names;
        LanguageScanCatalogs(names);
        wxArrayString list;
        for (const std::string& n : names)
            list.push_back(ToWx(n));
        return list;
    }

private:
    std::string folder_;
};

std::unique_ptr<wxTranslations> MakeTranslations(const std::string& name)
{
    auto t = std::make_unique<wxTranslations>();
    t->SetLoader(new LanguageFolderLoader(GetLanguageDir()));
    t->SetLanguage(ToWx(name));
    return t;
}

} // namespace

void LanguageScanCatalogs(std::vector<std::string>& list)
{
    list.clear();
    AddCatalogSearchPath();
    std::error_code ec;
    for (fs::directory_iterator it(GetLanguageDir(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!it->is_regular_file(ec) || p.extension() != ".mo")
            continue;
        const std::string file = p.filename().string();
        LogMessage(0x13, "language found: %s", file.c_str());
        list.push_back(file.substr(0, file.rfind('.')));
    }
}

void AddCatalogSearchPath()
{
    if (g_searchPathAdded.exchange(true))
        return;
    // The folder itself is handed to each catalog object's loader when it is created.
    LogMessage(0x13, "locale catalog search path: %s", GetLanguageDir().c_str());
}

bool LoadLanguageCatalog(const std::string& name)
{
    // Drop the previous catalog first: the program's texts and the toolkit's fall back to English.
    SetTranslator({});
    wxTranslations::Set(nullptr);
    {
        std::lock_guard lock(g_activeMutex);
        g_active.clear();
    }
    if (name.empty())
        return true;

    // Two catalog objects of the same file: one is the toolkit's, the other serves the program's
    // lookups and is kept alive by every caller still using it, so that a later change of
    // language never pulls it away from another thread.
    std::unique_ptr<wxTranslations> forToolkit = MakeTranslations(name);
    AddCatalogSearchPath();
    if (!forToolkit->AddCatalog(kDomain, wxLANGUAGE_ENGLISH_US))
        return false;
    std::unique_ptr<wxTranslations> program = MakeTranslations(name);
    if (!program->AddCatalog(kDomain, wxLANGUAGE_ENGLISH_US))
        return false;
    std::shared_ptr<const wxTranslations> forProgram = std::move(program);
    wxTranslations::Set(forToolkit.release());
    SetTranslator([forProgram](const char* english) {
        const wxString* t = forProgram->GetTranslatedString(wxString::FromUTF8(english), kDomain);
        return t && !t->empty() ? t->utf8_string() : std::string(english);
    });
    {
        std::lock_guard lock(g_activeMutex);
        g_active = name;
    }
    LogMessage(0x13, "language catalog loaded: %s.mo", name.c_str());
    return true;
}

std::string ActiveLanguageCatalog()
{
    std::lock_guard lock(g_activeMutex);
    return g_active;
}

} // namespace talvex
