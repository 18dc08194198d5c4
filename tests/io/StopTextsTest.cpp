// The stop texts composed from the live machine: inputs read through the active back end,
// names from the process-wide mapping and the machine's axis map.
#include "core/Error.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/StopTexts.h"
#include "machine/AxisMap.h"
#include "machine/BackEnd.h"
#include "machine/ParaFileFixture.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

constexpr int X = 1, Y = 2, Z = 3;

class StopTextsTest : public test::ParaFileFixture {
protected:
    void SetUp() override
    {
        mapping_.ReadMapping(*FileWith("NumInputs=0\nNumOutputs=0\n", "MappingTable.txt"));
        savedMap_ = GetAxisMap();
        GetAxisMap().Build({X, Y, Z, X}); // X with a slave on channel 3; A..W unused
        SetActiveBackEnd(&backEnd_);
    }
    void TearDown() override
    {
        SetActiveBackEnd(nullptr);
        GetAxisMap() = savedMap_;
        mapping_.ReadMapping(*FileWith("NumInputs=0\nNumOutputs=0\n", "MappingTable.txt"));
    }
    static std::string Text(int code, int detail = 0) { return ErrorText(Error_t(code).SetArg(detail)); }

    IoMapping& mapping_ = GetIoMapping(); // installs the composer
    test::FakeBackEnd backEnd_;
    AxisMap savedMap_;
};

TEST_F(StopTextsTest, SwitchesNameWhatTriggered)
{
    EXPECT_EQ(Text(kErrEmergencyStop), "emergency stop switch triggered");
    EXPECT_EQ(Text(kErrLimitSwitch), "limit or home switch triggered");

    backEnd_.inputs[41] = true; // limit+ of Y
    EXPECT_EQ(Text(kErrEmergencyStop), "limit or home switch triggered: limit+ axis Y");
    backEnd_.inputs[20] = true; // limit- of X comes first, named by its master channel
    EXPECT_EQ(Text(kErrLimitSwitch), "limit or home switch triggered: limit- axis X(m)");
    backEnd_.inputs[1] = true; // the e-stop wins over the code
    EXPECT_EQ(Text(kErrLimitSwitch), "emergency stop switch triggered");

    backEnd_.inputs.clear();
    backEnd_.inputs[44] = true; // axis 4 (B) is not used
    EXPECT_EQ(Text(kErrLimitSwitch), "limit or home switch triggered");

    SetActiveBackEnd(nullptr); // nothing to read: the code stays
    EXPECT_EQ(Text(kErrLimitSwitch), "limit or home switch triggered");
}

// A latch no input explained: what is known is said, unless an input read now tells more.
TEST_F(StopTextsTest, AnUnreadStopSaysAnInputWasTooBriefToRead)
{
    const std::string unread =
        "a stop input (e-stop, limit or probe) was active too briefly to be read: handled as an emergency stop";
    EXPECT_EQ(Text(kErrEmergencyStop, kEstopUnread), unread);
    backEnd_.inputs[1] = true;
    EXPECT_EQ(Text(kErrEmergencyStop, kEstopUnread), "emergency stop switch triggered");
    backEnd_.inputs.clear();
    backEnd_.inputs[41] = true;
    EXPECT_EQ(Text(kErrEmergencyStop, kEstopUnread), "limit or home switch triggered: limit+ axis Y");
    SetActiveBackEnd(nullptr);
    EXPECT_EQ(Text(kErrEmergencyStop, kEstopUnread), unread);
    LiveErrorText composer = SetLiveErrorText(nullptr);
    EXPECT_EQ(Text(kErrEmergencyStop, kEstopUnread), unread) << "without the composer too";
    EXPECT_EQ(Text(kErrEmergencyStop), "emergency stop switch triggered");
    SetLiveErrorText(std::move(composer));
}

TEST_F(StopTextsTest, AlarmInputsTakeTheirMappedNames)
{
    EXPECT_EQ(Text(kErrAlarmInput1), "Alarm triggered: alarm 1");
    mapping_.ReadMapping(*FileWith("inSignal_00=2\ninName_00=coolant pump\ninPin_00=-1\ninInvert_00=0\n"
                                   "NumInputs=1\nNumOutputs=0\n",
                                   "MappingTable.txt"));
    EXPECT_EQ(Text(kErrAlarmInput1), "Alarm triggered: coolant pump");

    mapping_.ClearSignals(); // no signal known
    EXPECT_EQ(Text(kErrAlarmInput1), "alarm input #1 triggered");
    EXPECT_EQ(Text(kErrAlarmInput2), "alarm input #2 triggered");
}

TEST_F(StopTextsTest, ServoTextListsUsedAxesOnly)
{
    EXPECT_EQ(Text(kErrServoNotReady, 0b101), "servo drive of axis X, Z is not ready");
    EXPECT_EQ(Text(kErrServoNotReady, 0b111111000), "one or more servo drives not ready");
    EXPECT_EQ(Text(kErrServoNotReady, 0), "one or more servo drives not ready");
}

TEST_F(StopTextsTest, TranslatedBeforeFilling)
{
    Translator previous = SetTranslator([](const char* english) {
        const std::string text(english);
        if (text == "servo drive of axis %s is not ready")
            return std::string("Antrieb %s nicht bereit");
        if (text == "limit or home switch triggered")
            return std::string("Endschalter");
        return text;
    });
    EXPECT_EQ(Text(kErrServoNotReady, 0b10), "Antrieb Y nicht bereit");
    backEnd_.inputs[32] = false;
    backEnd_.inputs[42] = true;
    EXPECT_EQ(Text(kErrLimitSwitch), "Endschalter: limit+ axis Z");
    SetTranslator(std::move(previous));
}

} // namespace
} // namespace talvex
