/*
 * Writes a complete STL file in the constructor and deletes it in the destructor, so the object
 * must outlive every read through its path. Both formats come from the same loop and the same
 * twelve floats per triangle, which keeps the geometry equal between them. The contents depend on
 * the triangle count and format alone, so runs are comparable.
 */
#pragma once
// STL files of a given size for the benchmarks, written at run time into the temp folder and
// removed with the object: a grid of small triangles, binary or text in the fixed layout.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace talvex::bench {

class StlFile {
public:
    StlFile(std::uint32_t triangles, bool text)
        : path_(std::filesystem::temp_directory_path() /
                ("talvex-bench-" + std::to_string(getpid()) + (text ? "-t" : "-b") + std::to_string(triangles) + ".stl"))
    {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            return;
        if (!text) {
            char header[84] = {};
            // The triangle count follows the 80 header bytes, lowest byte first: 1000000 is
            // 0x0F4240 and is stored as 40 42 0F 00.
            for (int i = 0; i < 4; ++i)
                header[80 + i] = static_cast<char>((triangles >> (8 * i)) & 0xFF);
            std::fwrite(header, 1, sizeof header, f);
        } else {
            std::fputs("solid bench\n", f);
        }
        for (std::uint32_t i = 0; i < triangles; ++i) {
            // Rows of 1000 triangles: i = 2500 gives x = 500, y = 2 and z = (17500 % 13) * 0.1 =
            // 0.2.
            const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
            const float z = static_cast<float>((i * 7) % 13) * 0.1f;
            const float v[12] = {0, 0, 1, x, y, z, x + 1, y, z, x, y + 1, z + 0.05f};
            if (!text) {
                // Twelve floats fill 48 bytes; the last two, the attribute field, stay zero.
                char record[50] = {};
                std::memcpy(record, v, sizeof v);
                std::fwrite(record, 1, sizeof record, f);
                continue;
            }
            std::fprintf(f, "  facet normal %s %s %s\n    outer loop\n", Fixed(v[0]).c_str(), Fixed(v[1]).c_str(),
                         Fixed(v[2]).c_str());
            for (int k = 0; k < 3; ++k)
                std::fprintf(f, "      vertex %s %s %s\n", Fixed(v[3 + 3 * k]).c_str(), Fixed(v[4 + 3 * k]).c_str(),
                             Fixed(v[5 + 3 * k]).c_str());
            std::fputs("    endloop\n  endfacet\n", f);
        }
        if (text)
            std::fputs("endsolid bench\n", f);
        std::fclose(f);
    }
    ~StlFile() { std::filesystem::remove(path_); }
    StlFile(const StlFile&) = delete;
    StlFile& operator=(const StlFile&) = delete;

    std::string Path() const { return path_.string(); }

private:
    // Exponent form of 13 characters: six decimals and a three-digit exponent.
    static std::string Fixed(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.6e", static_cast<double>(value));
        std::string s = text;
        const std::size_t e = s.find('e');
        // Pads the exponent to three digits: "1.500000e+00" splits after the sign, one zero goes
        // in, and "1.500000e+000" results.
        return s.substr(0, e + 2) + std::string(5 - (s.size() - e), '0') + s.substr(e + 2);
    }

    std::filesystem::path path_;
};

} // namespace talvex::bench
