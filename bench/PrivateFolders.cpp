#include "PrivateFolders.h"

#include "PrivateFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace talvex::bench {
namespace {

// Made before main, so that the folders are in place before anything asks for them.
std::unique_ptr<PrivateFolder> MakeFolders()
{
    try {
        auto folder = std::make_unique<PrivateFolder>("talvex-bench");
        for (const char* name : {"config", "data"})
            std::filesystem::create_directories(folder->Path() / name);
        setenv("TALVEX_CONFIG_DIR", (folder->Path() / "config").c_str(), 1);
        setenv("TALVEX_DATA_DIR", (folder->Path() / "data").c_str(), 1);
        // Not created: a machine without a value store.
        setenv("TALVEX_REGISTRY_DIR", (folder->Path() / "registry").c_str(), 1);
        return folder;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark: no private folder: %s\n", e.what());
        std::abort();
    }
}

std::unique_ptr<PrivateFolder> folders = MakeFolders();

} // namespace

void RemovePrivateFolders()
{
    folders.reset();
}

} // namespace talvex::bench
