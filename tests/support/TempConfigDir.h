#pragma once
// A private configuration, data, resources and machine-value folder for one test. The folders are
// announced to the program through its environment overrides and removed afterwards.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace talvex::test {

class TempConfigDir {
public:
    TempConfigDir();
    ~TempConfigDir();
    TempConfigDir(const TempConfigDir&) = delete;
    TempConfigDir& operator=(const TempConfigDir&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Config() const { return root_ / "config"; }
    std::filesystem::path Data() const { return root_ / "data"; }
    std::filesystem::path Resources() const { return root_ / "resources"; }
    std::filesystem::path Registry() const { return root_ / "registry"; }

    // Writes a file below Root() (folders created as needed) and returns its path.
    std::filesystem::path Write(const std::filesystem::path& relative, const std::string& bytes) const;
    // Whole contents of a file, or nullopt when it cannot be read.
    static std::optional<std::string> Read(const std::filesystem::path& file);

    // Environment variables through which the program finds its folders.
    static constexpr const char* kConfigEnv = "TALVEX_CONFIG_DIR";
    static constexpr const char* kDataEnv = "TALVEX_DATA_DIR";
    static constexpr const char* kResourcesEnv = "TALVEX_RESOURCES_DIR";
    // The machine-wide value store (not created: a missing store is a case of its own).
    static constexpr const char* kRegistryEnv = "TALVEX_REGISTRY_DIR";

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace talvex::test
