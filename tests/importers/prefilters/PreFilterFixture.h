/*
 * Redirects the process-wide hooks and settings that the pre-filters use into members of the
 * fixture, and puts the former ones back when the test ends. A test writes its program with Write,
 * sets answer_ if the options prompt will be asked, runs the filter and then looks at asked_,
 * boxes_, log_ and the files. The hooks hold a pointer to the fixture, so they must not outlive
 * it.
 */
#pragma once
// A folder for the program files of one pre-filter test, with its own temporary folder, the
// ConstruCAM answer the test chooses, the message boxes and log lines the code raised, and the
// machine's default feed and speed put back afterwards.
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "importers/prefilters/ImportDinIso.h"
#include "machine/MachineSettings.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvex::test {

// A ConstruCAM program: both marks, then the body lines.
inline std::string ConstruCamProgram(const std::vector<std::string>& body, const char* lineEnd = "\n")
{
    std::string text = std::string("(ConstruCAM-3D V2.1)") + lineEnd + "(Datum)" + lineEnd +
                       "(Export \"ZozOZ-ED / PC-NC\")" + lineEnd;
    for (const std::string& line : body)
        text += line + lineEnd;
    return text;
}

class PreFilterTest : public ::testing::Test {
protected:
    PreFilterTest()
    {
        // The folder has to exist before TMPDIR names it, as a lookup of the temporary folder may
        // insist on a directory.
        std::filesystem::create_directories(Temp());
        const char* old = std::getenv("TMPDIR");
        // The text is copied because the setenv below may invalidate the pointer from getenv.
        savedTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", Temp().c_str(), 1);
        // The answer is read when the prompt is called, so a test can set answer_ at any time
        // before it runs the filter.
        savedPrompt_ = SetConstruCamPrompt([this](wxWindow*, const ConstruCamOptions& initial) {
            asked_.push_back(initial);
            return answer_;
        });
        savedBox_ = SetMessageBoxHandler(
            [this](std::string_view, std::string_view text) { boxes_.emplace_back(text); });
        savedSink_ = SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
    }

    ~PreFilterTest() override
    {
        // The destructor's body runs while the members still exist, so no hook can reach a
        // destroyed log_ or boxes_.
        SetLogSink(savedSink_);
        SetMessageBoxHandler(savedBox_);
        SetConstruCamPrompt(savedPrompt_);
        if (savedTmp_)
            setenv("TMPDIR", savedTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        GetMachineSettings().DefaultFeed = savedFeed_;
        GetMachineSettings().DefaultRPM = savedRpm_;
    }

    // Lies beside "cnc" and not in it, so a test can tell an output next to its input from one in
    // the temporary folder.
    std::filesystem::path Temp() const { return dir_.Root() / "tmp"; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return dir_.Write("cnc/" + name, bytes).string();
    }
    static std::optional<std::string> Read(const std::filesystem::path& file)
    {
        return TempConfigDir::Read(file);
    }
    // An empty name gives the program folder itself.
    std::string Path(const std::string& name) const { return (dir_.Root() / "cnc" / name).string(); }

    static ConstruCamOptions Options(ConstruCamOptions::Feed feed, double feedValue = 0,
                                     bool constantSpeed = false, double speedValue = 0)
    {
        ConstruCamOptions options;
        options.feed = feed;
        options.feedValue = feedValue;
        options.constantSpeed = constantSpeed;
        options.speedValue = speedValue;
        return options;
    }

    bool Logged(std::string_view part) const
    {
        for (const std::string& line : log_)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    TempConfigDir dir_;
    std::optional<ConstruCamOptions> answer_; // nullopt: the operator cancels
    std::vector<ConstruCamOptions> asked_;
    std::vector<std::string> boxes_;
    std::vector<std::string> log_;

private:
    // Empty when TMPDIR was not set; it is then unset again instead of being left as an empty
    // string.
    std::optional<std::string> savedTmp_;
    ConstruCamPrompt savedPrompt_;
    MessageBoxHandler savedBox_;
    LogSink savedSink_;
    // Both defaults are read during member initialisation, before the constructor's body and the
    // test can change them.
    double savedFeed_ = GetMachineSettings().DefaultFeed;
    double savedRpm_ = GetMachineSettings().DefaultRPM;
};

} // namespace talvex::test
