// The camera model over a capture interface without hardware: counting devices once, grabbing by
// interval, display slots, the resolution probe and the camera keys in "GuiSettings.txt".
#include "views/camera/VideoCam.h"
#include "core/ParaFile.h"
#include "support/FakeCapture.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <wx/log.h>

namespace talvex {
namespace {

using test::FakeCapture;
using test::FakeCaptureDevice;

// A display that records what it was handed.
struct RecordingTarget : CamDisplayTarget {
    // Half of a 640 x 480 picture each way, so a display left at this size also sees scaling.
    int width = 320, height = 240;
    std::vector<wxImage> pictures;
    void MeasureSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
    void ShowPicture(const wxImage& picture) override { pictures.push_back(picture); }
};

std::vector<FakeCaptureDevice> Devices(int count)
{
    // Devices count from 0 and cameras from 1, so with no device refusing, camera 10 is the one
    // named "Cam 9".
    std::vector<FakeCaptureDevice> devices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        devices[static_cast<std::size_t>(i)].name = "Cam " + std::to_string(i);
    return devices;
}

// The ten properties a device may offer, 0..9 with value 10 + id.
std::map<int, VideoSetting> Settings(int count)
{
    std::map<int, VideoSetting> settings;
    for (int id = 0; id < count; ++id)
        settings[id] = VideoSetting{0, 255, 1, 10 + id, kVideoSettingManual, 128};
    return settings;
}

class VideoCamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory has to exist before the file can be created in it.
        std::filesystem::create_directories(dir_.Config());
        path_ = dir_.Config() / "GuiSettings.txt";
        ASSERT_TRUE(file_.Create(path_));
        // The buffer collects log text for the tests to search. TearDown unsets it because log_ is
        // a member and is destroyed with the fixture, while wxLog would go on holding the pointer.
        wxLog::SetActiveTarget(&log_);
    }
    void TearDown() override { wxLog::SetActiveTarget(nullptr); }

    // Builds a camera over new fake devices and replaces the previous one, so a VideoCam reference
    // from an earlier call must not be used afterwards.
    VideoCam& Make(std::vector<FakeCaptureDevice> devices)
    {
        auto capture = std::make_unique<FakeCapture>(std::move(devices));
        // The raw pointer is taken before the move, since capture is empty after it. It stays
        // usable while the camera keeps the capture alive.
        fake_ = capture.get();
        // The camera reads its time from now_, so a test moves the clock by hand and does not
        // wait.
        camera_ = std::make_unique<VideoCam>(std::move(capture), file_, [this] { return now_; });
        return *camera_;
    }
    std::string Value(const std::string& key)
    {
        std::string value;
        // The marker tells a key that is absent from one with an empty value.
        return file_.GetRaw(key, value) ? value : "(missing)";
    }
    // Idle events every 10 ms for a while, the device delivering a frame every `frameEvery` ms.
    void Run(int millis, int frameEvery)
    {
        for (int t = 0; t < millis; t += 10) {
            // With 33 this is true at t = 0, 40, 70, 100, 140 and so on, one frame in each 33 ms
            // period. Zero stands for no frames and also keeps the remainder from dividing by
            // zero.
            if (frameEvery && t % frameEvery < 10)
                fake_->Deliver();
            now_ += 10;
            camera_->OnTimer();
        }
    }

    test::TempConfigDir dir_;
    std::filesystem::path path_;
    ParaFile file_{ParaFile::kUpdate};
    wxLogBuffer log_;
    std::uint32_t now_ = 5000;
    FakeCapture* fake_ = nullptr;
    // Declared last, so it is destroyed first, while the file and the clock it was given still
    // exist.
    std::unique_ptr<VideoCam> camera_;
};

