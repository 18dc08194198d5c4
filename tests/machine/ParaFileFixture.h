#pragma once
// A private configuration folder with parameter files written from text, and the log and
// operator messages collected, for the machine model's load and save tests.
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test {

class ParaFileFixture : public ::testing::Test {
protected:
    // A parameter file in update mode holding `text`, opened from the private folder.
    std::unique_ptr<ParaFile> FileWith(const std::string& text, const std::string& name = "ParameterTable.txt")
    {
        auto file = std::make_unique<ParaFile>(ParaFile::kUpdate);
        const auto path = dir_.Write(std::filesystem::path("config") / name, text);
        EXPECT_TRUE(file->Open(path)) << file->LastError();
        return file;
    }
    std::string OnDisk(const std::string& name = "ParameterTable.txt") const
    {
        return TempConfigDir::Read(dir_.Config() / name).value_or("");
    }
    // The lines of the file in memory, joined with "\n".
    static std::string Lines(const ParaFile& file)
    {
        std::string all;
        for (std::size_t i = 0; i < file.GetLineCount(); ++i)
            all += file.GetLine(i) + "\n";
        return all;
    }
    bool LogHas(const std::string& part) const
    {
        for (const auto& line : log_)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    TempConfigDir dir_;
    std::vector<std::string> log_;
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

} // namespace talvex::test
