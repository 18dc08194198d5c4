/*
 * Edits one axis channel's absolute encoder settings in private members and hands them over in one
 * go. SetAxis fills the members and must come first, since Save writes to the channel it recorded.
 * The select calls and ChangeRegister alter only these members, and UpdateFields refreshes the
 * register texts after a change of step mode or register. Save asks CheckSave, then updates the
 * live objects and writes both files.
 */
#include "ui/setup/AxisOptions.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "io/Modbus.h"
#include "machine/AxisParameters.h"

namespace talvex {

AxisOptions::AxisOptions(AxisOptionsPort& port)
    : AxisOptions(port, GetModbus(), GetAxisParameters(), GetParameterFile(ParamFile::ParameterTable),
                  GetParameterFile(ParamFile::ModbusTable))
{
}

AxisOptions::AxisOptions(AxisOptionsPort& port, Modbus& master, AxisParameters& axes, ParaFile& parameterFile,
                         ParaFile& modbusFile)
    : port_(port), master_(master), axes_(axes), parameterFile_(parameterFile), modbusFile_(modbusFile)
{
}

void AxisOptions::SetAxis(int axis, const std::string& text)
{
    axis_ = axis;
    text_ = text;
    register_ = master_.GetAxisRegister(axis);
    // Without a register the stored mode is ignored, so the channel opens as incremental.
    stepMode_ = register_ ? master_.GetAxisStepMode(axis) : kIncremental;
    homingOption_ = axes_.AbsEncType;
    UpdateFields();
}

void AxisOptions::SelectStepMode(int mode)
{
    stepMode_ = mode;
    UpdateFields();
}

void AxisOptions::SelectHomingOption(int option)
{
    homingOption_ = option;
}

void AxisOptions::ChangeRegister()
{
    // The picker works on a local pointer, so a cancelled or rejected choice leaves register_ as
    // it was.
    ModbusRegister* chosen = register_;
    if (!port_.PickRegister(chosen))
        return;
    // Only a configured read register can hold a position.
    if (!chosen || chosen->write || master_.FindRegister(chosen->Key()) != chosen)
        return;
    register_ = chosen;
    UpdateFields();
}

bool AxisOptions::CheckSave()
{
    if (SelectedStepMode() == kIncremental || register_)
        return true;
    port_.ShowMessage(Translate("Choose the position register with \"Change...\" first."),
                      Translate("Advanced Axis Configuration"));
    return false;
}

bool AxisOptions::Save()
{
    if (!CheckSave())
        return false;
    const int homing = SelectedHomingOption();
    // With no homing button selected, after a stored 7 for instance, option 0 is saved.
    axes_.AbsEncType = homing < 0 ? 0 : homing;
    axes_.Save(parameterFile_);
    parameterFile_.Write();
    // The register is handed over in incremental mode too, where it may also be null.
    master_.SetAxisRegister(axis_, register_);
    master_.SetAxisStepMode(axis_, SelectedStepMode());
    master_.SaveTable(modbusFile_);
    modbusFile_.Write();
    if (const std::string unwritten = TellUnwritten({&parameterFile_, &modbusFile_}); !unwritten.empty())
        port_.ShowMessage(unwritten, Translate("System error!"));
    return true;
}

AxisOptions::StepMode AxisOptions::SelectedStepMode() const
{
    // Negative and too large values both fall to multi turn, so Save stores a 5 as 2.
    if (stepMode_ == kIncremental)
        return kIncremental;
    return stepMode_ == kSingleTurn ? kSingleTurn : kMultiTurn;
}

int AxisOptions::SelectedHomingOption() const
{
    return homingOption_ >= 0 && homingOption_ < kHomingOptions ? homingOption_ : -1;
}

void AxisOptions::UpdateFields()
{
    if (stepMode_ == kIncremental || !register_ || !register_->device)
        return;
    fields_[kDeviceName] = register_->device->name;
    fields_[kDeviceAddress] = master_.FormatRegValue(register_->device->address, 2);
    fields_[kRegisterName] = register_->name;
    fields_[kRegisterNumber] = master_.FormatRegValue(register_->number, 4);
}

} // namespace talvex
