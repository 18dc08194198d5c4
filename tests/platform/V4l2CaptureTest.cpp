// The Linux capture layer without a camera: which nodes count, the size it asks for, the format
// and control tables, and the answers when there is no device.
#include "platform/V4l2Capture.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace talvex {
namespace {

// A node counts by its own capabilities where the driver reports them, otherwise by those of the
// whole device.
TEST(V4l2CaptureTest, OnlyVideoCaptureNodesCount)
{
    // Both nodes of one camera carry this same set, which includes video capture. Only the third
    // field tells the picture node from the metadata node, so video1 must drop out.
    const std::uint32_t withNodeCaps = V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE;
    const std::vector<CaptureNode> nodes = {
        {"/dev/video0", withNodeCaps, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, "UVC"},
        {"/dev/video1", withNodeCaps, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, "UVC"},
        {"/dev/video2", V4L2_CAP_VIDEO_CAPTURE, 0, "old driver"},
        {"/dev/video3", V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_OUTPUT, V4L2_CAP_VIDEO_OUTPUT, "output"},
    };
    // The third node lacks V4L2_CAP_DEVICE_CAPS, so its zero device capabilities mean nothing and
    // the second field decides.
    const std::vector<CaptureNode> selected = SelectCaptureNodes(nodes);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0].path, "/dev/video0");
    EXPECT_EQ(selected[1].path, "/dev/video2");
}

TEST(V4l2CaptureTest, NodesAreListedByNumberAndNamesCleaned)
{
    test::TempConfigDir dir;
    for (const char* name : {"video10", "video2", "video0", "videoX", "vbi0", "video"})
        dir.Write(std::string("dev/") + name, "");
    // The order is by number: sorted as text, video10 would come before video2. Names without a
    // number after "video" are left out.
    const std::vector<std::filesystem::path> nodes = ListVideoNodes(dir.Root() / "dev");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].filename(), "video0");
    EXPECT_EQ(nodes[1].filename(), "video2");
    EXPECT_EQ(nodes[2].filename(), "video10");

    // The length bounds the read, as all eight bytes are text. The line break, 0x01 and 0x7f each
    // become a space, which gives two spaces before the m.
    const std::uint8_t card[8] = {'U', 'S', 'B', '\n', 'c', 0x01, 0x7f, 'm'}; // no terminator
    EXPECT_EQ(CleanDeviceName(card, sizeof card), "USB c  m");
    // Here the text ends at the zero, so x and y are ignored, and the blank and carriage return
    // left at the end are cut off.
    const std::uint8_t trailing[8] = {'C', 'a', 'm', ' ', '\r', 0, 'x', 'y'};
    EXPECT_EQ(CleanDeviceName(trailing, sizeof trailing), "Cam");
}

TEST(V4l2CaptureTest, TheNearestOfferedSizeIsChosen)
{
    // A fixed size is a range whose least and greatest values are equal: least, greatest and step
    // for the width, then for the height.
    auto single = [](int w, int h) { return FrameSizeOption{w, w, 1, h, h, 1}; };
    const std::vector<FrameSizeOption> offered = {single(640, 480), single(1280, 720), single(320, 240)};
    struct Case {
        int width, height;
        FrameSize chosen;
    };
    // A request beyond all sizes gets the largest and 0x0 the smallest. 800x600 is 160 and 120
    // away from 640x480 but 480 and 120 away from 1280x720, so it gets the former.
    for (const Case& c : {Case{10000, 10000, {1280, 720}}, Case{320, 240, {320, 240}},
                          Case{800, 600, {640, 480}}, Case{0, 0, {320, 240}}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(ChooseFrameSize(offered, c.width, c.height), c.chosen);
    }
    const std::vector<FrameSizeOption> stepwise = {{16, 1920, 8, 16, 1080, 8}};
    EXPECT_EQ(ChooseFrameSize(stepwise, 10000, 10000), (FrameSize{1920, 1080}));
    // Sizes count in steps from the least one: 16 + 123 * 8 = 1000 and 16 + 73 * 8 = 600. The next
    // steps, 1008 and 608, are further from 1001 and 603.
    EXPECT_EQ(ChooseFrameSize(stepwise, 1001, 603), (FrameSize{1000, 600}));
    EXPECT_EQ(ChooseFrameSize({}, 640, 480), std::nullopt);
}

TEST(V4l2CaptureTest, FormatAndControlTables)
{
    const CaptureFormat format = CaptureFormatFor({640, 480});
    EXPECT_EQ(format.pixelFormat, V4L2_PIX_FMT_RGB24);
    // Three bytes a pixel without padding: 640 * 3 = 1920 a line, and 1920 * 480 = 921600 for the
    // image.
    EXPECT_EQ(format.bytesPerLine, 1920u);
    EXPECT_EQ(format.imageBytes, 921600u);

    // The index is the property number. Each pair holds the control's id and the id of its
    // automatic switch, 0 where there is none.
    const std::pair<std::uint32_t, std::uint32_t> controls[] = {
        {V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS},
        {V4L2_CID_CONTRAST, 0},
        {V4L2_CID_HUE, V4L2_CID_HUE_AUTO},
        {V4L2_CID_SATURATION, 0},
        {V4L2_CID_SHARPNESS, 0},
        {V4L2_CID_GAMMA, 0},
        {0, 0}, // ColorEnable has no counterpart
        {V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE},
        {V4L2_CID_BACKLIGHT_COMPENSATION, 0},
        {V4L2_CID_GAIN, V4L2_CID_AUTOGAIN},
    };
    for (int property = 0; property < 10; ++property) {
        SCOPED_TRACE(property);
        const std::optional<VideoControl> control = VideoControlFor(property);
        // Property 6 is the empty row of the table: it must give no control at all, not one with
        // id 0.
        ASSERT_EQ(control.has_value(), property != 6);
        if (control) {
            EXPECT_EQ(control->id, controls[property].first);
            EXPECT_EQ(control->autoId, controls[property].second);
        }
    }
    EXPECT_FALSE(VideoControlFor(-1));
    EXPECT_FALSE(VideoControlFor(10));
}

TEST(V4l2CaptureTest, WithoutADeviceEveryAnswerIsNo)
{
    test::TempConfigDir dir;
    dir.Write("dev/video0", "not a device");
    V4l2Capture capture(dir.Root() / "dev");
    capture.SetQuiet();
    // The file's name fits a video node, but a plain file does not answer the driver's queries, so
    // no device is counted.
    EXPECT_EQ(capture.ListDevices(true), 0);
    std::uint8_t buffer[12] = {};
    VideoSetting setting;
    // Takes in a negative number and numbers beyond the devices found; none was set up, so each
    // call must answer without a device behind it.
    for (int device : {-1, 0, 19, 20}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(capture.SetupDevice(device, 640, 480));
        EXPECT_EQ(capture.DeviceName(device), "");
        EXPECT_EQ(capture.FrameWidth(device), 0);
        EXPECT_EQ(capture.FrameBytes(device), 0u);
        EXPECT_FALSE(capture.IsFrameNew(device));
        EXPECT_FALSE(capture.CopyPixels(device, buffer, sizeof buffer, true, true));
        EXPECT_FALSE(capture.GetVideoSetting(device, 0, setting));
        EXPECT_FALSE(capture.SetVideoSetting(device, 0, 1, 2, false));
        capture.StopDevice(device);
    }
}

} // namespace
} // namespace talvex
