#pragma once
// A USB driver over the scripted HID library, started and with its receiver enabled; the reader
// runs without a thread and plays each report as it is sent. The machine has X, Y and Z, a fake
// back end and the active machine-state view.
#include "HidFixture.h"
#include "core/AxisVector.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvex::test {

using Lines = std::vector<std::string>;

template <class Driver> class DriverRig {
public:
    static constexpr const char* kPath = "/dev/hidraw0";
    // The second interface of a two-interface device.
    static constexpr const char* kSecondPath = "/dev/hidraw1";

    explicit DriverRig(ChannelLetters letters = {1, 2, 3})
    {
        AxisParameters& axes = GetAxisParameters();
        axes.Axes[0].MaxVelocity = 100;
        axes.Axes[1].MaxVelocity = 50;
        axes.Axes[2].MaxVelocity = 20;
        axes.PathFeedMax = 100;
        axes.JogRapid = false;
        GetAxisMap().Build(letters, kMillingMachine, axes);
        SetActiveBackEnd(&backEnd);
        backend.records = {ScriptedHidBackend::Record(Driver::kVendorId, Driver::kProductId, kPath)};
        if constexpr (requires { Driver::kTwoInterfaces; })
            backend.records.push_back(
                ScriptedHidBackend::Record(Driver::kVendorId, Driver::kProductId, kSecondPath, 1));
        driver = std::make_unique<Driver>(&receiver, time.Env(backend));
        EXPECT_TRUE(driver->Init());
        driver->EnableReceiver(true, &receiver);
        receiver.Drain();
    }
    ~DriverRig()
    {
        driver.reset();
        SetActiveBackEnd(nullptr);
    }

    // Plays the report and returns the events it gave.
    Lines Send(Bytes report)
    {
        backend.Report(kPath, std::move(report));
        Play();
        return receiver.Drain();
    }
    // Plays a report of the second interface.
    Lines SendSecond(Bytes report)
    {
        backend.Report(kSecondPath, std::move(report));
        Play();
        return receiver.Drain();
    }
    void Play()
    {
        for (int guard = 0; (backend.Pending(kPath) || backend.Pending(kSecondPath)) && guard < 10000; ++guard)
            driver->Reader().Step();
    }
    // The device stops answering until it has been given up, then comes back.
    Lines Vanish()
    {
        backend.Fail(kPath, HID_API::kMaxErrors + 2);
        Play();
        driver->Reader().Step(); // enumerates again
        return receiver.Drain();
    }
    // The time the driver waited since the sleeps were cleared: every sleep but the last, the
    // reader's pause after the read.
    int WaitedMs() const
    {
        int waited = 0;
        for (std::size_t i = 0; i + 1 < time.sleeps.size(); ++i)
            waited += time.sleeps[i];
        return waited;
    }
    // The counters the back end got through SetHandWheelPos since the last call.
    std::vector<int> Counters()
    {
        std::vector<int> out;
        const std::vector<std::string> calls = backEnd.Calls();
        for (std::size_t i = callsSeen_; i < calls.size(); ++i)
            if (calls[i].rfind("SetHandWheelPos ", 0) == 0)
                out.push_back(std::stoi(calls[i].substr(16)));
        callsSeen_ = calls.size();
        return out;
    }
    // The feature reports sent by one display refresh.
    std::vector<Bytes> Refresh()
    {
        backend.ClearFeatures();
        driver->UpdateDisplay();
        return Features();
    }
    std::vector<Bytes> Features()
    {
        std::vector<Bytes> out;
        for (auto& f : backend.Features())
            out.push_back(f.bytes);
        return out;
    }

    RecordingReceiver receiver;
    ScriptedHidBackend backend;
    FakeTime time;
    FakeBackEnd backEnd;
    std::unique_ptr<Driver> driver;

private:
    std::size_t callsSeen_ = 0;
};

} // namespace talvex::test
