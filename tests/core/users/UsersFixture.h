#pragma once
// A "Users.txt" in a private folder, written from plain records, and a UserManagement over it
// with fast password hashes; message boxes and log lines are caught.
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/users/UserManagement.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test {

// A login dialog that answers the user at `position` with an empty password.
struct LoginAs : LoginPort {
    int position = -1;
    std::optional<LoginAnswer> AskLogin(const std::vector<LoginOffer>&, int) override
    {
        return LoginAnswer{position, ""};
    }
};

class UsersFixture : public ::testing::Test {
protected:
    UsersFixture()
    {
        SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
            boxes_.push_back(std::string(caption) + " | " + std::string(text));
        });
    }
    ~UsersFixture() override { SetMessageBoxHandler({}); }

    // "User_07=<scrambled record>" and the like.
    static std::string Entry(const char* base, int index, const std::string& record)
    {
        return ParaFile::IndexedKey(base, index) + "=" + encryptions::Encode(record) + "\r\n";
    }
    static std::string Users(const std::vector<std::string>& records)
    {
        std::string text;
        for (std::size_t i = 0; i < records.size(); ++i)
            text += Entry("User", static_cast<int>(i), records[i]);
        return text;
    }

    // Writes the file and builds the object over it.
    UserManagement& Load(const std::string& contents = "")
    {
        path_ = dir_.Write("config/Users.txt", contents);
        file_ = std::make_unique<ParaFile>(ParaFile::kUpdate);
        file_->SetFileMode(0600);
        EXPECT_TRUE(file_->Open(path_));
        users_ = std::make_unique<UserManagement>(*file_);
        users_->SetHashCost(1);
        return *users_;
    }

    // The entries on disk, values of user and grant entries unscrambled.
    std::map<std::string, std::string> OnDisk() const
    {
        ParaFile f(ParaFile::kUpdate);
        EXPECT_TRUE(f.Open(path_));
        std::map<std::string, std::string> entries;
        for (std::size_t i = 0; i < f.GetLineCount(); ++i) {
            const std::string& line = f.GetLine(i);
            const std::size_t eq = line.find('=');
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            const bool scrambled = key.starts_with("User_") || key.starts_with("Secure_");
            entries[key] = scrambled ? encryptions::Decode(value) : value;
        }
        return entries;
    }
    std::vector<std::string> Keys() const
    {
        std::vector<std::string> keys;
        for (const auto& [k, v] : OnDisk())
            keys.push_back(k);
        return keys;
    }
    int CountLog(std::string_view part) const
    {
        int n = 0;
        for (const std::string& line : log_)
            n += line.find(part) != std::string::npos;
        return n;
    }

    TempConfigDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<ParaFile> file_;
    std::unique_ptr<UserManagement> users_;
    std::vector<std::string> boxes_;
    std::vector<std::string> log_;
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

} // namespace talvex::test
