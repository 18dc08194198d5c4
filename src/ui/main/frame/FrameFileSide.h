#pragma once
// The main window's file workflows put together: the toolkit's folder watcher behind the
// watched-folder rules, the drawing import road and program editing over the window's choosers,
// dialogs and 3-D view. Created by the window on first use; GUI thread only.
#include "importers/DrawingImport.h"
#include "importers/horseshoe/HorseshoeView.h"
#include "ui/main/control/roads/FileWatch.h"
#include "ui/main/control/roads/ImportRoad.h"
#include "ui/main/control/roads/ProgramEditing.h"

#include <functional>
#include <memory>
#include <string>
#include <wx/event.h>
#include <wx/fswatcher.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace talvex {

class GCodeGrafic;
class Talvex2Frame;

// The toolkit's watcher of one folder, its events turned into raw file events. The toolkit
// needs a running event loop when the first folder is watched.
class FolderWatcher : public wxEvtHandler {
public:
    using Sink = std::function<void(const std::string& path, FileEventKind kind)>;
    explicit FolderWatcher(Sink sink);
    ~FolderWatcher() override;
    // Replaces the watched folder; false when the toolkit cannot watch it.
    bool Watch(const std::string& folder);

private:
    void OnEvent(wxFileSystemWatcherEvent& event);

    Sink sink_;
    std::unique_ptr<wxFileSystemWatcher> watcher_;
};

// The 3-D view as the horseshoe import sees it.
class GraficHorseshoeView : public HorseshoeView {
public:
    explicit GraficHorseshoeView(GCodeGrafic& grafic) : grafic_(grafic) {}
    bool LoadWorkpieceModel(const std::string& path) override;
    std::string ModelError() const override;
    void GetWorkpieceBounds(Vector3D& min, Vector3D& max) const override;
    void SetWorkpieceOffset(const Vector3D& offset) override;
    void SetMarkedTool(int tool) override;

private:
    GCodeGrafic& grafic_;
};

class FrameFileSide final : public FileWatchPort, public ImportWindowPort, public EditWindowPort {
public:
    explicit FrameFileSide(Talvex2Frame& frame);
    ~FrameFileSide() override;
    FrameFileSide(const FrameFileSide&) = delete;
    FrameFileSide& operator=(const FrameFileSide&) = delete;

    FileWatch watch;
    ImportRoad import;
    ProgramEditing editing;

    // FileWatchPort
    int WatchFileMode() override;
    bool IsMachineRunning() override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void LoadNcFile(const std::string& path) override;
    void ImportDrawing(const std::string& path) override;
    void WatchFolder(const std::string& folder) override;
    // ImportWindowPort
    bool CheckRight(RightId right, bool silent) override;
    void SuspendInputDevices() override;
    void ResumeInputDevices() override;
    std::optional<FileCommandPort::Chosen> ChooseDrawing(const std::string& folder) override;
    void ShowHotwireDialog() override;
    void SetBusy(bool busy) override;
    wxWindow* DialogParent() override;
    int GetGuiMode() override;
    void SetGuiMode(int mode) override;
    void RestoreWindowGeometry() override;
    void LoadNcFile(const std::string& program, const std::string& source) override;
    // EditWindowPort
    std::string LoadedProgram() override;
    void IgnoreNextFileEvent(bool ignore) override;
    void ClearProgramList() override;
    std::optional<std::string> RunEditor(const std::string& path, const std::optional<std::string>& text) override;
    bool StartExternal(const std::vector<std::string>& argv, std::string& error,
                       std::function<void()> ended) override;
    void ShowError(const std::string& text, const std::string& caption) override;
    std::optional<FileCommandPort::Chosen> ChooseNewFile(const std::string& folder) override;
    ChangedFileChoice AskChangedFile(const std::string& path) override;

private:
    void OnRawEvent(const std::string& path, FileEventKind kind);
    void OnSettleTimer(wxTimerEvent& event);
    void OnEditorTimer(wxTimerEvent& event);

    Talvex2Frame& frame_;
    std::unique_ptr<GraficHorseshoeView> horseshoeView_;
    DrawingImportChain chain_;
    std::unique_ptr<FolderWatcher> folderWatcher_;
    wxTimer settleTimer_;
    // The external editor: looked for every tick until it has ended; the window is disabled
    // meanwhile.
    ChildProgram editor_;
    std::function<void()> editorEnded_;
    std::unique_ptr<wxWindowDisabler> editorDisabler_;
    wxTimer editorTimer_;
};

} // namespace talvex
