/*
 * Turns a drawing into a program and loads it. ImportDrawing passes the guards, settles the file
 * name, hands it to the importer chain and gives the resulting program to the window together with
 * its source. A horseshoe drawing also switches the screen mode, which is stored for later starts.
 */
#include "ui/main/control/roads/ImportRoad.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "importers/dxf/DXF_Parser.h"
#include "importers/dxf/SmartWOP_Parser.h"
#include "importers/gerber/Gerber_RS274X.h"
#include "importers/horseshoe/Horseshoe_Import.h"
#include "importers/hpgl/importhpgl.h"
#include "machine/MachineSettings.h"

namespace talvex {

DrawingImportChain StandardImportChain(HorseshoeView* view)
{
    // Each importer has its own slot; only the horseshoe one gets the view, which may be null.
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kHpgl, HpglImporterFactory());
    chain.Set(ImporterSlot::kSmartWop, SmartWopImporterFactory());
    chain.Set(ImporterSlot::kDxf, DxfImporterFactory());
    chain.Set(ImporterSlot::kHorseshoe, HorseshoeImporterFactory(view));
    chain.Set(ImporterSlot::kGerber, GerberImporterFactory());
    return chain;
}

bool ImportRoad::ImportDrawing(std::string& name)
{
    LogMessage(kLogUserActions | 3, "UserAction: ImportDrawing");
    // Asked on every road: the toolbar and the watched folder reach this without the menu.
    if (!window_.CheckRight(Rights::MenuFileOpenDrawing, false))
        return false;
    if (window_.IsMachineRunning())
        return false;
    window_.SuspendInputDevices();
    // The destructor resumes the input devices on every return below, whether cancelled, failed or
    // loaded. It stands after the guards, so a refused call never resumes what it did not suspend.
    struct Resume {
        ImportWindowPort& window;
        ~Resume() { window.ResumeInputDevices(); }
    } resume{window_};

    if (name.empty()) {
        GuiParameters& gui = GetGuiParameters();
        const std::optional<FileCommandPort::Chosen> chosen = window_.ChooseDrawing(gui.ncFilePath);
        if (!chosen)
            return false;
        // The folder is remembered and the caller's name filled in before the import, so both stay
        // changed even when the import fails.
        gui.ncFilePath = chosen->folder;
        name = chosen->path;
    }
    if (GetMachineSettings().MachineType == kFoamCutter) {
        window_.ShowHotwireDialog();
        return false;
    }
    window_.SetBusy(true);
    const DrawingImportResult result = chain_.Import(name, window_.DialogParent());
    window_.SetBusy(false);
    if (result.outcome != DrawingImportResult::Outcome::kConverted)
        return false;
    // The mode changes before the load, so the program arrives in the horseshoe screen.
    if (result.importer == ImporterSlot::kHorseshoe)
        EnterHorseshoeMode();
    window_.LoadNcFile(result.program, name);
    return true;
}

void ImportRoad::EnterHorseshoeMode()
{
    // Already in the mode: neither the settings file nor the window geometry is touched.
    if (window_.GetGuiMode() == kHorseshoeGuiMode)
        return;
    window_.SetGuiMode(kHorseshoeGuiMode);
    // Every later start opens in this mode.
    ParaFile& users = GetParameterFile(ParamFile::Users);
    users.SetString("SpecialGUIMode", "HorseShoe");
    // A failed write is only logged; the mode still holds for this session.
    if (!users.Write())
        LogMessage(kLogAlways | 1, "ImportDrawing: cannot write %s", ParameterFileName(ParamFile::Users));
    window_.RestoreWindowGeometry();
}

} // namespace talvex