TEST_F(VideoCamTest, CountsAtMostTenDevicesAndNothingWithoutOne)
{
    VideoCam& none = Make({});
    EXPECT_EQ(none.EnumerateDevices(), 0);
    EXPECT_TRUE(fake_->Quiet());
    RecordingTarget target;
    EXPECT_EQ(none.RegisterDisplay(1, &target), -1);
    none.OnTimer();
    // Without a device neither enumeration, registration nor the timer leaves a recorded call.
    EXPECT_TRUE(fake_->Calls().empty());

    VideoCam& twelve = Make(Devices(12));
    EXPECT_EQ(twelve.EnumerateDevices(), 10);
    // Device 9 is the tenth and last one taken. Devices 10 and 11 must stay unopened, not merely
    // uncounted.
    EXPECT_TRUE(fake_->IsOpen(9));
    EXPECT_FALSE(fake_->IsOpen(10));
    EXPECT_FALSE(fake_->IsOpen(11));
    EXPECT_EQ(twelve.GetDeviceName(10), "Cam 9");
    EXPECT_EQ(twelve.GetDeviceName(11), "");
}

TEST_F(VideoCamTest, ACameraKeepsItsOwnDeviceWhenAnEarlierOneRefused)
{
    auto devices = Devices(3);
    // Device 1 drops out, so camera 2 must lead to device 2. The camera number minus one would
    // name the wrong device.
    devices[1].refuseSetup = true;
    // A size of its own lets GetSize and the picture show which device camera 2 uses.
    devices[2].sizes = {{320, 240}};
    VideoCam& camera = Make(devices);
    ASSERT_EQ(camera.EnumerateDevices(), 2);
    EXPECT_EQ(camera.GetDeviceName(2), "Cam 2");
    int width = 0, height = 0;
    camera.GetSize(2, width, height);
    EXPECT_EQ(width, 320);

    RecordingTarget first, second;
    // Larger than both pictures, so they arrive unscaled and can be checked by size and pixel.
    first.width = second.width = 1000;
    first.height = second.height = 1000;
    camera.RegisterDisplay(1, &first);
    camera.RegisterDisplay(2, &second);
    fake_->Deliver();
    camera.OnTimer();
    ASSERT_EQ(first.pictures.size(), 1u);
    ASSERT_EQ(second.pictures.size(), 1u);
    // The pattern's red channel names the device.
    EXPECT_EQ(first.pictures[0].GetRed(100, 100), 0);
    // Device 0 gives red 0 and device 2 gives 80, so this picture comes from the third device.
    EXPECT_EQ(second.pictures[0].GetRed(100, 100), 80);
    EXPECT_EQ(second.pictures[0].GetSize(), wxSize(320, 240));

    EXPECT_TRUE(camera.SetParam(2, 1000));
    EXPECT_EQ(camera.GetParam(1), 200) << "the interval belongs to camera 2's own record";
    EXPECT_TRUE(camera.SetPropertyValue(2, 0, 1, 2) == false) << "device 2 lists no property";
}

TEST_F(VideoCamTest, ASecondEnumerationAnswersTheCountAndChangesNothing)
{
    VideoCam& camera = Make(Devices(2));
    ASSERT_EQ(camera.EnumerateDevices(), 2);
    // A name set by hand would be lost if the second enumeration built the camera records again.
    camera.SetName(1, "Spindle");
    // Clears the first enumeration's calls, so whatever is recorded next belongs to the second.
    fake_->ClearCalls();
    EXPECT_EQ(camera.EnumerateDevices(), 2);
    EXPECT_EQ(camera.GetDeviceCount(), 2);
    EXPECT_TRUE(fake_->Calls().empty());
    EXPECT_EQ(camera.GetName(1), "Spindle");
    EXPECT_EQ(camera.GetName(3), "");
}

