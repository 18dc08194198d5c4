/*
 * Reads a capture device's adjustable video settings once, at construction, into a list that
 * callers then walk and change. Walking uses one cursor held in the object: GetFirstProperty sets
 * it and GetNextProperty moves it on, so two walks over the same object disturb each other. A
 * change goes to the device first and into the list only when the device accepts it.
 */
#include "views/camera/CamParams.h"

#include "core/Translate.h"
#include "platform/CaptureInterface.h"

namespace talvex {

namespace {

// The index is the property id given to GetVideoSetting, so the order must not change.
const char* const kPropertyNames[kVideoPropertyCount] = {
    "Brightness",  "Contrast",     "Hue",
    "Saturation",  "Sharpness",    "Gamma",
    "ColorEnable", "WhiteBalance", "BacklightCompensation",
    "Gain"};

} // namespace

std::string CleanCamName(const std::string& name)
{
    std::string clean = name.substr(0, 253);
    // The cast matters where char is signed: a byte such as 0xC3 would count as negative, fall
    // below 0x20 and be blanked.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return clean;
}

CamParams::CamParams(int deviceIndex, CaptureInterface& capture)
    : capture_(&capture), deviceName_(CleanCamName(capture.DeviceName(deviceIndex))),
      deviceIndex_(deviceIndex)
{
    name = deviceName_;
    // Ids the device does not answer are skipped, so a place in the list is not an id; SetProperty
    // therefore searches by id.
    for (int id = 0; id < kVideoPropertyCount; ++id) {
        VideoSetting setting;
        if (!capture.GetVideoSetting(deviceIndex, id, setting))
            continue;
        // A brightness whose value or default lies outside its own range is not offered.
        if (id == 0 && !(setting.minimum <= setting.maximum && setting.minimum <= setting.value &&
                         setting.value <= setting.maximum && setting.minimum <= setting.defaultValue &&
                         setting.defaultValue <= setting.maximum))
            continue;
        CamProperty property;
        property.id = id;
        property.name = Translate(kPropertyNames[id]);
        property.minimum = setting.minimum;
        property.maximum = setting.maximum;
        property.step = setting.step;
        property.defaultValue = setting.defaultValue;
        property.value = setting.value;
        property.flags = setting.flags;
        properties_.push_back(std::move(property));
    }
}

bool CamParams::GetFirstProperty(CamProperty& property)
{
    if (properties_.empty())
        return false;
    cursor_ = 0;
    property = properties_.front();
    return true;
}

bool CamParams::GetNextProperty(CamProperty& property)
{
    // With three properties, calls after GetFirstProperty give entries 1 and 2, then false. The
    // cursor is then -1, and further calls fail until GetFirstProperty starts again.
    if (cursor_ < 0 || cursor_ + 1 >= static_cast<int>(properties_.size())) {
        cursor_ = -1;
        return false;
    }
    property = properties_[static_cast<std::size_t>(++cursor_)];
    return true;
}

bool CamParams::SetProperty(int id, std::int32_t value, std::int32_t flags)
{
    for (CamProperty& property : properties_) {
        if (property.id != id)
            continue;
        if (!capture_->SetVideoSetting(deviceIndex_, id, value, flags, false))
            return false;
        property.value = value;
        property.flags = flags;
        return true;
    }
    return false;
}

} // namespace talvex
