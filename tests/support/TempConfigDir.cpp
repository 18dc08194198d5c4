/*
 * Creates a uniquely named folder, points environment variables at paths below it, and on
 * destruction restores the old values before deleting the folder. The environment belongs to the
 * whole process, so fixtures that overlap must end in reverse order of creation: one that outlives
 * an earlier fixture would put back that one's deleted paths.
 */
#include "support/TempConfigDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace talvex::test {

namespace fs = std::filesystem;

TempConfigDir::TempConfigDir()
{
    // mkdtemp replaces the X's in place, so the string itself becomes the folder's path.
    std::string pattern = (fs::temp_directory_path() / "talvex-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    root_ = pattern;
    const std::pair<const char*, fs::path> vars[] = {
        {kConfigEnv, Config()}, {kDataEnv, Data()}, {kResourcesEnv, Resources()}, {kRegistryEnv, Registry()}};
    for (const auto& [name, dir] : vars) {
        if (std::string_view(name) != kRegistryEnv)
            fs::create_directories(dir);
        // The old value is copied before setenv, which may invalidate the pointer.
        const char* old = std::getenv(name);
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(name, dir.c_str(), 1);
    }
}

TempConfigDir::~TempConfigDir()
{
    for (const auto& [name, old] : saved_) {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

fs::path TempConfigDir::Write(const fs::path& relative, const std::string& bytes) const
{
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

std::optional<std::string> TempConfigDir::Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace talvex::test