TEST_F(VideoCamTest, GrabsAtTheIntervalAndProcessesOnlyWhatChanged)
{
    VideoCam& camera = Make(Devices(1));
    camera.EnumerateDevices();
    RecordingTarget target;
    ASSERT_EQ(camera.RegisterDisplay(1, &target), 0);
    // At the default interval of 200 ms, 2000 ms make about 10 pictures. One more or less is
    // allowed because frames and timer steps do not line up with the interval.
    Run(2000, 33);
    // 30 frames a second, five pictures a second taken.
    EXPECT_GE(fake_->CopiesMade(), 9);
    EXPECT_LE(fake_->CopiesMade(), 11);
    // With one display, each copy taken from the device is shown once.
    EXPECT_EQ(target.pictures.size(), static_cast<std::size_t>(fake_->CopiesMade()));

    // No new frame: nothing is taken nor processed again.
    Run(300, 0);
    const std::size_t shown = target.pictures.size();
    Run(1000, 0);
    EXPECT_EQ(target.pictures.size(), shown);
    // A setting or the control's size: the last picture again, as the settings say.
    camera.SetFlags(1, kCamTurnRight, 0);
    camera.OnTimer();
    ASSERT_EQ(target.pictures.size(), shown + 1);
    // Turned, 640 x 480 becomes 480 x 640. Fitting 320 x 240 takes the smaller of 0.667 and 0.375,
    // which gives 180 x 240.
    EXPECT_EQ(target.pictures.back().GetSize(), wxSize(180, 240));
    // Width now decides: 100 / 480 is less than 240 / 640, so the picture becomes 100 wide.
    target.width = 100;
    camera.OnTimer();
    ASSERT_EQ(target.pictures.size(), shown + 2);
    EXPECT_EQ(target.pictures.back().GetWidth(), 100);
    // Neither frame, setting nor size has changed since the last timer call, so no picture may
    // follow.
    camera.OnTimer();
    EXPECT_EQ(target.pictures.size(), shown + 2);
    // The camera's picture itself carries no overlay of an earlier refresh.
    camera.SetFlags(1, 0, 0);
    camera.SetCrossPosition(1, 10, 10);
    // Flags, cross and size all change before one timer call, and together they must produce one
    // picture.
    target.width = target.height = 1000;
    camera.OnTimer();
    ASSERT_EQ(target.pictures.size(), shown + 3);
    EXPECT_EQ(target.pictures.back().GetRed(320, 240), 0) << "no cross left at the middle";
    // 10 % of 640 is column 64. Row 300 is well away from the cross's row at 48, so the red here
    // comes from the vertical line.
    EXPECT_EQ(target.pictures.back().GetRed(64, 300), 255) << "the cross at 10 %";
}

TEST_F(VideoCamTest, AFrameThatDoesNotFitIsDroppedAndALargerDeviceGetsALargerBuffer)
{
    VideoCam& camera = Make(Devices(1));
    camera.EnumerateDevices();
    RecordingTarget target;
    target.width = target.height = 4000;
    camera.RegisterDisplay(1, &target);
    fake_->Device(0).shortFrame = 3;
    // Long enough for the interval to pass, so the empty list means the frames were refused and
    // not just awaited.
    Run(300, 33);
    EXPECT_TRUE(target.pictures.empty());

    fake_->Device(0).shortFrame = 0;
    // Opened after enumeration at a size larger than the buffer made then.
    fake_->Device(0).sizes.push_back({1920, 1080});
    ASSERT_TRUE(camera.OpenDevice(1, 1920, 1080));
    Run(300, 33);
    ASSERT_FALSE(target.pictures.empty());
    const wxImage& picture = target.pictures.back();
    EXPECT_EQ(picture.GetSize(), wxSize(1920, 1080));
    // The last pixel is right only if the whole frame was copied, so a buffer or copy that ends
    // early shows here.
    EXPECT_EQ(picture.GetBlue(1919, 1079), 255) << "the bottom right marker";
}

