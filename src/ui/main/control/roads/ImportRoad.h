#pragma once
// "Import Drawing" of the main window without the toolkit: the right and the guards, the file
// chooser, the hot-wire dialog of a foam cutter, the importer chain, the horseshoe's screen mode
// and the load of the written program. The window fills ImportWindowPort; GUI thread only.
#include "importers/DrawingImport.h"
#include "ui/main/control/roads/FileCommandPort.h"

#include <optional>
#include <string>

class wxWindow;

namespace talvex {

class ImportWindowPort : public FileCommandPort {
public:
    // The program chooser on `folder` (when not empty) with the drawing filter; nothing on Cancel.
    virtual std::optional<Chosen> ChooseDrawing(const std::string& folder) = 0;
    // The hot-wire dialog, modal; its result is not used.
    virtual void ShowHotwireDialog() = 0;
    // The busy cursor while importers read and convert.
    virtual void SetBusy(bool busy) = 0;
    virtual wxWindow* DialogParent() = 0;
    virtual int GetGuiMode() = 0;
    virtual void SetGuiMode(int mode) = 0;
    // The main window's size and position again from its slot of the GUI settings.
    virtual void RestoreWindowGeometry() = 0;
    virtual void LoadNcFile(const std::string& program, const std::string& source) = 0;
};

class ImportRoad {
public:
    static constexpr int kFoamCutter = 4;
    static constexpr int kHorseshoeGuiMode = 2;

    ImportRoad(ImportWindowPort& window, const DrawingImportChain& chain) : window_(window), chain_(chain) {}

    // Imports `name`, or a drawing the operator chooses when it is empty (`name` then holds the
    // chosen path). True when a program was loaded.
    bool ImportDrawing(std::string& name);

private:
    void EnterHorseshoeMode();

    ImportWindowPort& window_;
    const DrawingImportChain& chain_;
};

// The importers in their order, as the main window asks them. The horseshoe import shows its
// workpiece in `view` when given.
class HorseshoeView;
DrawingImportChain StandardImportChain(HorseshoeView* view);

} // namespace talvex
