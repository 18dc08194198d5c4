#pragma once
// A test of the main window: private folders with a copy of the program's pictures, a test driver
// as the process's, the frame built while its log is captured, shown on demand and destroyed at
// the end.
#include "ui/main/frame/Talvex2Frame.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "support/GuiTest.h"
#include "support/TempConfigDir.h"
#include "support/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace talvex::test {

class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"images", "images_tw"})
            std::filesystem::copy(std::filesystem::path(TALVEX_SOURCE_RESOURCES) / folder,
                                  dirs_.Resources() / folder, std::filesystem::copy_options::recursive);
        activeState_ = &ActiveState();
        realModalBits_ = RealState().GetModalBits();
        simModalBits_ = SimState().GetModalBits();
    }
    void TearDown() override
    {
        if (frame_)
            frame_->Destroy();
        PumpEvents(10);
        // The next case of a shared run starts from a fresh process's settings.
        GetAxisParameters() = AxisParameters{};
        GetMachineSettings() = MachineSettings{};
        // The machine's modal state too: a spindle or coolant left on lights the next frame's lamps.
        RealState().SetModalBits(realModalBits_);
        SimState().SetModalBits(simModalBits_);
        SetActiveState(*activeState_);
    }

    Talvex2Frame& Build()
    {
        const ScopedLogSink sink = CaptureLog();
        frame_ = new Talvex2Frame(nullptr);
        return *frame_;
    }
    Talvex2Frame& Show()
    {
        frame_->Show();
        // Clicks and pixels need the window the X server shows, laid out and drawn.
        EXPECT_TRUE(WaitUntilDrawn(*frame_))
            << "the window was never shown";
        return *frame_;
    }
    void DestroyFrame()
    {
        frame_->Destroy();
        frame_ = nullptr;
        PumpEvents(10);
    }

    ScopedLogSink CaptureLog()
    {
        return ScopedLogSink([this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        });
    }
    std::vector<std::string> LinesWith(const std::string& text)
    {
        std::lock_guard lock(logMutex_);
        std::vector<std::string> lines;
        std::copy_if(log_.begin(), log_.end(), std::back_inserter(lines),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
        return lines;
    }
    int LogLines(const std::string& text) { return static_cast<int>(LinesWith(text).size()); }
    // Lines logged while body runs that contain text.
    int LinesWhile(const std::string& text, const std::function<void()>& body)
    {
        const ScopedLogSink sink = CaptureLog();
        const int before = LogLines(text);
        body();
        return LogLines(text) - before;
    }
    void ClearLog()
    {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }

    TempConfigDir dirs_;
    // The window's hardware selection and module search scan there, never on the host's adapters.
    TestDriver driver_;
    Talvex2Frame* frame_ = nullptr;
    MachineState* activeState_ = nullptr;
    std::int32_t realModalBits_ = 0;
    std::int32_t simModalBits_ = 0;

private:
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// A main window test with the parameter files open in the private folder.
class FrameFilesFixture : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        OpenParameterFiles();
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        GetGuiParameters() = GuiParameters{};
        CloseParameterFiles(false);
    }
};

} // namespace talvex::test