TEST_F(VideoCamTest, DisplaySlots)
{
    VideoCam& camera = Make(Devices(2));
    camera.EnumerateDevices();
    RecordingTarget targets[11];
    // Slots are numbered across all cameras: the displays alternate between cameras 1 and 2, yet
    // the answers run from 0 to 9.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(camera.RegisterDisplay(1 + i % 2, &targets[i]), i);
    EXPECT_EQ(camera.RegisterDisplay(1, &targets[10]), -1);
    // Frees the slot of targets[3]. The two calls after it lie just outside 0 to 9 and must change
    // nothing.
    camera.UnregisterDisplay(3);
    camera.UnregisterDisplay(-1);
    camera.UnregisterDisplay(10);
    // The freed slot is given out again, so a slot number identifies a display only until it is
    // unregistered.
    EXPECT_EQ(camera.RegisterDisplay(2, &targets[10]), 3);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(camera.IsSlotActive(i));
    EXPECT_EQ(camera.RegisterDisplay(3, &targets[10]), -1) << "no camera 3";

    // A control that measures nothing gets nothing, the others their pictures.
    targets[0].width = 0;
    targets[1].height = 0;
    fake_->Deliver();
    camera.OnTimer();
    EXPECT_TRUE(targets[0].pictures.empty());
    EXPECT_TRUE(targets[1].pictures.empty());
    // targets[2] shares camera 1 with targets[0], and targets[10] shares camera 2 with targets[1].
    // A display without a size is skipped alone and does not hold back its camera.
    EXPECT_EQ(targets[2].pictures.size(), 1u);
    EXPECT_EQ(targets[10].pictures.size(), 1u);

    // Accepted intervals run from 1 to 10000, both ends included. A refused value returns false,
    // and camera 0 answers -1 because cameras count from 1.
    EXPECT_FALSE(camera.SetParam(1, 0));
    EXPECT_FALSE(camera.SetParam(1, 10001));
    EXPECT_TRUE(camera.SetParam(1, 1));
    EXPECT_TRUE(camera.SetParam(1, 10000));
    EXPECT_EQ(camera.GetParam(1), 10000);
    EXPECT_EQ(camera.GetParam(0), -1);
}

struct ScriptedProgress : CamProbeProgress {
    int cancelAt = 0;
    // Points to a vector owned by the test, because the progress object belongs to the probe and
    // may be gone when the steps are checked.
    std::vector<int>* steps;
    explicit ScriptedProgress(std::vector<int>* record, int cancel) : cancelAt(cancel), steps(record) {}
    bool Update(int step) override
    {
        // Recorded before the answer, so the step that cancels is in the list too.
        steps->push_back(step);
        return step != cancelAt;
    }
};

TEST_F(VideoCamTest, ResolutionProbe)
{
    auto devices = Devices(1);
    devices[0].sizes = {{1280, 720}, {640, 480}};
    VideoCam& camera = Make(devices);
    camera.EnumerateDevices();
    fake_->ClearCalls();
    std::vector<int> steps;
    // Takes the step to cancel at and returns a factory. The progress object comes into being when
    // the probe calls the factory, so empty steps show that a refused call got no further than its
    // checks.
    auto progress = [&steps](int cancel) {
        return [&steps, cancel] { return std::make_unique<ScriptedProgress>(&steps, cancel); };
    };

    std::vector<CamResolution> sizes;
    // The count goes in as the room offered and comes out as the number found. 16 is refused
    // before the device is touched, and 17 is enough.
    int count = 16;
    EXPECT_FALSE(camera.EnumerateResolutions(1, count, sizes, progress(0)));
    EXPECT_TRUE(fake_->Calls().empty());
    EXPECT_TRUE(steps.empty()) << "no progress window";

    count = 17;
    ASSERT_TRUE(camera.EnumerateResolutions(1, count, sizes, progress(0)));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sizes, (std::vector<CamResolution>{{1280, 720}, {640, 480}}));
    EXPECT_EQ(steps.size(), 16u);
    EXPECT_EQ(fake_->Calls().back(), "setup 0 1280x720") << "again at the size it had";
    EXPECT_TRUE(fake_->IsOpen(0));
    // Wider probes than the last size found are not tried.
    for (const std::string& call : fake_->Calls())
        EXPECT_EQ(call.find("setup 0 2560"), std::string::npos);

    // The successful call left 2 here, which would be refused as too little room before the cancel
    // could be tested.
    count = 17;
    // Update answers false at step 3 and the probe gives up: the count stays as passed in and the
    // device is not opened again.
    EXPECT_FALSE(camera.EnumerateResolutions(1, count, sizes, progress(3)));
    EXPECT_FALSE(fake_->IsOpen(0)) << "left closed after a cancel";
    EXPECT_EQ(count, 17);
    EXPECT_FALSE(camera.EnumerateResolutions(2, count, sizes, progress(0)));
}

