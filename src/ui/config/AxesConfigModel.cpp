/*
 * Carries one axis record between its stored per-second values and the page's texts, which may be
 * per minute. Every change takes a copy of the control values from page_.Get, edits the copy and
 * hands it back with page_.Put. Show sets the two things ReadBack depends on: shownLetter_, which
 * leads to the record, and factor_, by which velocities were multiplied. So when the letter or
 * unit changes, ReadBack has to run before Show, or the old texts would be stored under the wrong
 * axis or scale.
 */
#include "ui/config/AxesConfigModel.h"

#include "core/EntryRule.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/AxisParameters.h"
#include "ui/config/ConfigFields.h"
#include "ui/config/ConfigModel.h"

#include <algorithm>

namespace talvex {

namespace {

constexpr double kMaxStepRate = 1600000.0; // steps per second the module can put out
constexpr double kMaxRampTime = 1.5;       // seconds
constexpr double kInsideOffsetMinimum = -1000.0;

// The ranges at the time factor 1.
constexpr std::array<AxisFieldRange, kAxisFieldCount> kBaseRanges = {{
    {1, 10000000},          // resolution
    {0.001, 100000},        // max. velocity
    {0.001, 1000},          // homing velocity
    {0.001, 1000},          // inching velocity
    {1, 100000},            // e-stop acceleration
    {1, 100000},            // work acceleration
    {0, 100},               // max. jerk
    {-10000000, 10000000},  // min. position
    {-10000000, 10000000},  // max. position
    {-1000000, 1000000},    // home switch position
    {0, 1000},              // home offset (master)
    {0, 1000},              // home offset (slave)
    {0.01, 100},            // home switch tolerance
    {0, 1},                 // backlash
}};

// These fields are multiplied by factor_ for display, so their upper limits have to grow with it.
// The jerk field belongs here because MaxJumpVel is scaled like a velocity.
constexpr std::array<AxisField, 4> kVelocityFields = {kMaxVelocityField, kRefVelocityField, kInchingField,
                                                      kMaxJerkField};

std::string Number(double value)
{
    return FormatFixed(value, 9, true);
}

} // namespace

AxesConfigModel::AxesConfigModel(ConfigModel& model, AxisPagePort& page) : model_(model), page_(page) {}

AxisPageValues AxesConfigModel::InitialValues()
{
    AxisPageValues v;
    // The table is indexed by AxisField, so its rows must keep the order of the enum.
    v.range = kBaseRanges;
    v.enabled.fill(true);
    // These four depend on the record or the map, so they stay disabled until Show has one to
    // decide from.
    for (AxisField f : {kInchingField, kHomePositionField, kBacklashField, kSlaveOffsetField})
        v.enabled[f] = false;
    v.homeSwitchMode = 1;
    v.signalType = 0;
    return v;
}

int& AxesConfigModel::LastShownIndex()
{
    // Static, so the position outlives the model and a later dialog in the same process finds it.
    static int index = 0;
    return index;
}

void AxesConfigModel::Load(AxisChoiceControl* selectAxis)
{
    // Bit 0 of the mask is left out here and in MapChanged; both must use the same mask or the
    // list would change its entries on a map rebuild.
    AxisChoiceBind(selectAxis_, model_.Map().Mask() & ~1u, selectAxis, "-");
    // The remembered position can lie past the end when fewer letters are assigned than before;
    // then it is not applied and Show settles the selection.
    if (selectAxis && LastShownIndex() >= 0 && LastShownIndex() < selectAxis->GetCount())
        selectAxis->SetSelection(LastShownIndex());
    // Must precede Show, which starts from what the page holds and rewrites only part of it.
    page_.Put(InitialValues());
    Show();
}

AxisRecord* AxesConfigModel::ShownRecord() const
{
    if (shownLetter_ <= 0 || shownLetter_ >= kLetterCodeCount)
        return nullptr;
    const int axis = model_.Map().AxisOfLetter(shownLetter_);
    // The channel is looked up on every call, so after a map change the same letter leads to its
    // new record, or to null once it has no channel in 0..8.
    return axis >= 0 && axis < 9 ? &model_.Axes().Axes[static_cast<std::size_t>(axis)] : nullptr;
}

void AxesConfigModel::UpdateUnits(AxisPageValues& v)
{
    // A stored 10 mm/s is shown as 600 mm/min with the factor 60, and the maximum of 100000
    // becomes 6000000. The minima are not scaled.
    factor_ = v.unit == 1 ? 60.0 : 1.0;
    // Scaled from the base table, not from the range in v, so repeated calls do not multiply the
    // factor up.
    for (AxisField f : kVelocityFields)
        v.range[f].maximum = kBaseRanges[f].maximum * factor_;
    // Asks the list and not shownLetter_, because Show calls this before it has taken over the new
    // letter.
    const bool rotary = IsRotaryAxisLetter(AxisChoiceGetSelected(selectAxis_));
    const char* distance = rotary ? "^0" : "mm";
    v.distanceUnit = Translate(distance);
    v.resolutionUnit = Translate(rotary ? "steps/^0" : "steps/mm");
    v.accelerationUnit = Translate(rotary ? "^0/s^2" : "mm/s^2");
    v.unitEntries = {Translate(rotary ? "^0/s" : "mm/s"), Translate(rotary ? "^0/min" : "mm/min")};
    v.velocityUnit = v.unitEntries[factor_ > 1.0 ? 1 : 0];
}

void AxesConfigModel::Show()
{
    AxisPageValues v = page_.Get();
    AxisChoiceControl* list = selectAxis_.control;
    if (list) {
        const int count = list->GetCount();
        // Covers both no selection and one past the end of a list that became shorter.
        if (count > 0 && (list->GetSelection() < 0 || list->GetSelection() >= count))
            list->SetSelection(0);
        if (list->GetSelection() >= 0)
            LastShownIndex() = list->GetSelection();
    }
    // Has to come before the velocity texts, which are multiplied by the factor_ set here.
    UpdateUnits(v);
    const int letter = AxisChoiceGetSelected(selectAxis_);
    const int axis = letter > 0 ? model_.Map().AxisOfLetter(letter) : -1;
    if (axis < 0 || axis >= 9) {
        page_.Put(v);
        return;
    }
    // Set only once a record is certain to be shown. On the return above, the fields keep the
    // earlier axis's text, and the letter stays with them.
    shownLetter_ = letter;
    const AxisRecord& r = model_.Axes().Axes[static_cast<std::size_t>(axis)];
    // The texts below come from the program. With the flags cleared, Read takes them unclamped and
    // does not report a change.
    v.edited.fill(false);
    v.text[kResolutionField] = Number(r.Resolution);
    v.text[kMaxVelocityField] = Number(r.MaxVelocity * factor_);
    v.text[kRefVelocityField] = Number(r.RefVelocity * factor_);
    // A stored inching velocity of 0 stands for the cleared box; ReadBack writes it that way.
    ShowInching(v, r, r.RefInching > 0);
    v.text[kStopAccelField] = Number(r.StopAcceler);
    v.text[kWorkAccelField] = Number(r.WorkAcceler);
    v.text[kMaxJerkField] = Number(r.MaxJumpVel * factor_);
    v.text[kMinPositionField] = Number(r.MinPosition);
    v.text[kMaxPositionField] = Number(r.MaxPosition);
    v.text[kRefOffsetField] = Number(r.RefOffset);
    v.text[kSlaveOffsetField] = Number(r.SlaveOffset);
    const bool hasSlave = model_.Map().SlaveChannel(axis) >= 0;
    v.enabled[kSlaveOffsetField] = hasSlave;
    v.slaveEnabled = hasSlave;
    v.text[kToleranceField] = Number(r.RefTolerance);
    v.text[kBacklashField] = Number(r.Backlash);
    v.enabled[kBacklashField] = model_.Axes().BacklashEna != 0;
    v.display = r.DisplayAxis;
    v.handwheel = r.HandwheelAxis;
    v.dirInverted = r.DirInverted;
    // Without a slave the box mirrors the master's direction. ReadBack skips it then, so the
    // mirrored value does not reach SlaveInverted.
    v.slaveInverted = hasSlave ? r.SlaveInverted : r.DirInverted;
    v.homeSwitchMode = ChoiceEntry(r.HomeSwitchMode, kHomeSwitchModes);
    v.homeExclude = r.HomeExclude;
    // Needs the home switch mode and both offset texts already in v, since it reads them and may
    // replace the offsets.
    UpdateLimitField(v, r);
    v.signalType = ChoiceEntry(r.SignalType, kSignalTypes);
    page_.Put(v);
}

// With the box cleared the default velocity is still shown, but disabled; ReadBack then stores 0
// and not this text.
void AxesConfigModel::ShowInching(AxisPageValues& v, const AxisRecord& r, bool on) const
{
    // Ticking starts from the stored inching velocity when there is one.
    const double inching = on && r.RefInching > 0 ? r.RefInching : r.DefaultInchingVelocity();
    v.text[kInchingField] = Number(inching * factor_);
    v.edited[kInchingField] = false;
    v.enabled[kInchingField] = on;
    v.inching = on;
}

void AxesConfigModel::UpdateLimitField(AxisPageValues& v, const AxisRecord& r) const
{
    // The mode comes from the page, so a new choice takes effect before it is stored in the
    // record.
    const int mode = v.homeSwitchMode;
    if (mode == 0) {
        v.text[kHomePositionField].clear();
        v.edited[kHomePositionField] = false;
        v.enabled[kHomePositionField] = false;
        return;
    }
    double value = 0;
    bool editable = false;
    if (mode == 1) {
        value = r.MinPosition;
    } else if (mode == 2) {
        value = r.MaxPosition;
    } else {
        // The lower limit last: it wins when the limits are crossed.
        value = r.HomePosition;
        // With limits -100 and 300, a home position of 500 is shown as 300. With crossed limits
        // 200 and 100, a position of 150 first drops to 100 and then rises to 200.
        if (value > r.MaxPosition)
            value = r.MaxPosition;
        if (value < r.MinPosition)
            value = r.MinPosition;
        editable = true;
    }
    v.text[kHomePositionField] = Number(value);
    v.edited[kHomePositionField] = false;
    v.enabled[kHomePositionField] = editable;
    for (AxisField f : {kRefOffsetField, kSlaveOffsetField}) {
        v.range[f].minimum = editable ? kInsideOffsetMinimum : 0.0;
        // An offset of -5 is fine for an inside switch, but after a change to mode 1 the minimum
        // is 0 and the text becomes "0.0".
        if (!editable && TextToDoubleOr0(v.text[f]) < 0) {
            v.text[f] = "0.0";
            v.edited[f] = false;
        }
    }
}

// The result is in the displayed unit, so callers divide velocities by factor_. At factor 60 a
// typed maximum velocity of 7000000 is cut to 6000000, which the caller stores as 100000 per
// second.
double AxesConfigModel::Read(const AxisPageValues& v, AxisField field) const
{
    const EntryRule rule = EntryRule::Float(v.range[field].minimum, v.range[field].maximum);
    if (v.edited[field])
        model_.SetModified();
    return ReadNumberText(v.text[field], v.edited[field], rule);
}

bool AxesConfigModel::Ask(const char* question) const
{
    return model_.Questions().AskYesNo(Translate(question), Translate("Axis Configuration"));
}

void AxesConfigModel::Notice(const char* notice, const char* limit) const
{
    // The limit is handed over twice because both notices name it twice; a new notice needs
    // exactly two %s.
    const std::string value = Translate(limit);
    model_.Questions().ShowMessage(FormatTranslated(notice, value.c_str(), value.c_str()),
                                   Translate("Axis Configuration"));
}

// The record is filled step by step and keeps what was read even when the result is false. A
// declined correction does not end the reading, so the later fields are still stored.
bool AxesConfigModel::ReadBack()
{
    AxisRecord* record = ShownRecord();
    if (!record)
        return true;
    AxisRecord& r = *record;
    const AxisPageValues v = page_.Get();
    bool result = true;
    r.Resolution = Read(v, kResolutionField);
    r.MaxVelocity = Read(v, kMaxVelocityField) / factor_;
    r.RefVelocity = Read(v, kRefVelocityField) / factor_;
    // Homing is checked before inching because the second check uses its result. With maximum 50,
    // homing 80 and inching 60, accepting the first limit sets homing to 50, and only then is
    // inching found too high.
    if (r.RefVelocity > r.MaxVelocity) {
        if (Ask("The homing velocity of the axis has to be smaller than the max.\nvelocity. Do you like to "
                "limit the homing velocity accordingly?"))
            r.RefVelocity = r.MaxVelocity;
        else
            result = false;
    }
    r.RefInching = v.inching ? Read(v, kInchingField) / factor_ : 0.0;
    if (r.RefInching > r.RefVelocity) {
        if (Ask("The inching velocity of the axis has to be smaller than the homing\nvelocity. Do you like "
                "to limit the inching velocity accordingly?"))
            r.RefInching = r.RefVelocity;
        else
            result = false;
    }
    r.StopAcceler = Read(v, kStopAccelField);
    r.WorkAcceler = Read(v, kWorkAccelField);
    r.MaxJumpVel = Read(v, kMaxJerkField) / factor_;
    r.MinPosition = Read(v, kMinPositionField);
    r.MaxPosition = Read(v, kMaxPositionField);
    // Comes before the home position is limited, so that a swap has already put the limits in
    // order.
    if (r.MinPosition > r.MaxPosition) {
        if (Ask("Max. position has to be greater than min. position of the\naxis. Do you like to swap the "
                "two values to correct this?"))
            std::swap(r.MinPosition, r.MaxPosition);
        else
            result = false;
    }
    r.HomePosition = Read(v, kHomePositionField);
    if (r.HomePosition > r.MaxPosition)
        r.HomePosition = r.MaxPosition;
    if (r.HomePosition < r.MinPosition)
        r.HomePosition = r.MinPosition;
    r.RefOffset = Read(v, kRefOffsetField);
    r.SlaveOffset = Read(v, kSlaveOffsetField);
    r.RefTolerance = Read(v, kToleranceField);
    r.Backlash = Read(v, kBacklashField);
    r.DisplayAxis = v.display;
    r.HandwheelAxis = v.handwheel;
    r.DirInverted = v.dirInverted;
    // Only a box the operator could use is stored; otherwise the record keeps its own slave
    // direction.
    if (v.slaveEnabled)
        r.SlaveInverted = v.slaveInverted;
    r.HomeSwitchMode = ChoiceValue(v.homeSwitchMode, r.HomeSwitchMode);
    r.HomeExclude = v.homeExclude;
    r.SignalType = ChoiceValue(v.signalType, r.SignalType);

    // 1000 steps/mm at 2000 mm/s would need 2000000 steps per second, so the velocity drops to
    // 1600 mm/s. A resolution of 0 cannot pass this test, which keeps the division below from
    // dividing by zero.
    if (r.Resolution * r.MaxVelocity > kMaxStepRate) {
        Notice("Resolution and max. velocity settings would result in an\noutput frequency greater than "
               "%s. Since hardware limitations\ndo not allow this, velocity will be limited to %s "
               "divided\nby the resolution.",
               "1.6MHz");
        r.MaxVelocity = kMaxStepRate / r.Resolution;
    }
    // Without an acceleration the ramp never ends.
    const bool rampTooLong = r.WorkAcceler == 0 ? r.MaxVelocity > 0 : r.MaxVelocity / r.WorkAcceler > kMaxRampTime;
    // Uses the velocity already cut by the step rate. 200 mm/s at 100 mm/s^2 takes 2 seconds, so
    // 150 mm/s remain; with an acceleration of 0 the velocity becomes 0. Neither hardware limit
    // changes the result.
    if (rampTooLong) {
        Notice("Max. Velocity and work acceleration settings would result in an\nacceleration ramp time "
               "greater than %s. Since hardware\nlimitations do not allow this, velocity will be limited "
               "to\nacceleration times %s.",
               "1.5 seconds");
        r.MaxVelocity = r.WorkAcceler * kMaxRampTime;
    }
    return result;
}

void AxesConfigModel::SelectionChanged()
{
    // The list and the unit already hold the new choice, but shownLetter_ and factor_ still
    // describe the old texts. The result is ignored: a declined correction does not hold back the
    // change.
    ReadBack();
    Show();
}

void AxesConfigModel::MapChanged()
{
    // Show below refills the fields from the record, so typed text survives only if ReadBack
    // stored it beforehand.
    AxisChoiceSync(selectAxis_, model_.Map().Mask() & ~1u);
    // A letter no longer assigned leaves no selection: Show then takes the first.
    if (shownLetter_ > 0)
        AxisChoiceSetSelected(selectAxis_, shownLetter_);
    Show();
}

void AxesConfigModel::InchingToggled(bool on)
{
    AxisRecord* r = ShownRecord();
    if (!r)
        return;
    AxisPageValues v = page_.Get();
    // Stored first so that ShowInching works on a record with the homing velocity now on the page.
    r->RefVelocity = Read(v, kRefVelocityField) / factor_;
    ShowInching(v, *r, on);
    page_.Put(v);
    // The box has no edited flag that Read could notice, so the change is reported here.
    model_.SetModified();
}

void AxesConfigModel::HomeSwitchModeChanged()
{
    const AxisRecord* r = ShownRecord();
    if (!r)
        return;
    AxisPageValues v = page_.Get();
    UpdateLimitField(v, *r);
    page_.Put(v);
}

} // namespace talvex
