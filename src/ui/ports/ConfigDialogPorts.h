#pragma once
// The setup dialogs of the "Configuration", "&File" and "Support" menus as their commands see
// them: each is shown modally and asked for its answers before it is destroyed. The window makes
// them.
#include "core/Matrix3x3.h"
#include "ui/ports/DialogPorts.h"

#include <memory>

namespace talvex {

// "Machine...": works on copies of the parameters.
class ConfigDialogPort {
public:
    virtual ~ConfigDialogPort() = default;
    virtual int ShowModal() = 0;
    // The edited values into the global parameters and their files.
    virtual void SaveConfiguration() = 0;
};

// "Workpiece Offsets".
class OffsetDialogPort {
public:
    virtual ~OffsetDialogPort() = default;
    virtual int ShowModal() = 0;
    // False when "ParameterTable.txt" could not be written; the values are in force all the same.
    virtual bool SaveOffsets() = 0;
};

// The PWM calibration, which drives the PWM output while it is open.
class CalibPwmDialogPort {
public:
    virtual ~CalibPwmDialogPort() = default;
    virtual int ShowModal() = 0;
    // False when "ParameterTable.txt" could not be written; the values are in force all the same.
    virtual bool SaveCalibration() = 0;
};

// "Axis Compensation Matrix".
class MatrixDialogPort {
public:
    virtual ~MatrixDialogPort() = default;
    virtual void SetMatrix(const Matrix3x3& matrix) = 0;
    virtual int ShowModal() = 0;
    virtual Matrix3x3 GetMatrix() = 0;
};

// The lead-screw tables, edited in memory.
class SpindleMapDialogPort {
public:
    virtual ~SpindleMapDialogPort() = default;
    virtual int ShowModal() = 0;
};

// "GUI-Settings".
class GuiSettingsDialogPort {
public:
    virtual ~GuiSettingsDialogPort() = default;
    virtual int ShowModal() = 0;
    // Its controls into the global GUI settings.
    virtual void TransferFromControls() = 0;
};

// The camera setup.
class CamViewDialogPort {
public:
    virtual ~CamViewDialogPort() = default;
    // Position and size from, or into, a window slot of the GUI settings.
    virtual void RestoreGeometry(int slot) = 0;
    virtual void StoreGeometry(int slot) = 0;
    virtual int ShowModal() = 0;
    // Gives the dialog's display slot at the camera back.
    virtual void CloseCamera() = 0;
};

// The settings file dialog: chooses the file and the groups and reads or writes it itself.
class ParaFileDialogPort {
public:
    virtual ~ParaFileDialogPort() = default;
    // Shown modally until an import succeeded or the operator cancelled.
    virtual void SetupImport() = 0;
    // Shown modally with the groups of the mask preselected.
    virtual void SetupExport(int groups) = 0;
    // Tests of the groups an import really read; all false after a cancel.
    virtual bool IncludesModuleAddresses() = 0; // 0x80
    virtual bool IncludesMachineOrIo() = 0;     // 0x1 or 0x40
    virtual bool IncludesMacros() = 0;          // 0x200
    virtual bool IncludesOffsets() = 0;         // 0x4
    virtual bool IncludesToolList() = 0;        // 0x2
    virtual bool IncludesUserVariables() = 0;   // 0x20
};

// "Logfile output filter".
class LogDialogPort {
public:
    virtual ~LogDialogPort() = default;
    virtual void SetCategoryMask(int mask) = 0;
    virtual void SetPriority(int level) = 0;
    virtual int ShowModal() = 0;
    virtual int GetCategoryMask() = 0;
    // -1 when no entry is selected.
    virtual int GetPriority() = 0;
};

// "MODBUS Configuration": edits the live Modbus master.
class ModbusDialogPort {
public:
    virtual ~ModbusDialogPort() = default;
    // Position and size from, or into, a window slot of the GUI settings.
    virtual void RestoreGeometry(int slot) = 0;
    virtual void StoreGeometry(int slot) = 0;
    virtual int ShowModal() = 0;
    // The line settings into the master and the table into "ModbusTable.txt".
    virtual void SaveSettings() = 0;
};

// Makes each dialog with the main window as its parent.
class ConfigDialogFactory {
public:
    virtual ~ConfigDialogFactory() = default;
    virtual std::unique_ptr<ConfigDialogPort> MakeConfigDialog() = 0;
    virtual std::unique_ptr<OffsetDialogPort> MakeOffsetDialog() = 0;
    virtual std::unique_ptr<CalibPwmDialogPort> MakeCalibPwmDialog() = 0;
    virtual std::unique_ptr<MatrixDialogPort> MakeMatrixDialog() = 0;
    virtual std::unique_ptr<SpindleMapDialogPort> MakeSpindleMapDialog() = 0;
    virtual std::unique_ptr<GuiSettingsDialogPort> MakeGuiSettingsDialog() = 0;
    virtual std::unique_ptr<CamViewDialogPort> MakeCamViewDialog() = 0;
    virtual std::unique_ptr<ParaFileDialogPort> MakeParaFileDialog() = 0;
    virtual std::unique_ptr<LogDialogPort> MakeLogDialog() = 0;
    virtual std::unique_ptr<ModbusDialogPort> MakeModbusDialog() = 0;
};

} // namespace talvex