TEST_F(VideoCamTest, SavingWritesEveryCameraPropertiesIncluded)
{
    auto devices = Devices(2);
    // Ten properties against nine, so a count or list carried over from one camera to the other
    // would show.
    devices[0].settings = Settings(10);
    devices[1].settings = Settings(9);
    // A line break inside a name would split its key=value line in the file. Each break character
    // is saved as one space, so the "\r\n" in the second name becomes two spaces.
    devices[0].name = "Top\ncamera\r";
    VideoCam& camera = Make(devices);
    camera.EnumerateDevices();
    // The value the operator sets is the one saved.
    ASSERT_TRUE(camera.SetPropertyValue(1, 1, 77, kVideoSettingAuto));
    // Settings(9) offers ids 0 to 8, so id 9 is the first one that camera 2 lacks.
    EXPECT_FALSE(camera.SetPropertyValue(2, 9, 1, 2)) << "camera 2 lists no gain";
    camera.SetName(2, "Two\r\nlines");
    camera.SaveConfig(file_);

    // Keys number cameras from 00, so camera 1 is saved under 00 and camera 2 under 01.
    EXPECT_EQ(Value("ParameterCnt:_00"), "10");
    EXPECT_EQ(Value("ParameterCnt:_01"), "9");
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(Value(ParaFile::IndexedKey("Cam00-ID:", j)), std::to_string(j));
    EXPECT_EQ(Value("Cam01-ID:_08"), "8");
    EXPECT_EQ(Value("Cam01-ID:_09"), "(missing)");
    EXPECT_EQ(Value("Cam00-val:_01"), "77");
    EXPECT_EQ(Value("Cam00-flag:_01"), "1");
    EXPECT_EQ(Value("Cam00-Name:_06"), "ColorEnable");
    EXPECT_EQ(Value("CamName:_00"), "Top camera ");
    EXPECT_EQ(Value("CamName:_01"), "Two  lines");
    EXPECT_EQ(Value("HWResX:_00"), "640");
    EXPECT_EQ(Value("CamCross_R:_01"), "255");
    EXPECT_EQ(Value("CamCrossX:_01"), "50.0");

    // Reads the file itself, because Value sees just the lines in memory. This shows that
    // SaveConfig also writes them out.
    const std::optional<std::string> disk = test::TempConfigDir::Read(path_);
    ASSERT_TRUE(disk);
    // rfind from position 0 can match only at the start, so this fixes the order of the first
    // three keys and their "\r\n" endings.
    EXPECT_EQ(disk->rfind("CamName:_00=Top camera \r\nCamDevName:_00=Top camera \r\nCamFlags:_00=0\r\n", 0),
              0u)
        << *disk;
    EXPECT_NE(log_.GetBuffer().Find("VideoCam::SaveConfig called"), wxNOT_FOUND);
}

