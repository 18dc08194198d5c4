/*
 * Gives the pre-filters their shared part: choosing an output name beside the input or in the
 * temporary folder, spotting a pre-filter's own output, and writing the result. WriteOutput
 * reports its failures through Fail, so a filter can return its result straight from Convert.
 */
#include "importers/prefilters/ImportFilter.h"

#include "core/Directories.h"
#include "core/Translate.h"
#include "platform/AtomicFile.h"

#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace talvex {

namespace fs = std::filesystem;

ImportFilter::ImportFilter(std::string fileName) : fileName_(std::move(fileName)) {}

ImportFilter::~ImportFilter() = default;

std::string ImportFilter::GetOutputName() const
{
    return fileName_;
}

std::string ImportFilter::MakeOutputName(const std::string& input)
{
    const fs::path path(input);
    const fs::path folder = path.parent_path();
    // A bare name such as part.ncp has an empty parent, so the current folder is tested instead;
    // when that is writable the result is part.converted.
    const bool writable = ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
    const fs::path base = writable ? folder : fs::path(GetTempDir());
    return (base / path.stem()).string() + ".converted";
}

bool ImportFilter::IsConvertedName(const std::string& name)
{
    const std::string extension = fs::path(name).extension().string();
    return ::strcasecmp(extension.c_str(), ".converted") == 0;
}

bool ImportFilter::Fail(std::string reason)
{
    error_ = std::move(reason);
    return false;
}

bool ImportFilter::WriteOutput(const std::string& output, std::string_view bytes)
{
    std::error_code ec;
    // With ec, an output that does not exist yet compares as different instead of throwing.
    if (output == fileName_ || fs::equivalent(output, fileName_, ec))
        return Fail(Translate("The converted file would replace the program file."));
    if (!WriteFileAtomically(output, bytes))
        return Fail(FormatTranslated("Cannot write the converted file %s.", output.c_str()));
    return true;
}

} // namespace talvex
