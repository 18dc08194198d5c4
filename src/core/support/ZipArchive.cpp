// The support package's archive: a zip file written by the toolkit's zip stream.
#include "core/support/SupportPackage.h"

#include <wx/datetime.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace talvex {

namespace {

class ZipArchive : public PackageArchive {
public:
    explicit ZipArchive(const std::string& path)
        : file_(wxString::FromUTF8(path)), zip_(file_, -1, wxConvUTF8)
    {
    }
    bool IsOk() const { return file_.IsOk(); }

    bool BeginEntry(const std::string& name) override
    {
        wxString entry = wxString::FromUTF8(name);
        // A name that is not UTF-8 (a file name of another code page) keeps its bytes.
        if (entry.empty() && !name.empty())
            entry = wxString(name.c_str(), wxConvISO8859_1);
        return zip_.PutNextEntry(entry, wxDateTime::Now());
    }

    bool Write(const char* data, std::size_t size) override
    {
        zip_.Write(data, size);
        return zip_.IsOk() && zip_.LastWrite() == size;
    }

    bool Finish() override
    {
        const bool zipped = zip_.Close();
        return zipped && file_.Close();
    }

private:
    wxFFileOutputStream file_;
    wxZipOutputStream zip_;
};

} // namespace

std::unique_ptr<PackageArchive> OpenZipArchive(const std::string& path)
{
    auto archive = std::make_unique<ZipArchive>(path);
    if (!archive->IsOk())
        return nullptr;
    return archive;
}

} // namespace talvex