TEST_F(VideoCamTest, PropertiesTheDeviceCannotAnswerAreNotListed)
{
    auto devices = Devices(2);
    devices[0].settings = Settings(3);
    // The default lies outside the range 0 to 255, so id 0 is not listed and the first property
    // handed out is id 1.
    devices[0].settings[0].defaultValue = 300;
    devices[1].settings = Settings(10);
    devices[1].failSettingQueries = true;
    VideoCam& camera = Make(devices);
    camera.EnumerateDevices();
    CamProperty property;
    // GetNextProperty goes on from the entry handed out last, so it has nothing to answer until
    // GetFirstProperty has been called.
    EXPECT_FALSE(camera.GetNextProperty(1, property)) << "no entry handed out yet";
    ASSERT_TRUE(camera.GetFirstProperty(1, property));
    EXPECT_EQ(property.id, 1);
    EXPECT_EQ(property.name, "Contrast");
    ASSERT_TRUE(camera.GetNextProperty(1, property));
    EXPECT_EQ(property.id, 2);
    EXPECT_FALSE(camera.GetNextProperty(1, property));

    // Camera 2 still counts as a camera, but with every query failing its list is empty. It can
    // set nothing and is saved with a count of 0.
    EXPECT_FALSE(camera.GetFirstProperty(2, property));
    EXPECT_FALSE(camera.SetPropertyValue(2, 1, 5, 2));
    camera.SaveConfig(file_);
    EXPECT_EQ(Value("ParameterCnt:_01"), "0");
    EXPECT_EQ(Value("Cam01-ID:_00"), "(missing)");
}

TEST_F(VideoCamTest, LoadingFollowsTheKeysFound)
{
    struct Case {
        const char* name;
        const char* lines;
        const char* camera1; // name of camera 1 afterwards
        bool crossOn;
        int crossRed;
        bool circleOn;
        double radius;
    };
    // Cross and circle settings count as a group: a circle switched on without its colours stays
    // off, and a cross without its green key stays on in red although its other keys say 0. Red
    // 300 keeps its low 8 bits, 300 - 256 = 44. A radius that is not a number leaves the default
    // of 10.
    const Case cases[] = {
        {"names only", "CamName:_00=Front\nCamDevName:_00=x\nCamCircle:_00=1\n", "Front", true, 255, false,
         10},
        {"red taken to 8 bits",
         "CamName:_00=A\nCamDevName:_00=x\nCamCross:_00=1\nCamCross_R:_00=300\nCamCross_G:_00=1\nCamCross_B:_"
         "00=2\n"
         "CamCircle:_00=1\nCamCircle_R:_00=1\nCamCircle_G:_00=2\nCamCircle_B:_00=3\nCamCircleRad:_00=7.5\n",
         "A", true, 44, true, 7.5},
        {"a cross key missing",
         "CamName:_00=B\nCamDevName:_00=x\nCamCross:_00=0\nCamCross_R:_00=0\nCamCross_B:_00=0\n", "B", true,
         255, false, 10},
        {"a radius that does not parse", "CamName:_00=C\nCamDevName:_00=x\nCamCircleRad:_00=wide\n", "C",
         true, 255, false, 10},
        {"no keys", "", "Cam 0", true, 255, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file_.Clear();
        std::string lines = c.lines;
        // Cuts the text at its line ends and adds each piece without them. The empty text of the
        // last case adds no line.
        for (std::size_t at = 0, next; (next = lines.find('\n', at)) != std::string::npos; at = next + 1)
            file_.AddLine(lines.substr(at, next - at));
        // The camera is made after the lines are in place because EnumerateDevices is what loads
        // the stored settings.
        VideoCam& camera = Make(Devices(1));
        camera.EnumerateDevices();
        EXPECT_EQ(camera.GetName(1), c.camera1);
        CamColour colour;
        EXPECT_EQ(camera.GetCrossColour(1, colour), c.crossOn);
        EXPECT_EQ(colour.red, c.crossRed);
        EXPECT_EQ(camera.GetCircleColour(1, colour), c.circleOn);
        if (!c.circleOn) {
            // A circle that is off still answers its default colour, opaque green, and not what
            // GetCrossColour put into the same variable.
            EXPECT_EQ(colour, (CamColour{0, 255, 0, 255}));
        }
        EXPECT_EQ(camera.GetCircleRadius(1), c.radius);
        double x = 0, y = 0;
        camera.GetCrossPosition(1, x, y);
        EXPECT_EQ(x, 50.0);
        // Cases with lines hold both names but no stored size, so the device is opened again with
        // a request for 10000 x 10000.
        if (c.lines[0]) {
            EXPECT_EQ(fake_->Calls().back(), "setup 0 10000x10000") << "reopened at the largest size";
        }
    }
}

TEST_F(VideoCamTest, LoadingStopsAtTheFirstCameraWithoutItsNames)
{
    auto devices = Devices(3);
    for (auto& device : devices)
        device.settings = Settings(2);
    VideoCam& first = Make(devices);
    first.EnumerateDevices();
    for (int camera = 1; camera <= 3; ++camera) {
        first.SetName(camera, "Saved " + std::to_string(camera));
        first.SetFlags(camera, kCamGrey, 12.5);
        first.SetPropertyValue(camera, 1, 99, 2);
    }
    first.SaveConfig(file_);
    // Camera 2 loses one of its two name keys while camera 3 keeps a complete set, so the end of
    // loading shows in camera 3 as well.
    file_.Remove("CamDevName:_01");

    // Starts from the same device list, whose values are still 10 + id, so a 99 found below can
    // come only from the file.
    VideoCam& camera = Make(devices);
    camera.EnumerateDevices();
    double angle = 0;
    EXPECT_EQ(camera.GetName(1), "Saved 1");
    EXPECT_EQ(camera.GetFlags(1, angle), kCamGrey);
    EXPECT_EQ(angle, 12.5);
    const std::vector<std::string>& calls = fake_->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setup 0 640x480"), calls.end())
        << "camera 1's stored size";
    // The one call counted is enumeration's own. A reopening with stored settings would add a
    // second.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("setup 1", 0) == 0; }),
              1)
        << "camera 2 is not reopened";
    EXPECT_EQ(camera.GetName(2), "Cam 1");
    EXPECT_EQ(camera.GetName(3), "Cam 2");
    EXPECT_EQ(camera.GetFlags(3, angle), 0);
    CamProperty property;
    // The first property is id 0 and the next is id 1, the one saved with 99. For camera 3 the
    // same steps reach 10 + 1 = 11, the device's own value.
    camera.GetFirstProperty(1, property);
    camera.GetNextProperty(1, property);
    EXPECT_EQ(property.value, 99);
    camera.GetFirstProperty(3, property);
    camera.GetNextProperty(3, property);
    EXPECT_EQ(property.value, 11);
}

TEST_F(VideoCamTest, PurgeLeavesNoCameraKey)
{
    auto devices = Devices(2);
    devices[0].settings = Settings(10);
    devices[1].settings = Settings(4);
    VideoCam& camera = Make(devices);
    camera.EnumerateDevices();
    camera.SaveConfig(file_);
    // A count saved smaller than before leaves higher property keys; older files hold sizes.
    file_.SetIntIdx("ParameterCnt:", 0, 5);
    file_.SetStringIdx("Cam01-ResX:", 0, "640");
    file_.SetStringIdx("Cam01-ResY:", 0, "480");
    file_.SetString("Other", "kept");
    camera.PurgeConfig(0, file_);
    // The purge also empties the model: the cameras are gone, and camera 1 no longer has a name.
    EXPECT_EQ(camera.GetDeviceCount(), 0);
    for (std::size_t i = 0; i < file_.GetLineCount(); ++i) {
        const std::string& line = file_.GetLine(i);
        EXPECT_TRUE(line.rfind("Cam", 0) != 0 && line.rfind("HWRes", 0) != 0 &&
                    line.rfind("Parameter", 0) != 0)
            << line;
    }
    // A key with none of the camera prefixes survives, so the purge does not simply clear the
    // file.
    EXPECT_EQ(Value("Other"), "kept");
    EXPECT_EQ(camera.GetName(1), "");
}

} // namespace
} // namespace talvex
