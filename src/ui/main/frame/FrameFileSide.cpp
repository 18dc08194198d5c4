// The main window's file workflows: the watched folder and job queue, "Import Drawing", the
// edit button and "Create NC-File".
#include "ui/main/frame/FrameFileSide.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "machine/MachineSettings.h"
#include "ui/dialogs/common/GCodeEditor.h"
#include "ui/dialogs/import/DxfImportRoad.h"
#include "ui/dialogs/import/GerberImportRoad.h"
#include "ui/dialogs/import/HotwireDialog.h"
#include "ui/dialogs/import/HpglImportRoad.h"
#include "ui/dialogs/import/ImageParser.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/UiText.h"
#include "views/RichTextDisplay.h"
#include "views/TextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <utility>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace talvex {

namespace {

// Ticks of the settling while changes wait.
constexpr int kSettleTickMs = 100;
// Looks for the external editor's end.
constexpr int kEditorTickMs = 100;

} // namespace

// ---- the toolkit's watcher -------------------------------------------------------------------

FolderWatcher::FolderWatcher(Sink sink) : sink_(std::move(sink))
{
    // The object listens to itself: Watch makes it the owner of the toolkit's watcher, so the
    // events arrive here and are passed on to the sink.
    Bind(wxEVT_FSWATCHER, &FolderWatcher::OnEvent, this);
}

// The watcher is a member and still exists while this body runs. It is detached first so that no
// late event is sent to a handler that is being destroyed.
FolderWatcher::~FolderWatcher()
{
    if (watcher_)
        watcher_->SetOwner(nullptr);
}

// Watches one folder at a time and returns whether that worked. The toolkit's watcher is created
// on the first call and reused afterwards.
bool FolderWatcher::Watch(const std::string& folder)
{
    if (!watcher_) {
        // The toolkit hands its inotify source to the active event loop, where the main loop's
        // context serves it from then on; outside a running loop (start-up, a load from a
        // test) a loop of our own takes it.
        std::unique_ptr<wxEventLoop> own;
        // Declared after the loop so that it is destroyed first: the activator puts the previous
        // state back before the loop it activated goes away.
        std::unique_ptr<wxEventLoopActivator> active;
        if (!wxEventLoopBase::GetActive()) {
            own = std::make_unique<wxEventLoop>();
            active = std::make_unique<wxEventLoopActivator>(own.get());
        }
        watcher_ = std::make_unique<wxFileSystemWatcher>();
        watcher_->SetOwner(this);
    }
    // The old folder is dropped before the new one is tried, so after a failed Add nothing is
    // watched.
    watcher_->RemoveAll();
    // DirName reads the whole path as a directory even without a closing slash; otherwise the last
    // part of /data/jobs would be taken for a file name. Add covers the folder itself, not the
    // tree below it.
    const bool added = watcher_->Add(wxFileName::DirName(wxString::FromUTF8(folder)), wxFSW_EVENT_ALL);
    if (!added)
        LogMessage(kLogAlways | 2, "Cannot watch the folder %s", folder.c_str());
    return added;
}

void FolderWatcher::OnEvent(wxFileSystemWatcherEvent& event)
{
    const std::string path = event.GetPath().GetFullPath().utf8_string();
    switch (event.GetChangeType()) {
    case wxFSW_EVENT_CREATE: sink_(path, FileEventKind::kCreated); break;
    case wxFSW_EVENT_MODIFY: sink_(path, FileEventKind::kModified); break;
    case wxFSW_EVENT_DELETE: sink_(path, FileEventKind::kRemoved); break;
    // A rename is reported as two events, the old name's removal first. Renaming part.tmp to
    // part.nc gives kRemoved for part.tmp and then kRenamedTo for part.nc, so a program written
    // under a temporary name is still noticed.
    case wxFSW_EVENT_RENAME:
        sink_(path, FileEventKind::kRemoved);
        sink_(event.GetNewPath().GetFullPath().utf8_string(), FileEventKind::kRenamedTo);
        break;
    default: break; // access, attributes, warnings and errors change no content
    }
}

// ---- the 3-D view for the horseshoe import ----------------------------------------------------

bool GraficHorseshoeView::LoadWorkpieceModel(const std::string& path)
{
    return grafic_.LoadWorkpieceModel(path, false);
}

std::string GraficHorseshoeView::ModelError() const
{
    return grafic_.WorkpieceError();
}

void GraficHorseshoeView::GetWorkpieceBounds(Vector3D& min, Vector3D& max) const
{
    grafic_.GetWorkpieceBounds(min, max);
}

void GraficHorseshoeView::SetWorkpieceOffset(const Vector3D& offset)
{
    grafic_.SetWorkpieceOffset(offset);
}

void GraficHorseshoeView::SetMarkedTool(int tool)
{
    grafic_.SetMarkedTool(tool, true);
}

// ---- the file side ---------------------------------------------------------------------------

FrameFileSide::FrameFileSide(Talvex2Frame& frame)
    : watch(*this, SteadySettleClock()), import(*this, chain_), editing(*this, SystemWallSeconds(), GetUserDataDir()),
      frame_(frame)
{
    // The view is made only here, so if the file side is first used before the canvas exists, the
    // chain gets a null view and keeps it.
    if (frame_.glCanvas1)
        horseshoeView_ = std::make_unique<GraficHorseshoeView>(*frame_.glCanvas1);
    // This assignment replaces the whole chain, so the Set calls have to come after it or their
    // importers would be lost. `import` was given the chain while it was still unfilled, so no
    // import may run before this constructor ends.
    chain_ = StandardImportChain(horseshoeView_.get());
    // The bitmap importer needs the toolkit's image loader, which the chain's library has not.
    chain_.Set(ImporterSlot::kBitmap, BitmapImporterFactory(&frame_));
    // DXF drawings are converted through their dialogs here.
    chain_.Set(ImporterSlot::kDxf, DxfDialogImporterFactory());
    // HP-GL plots through theirs.
    chain_.Set(ImporterSlot::kHpgl, HpglDialogImporterFactory());
    // Gerber photoplots through the dispenser dialog.
    chain_.Set(ImporterSlot::kGerber, GerberDialogImporterFactory());
    settleTimer_.Bind(wxEVT_TIMER, &FrameFileSide::OnSettleTimer, this);
    editorTimer_.Bind(wxEVT_TIMER, &FrameFileSide::OnEditorTimer, this);
}

FrameFileSide::~FrameFileSide()
{
    settleTimer_.Stop();
    editorTimer_.Stop();
}

// Passes each event to the watch logic and keeps the settling timer going while changes wait. A
// running timer is left alone: starting it again would begin its 100 ms anew, and events arriving
// every 50 ms would hold off the tick for as long as they last.
void FrameFileSide::OnRawEvent(const std::string& path, FileEventKind kind)
{
    watch.OnFileEvent(path, kind);
    if (watch.HasPending() && !settleTimer_.IsRunning())
        settleTimer_.Start(kSettleTickMs, wxTIMER_CONTINUOUS);
}

void FrameFileSide::OnSettleTimer(wxTimerEvent&)
{
    // The external editor's saves wait for its end, when the program is loaded again anyway.
    if (editor_.IsRunning())
        return;
    watch.Tick();
    // Stops once nothing is waiting; the next event that leaves something pending starts the timer
    // again.
    if (!watch.HasPending())
        settleTimer_.Stop();
}

int FrameFileSide::WatchFileMode()
{
    return GetMachineSettings().WatchFileMode;
}

bool FrameFileSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

// The caption comes first here, the reverse of FrameConfigSide::AskYesNo.
bool FrameFileSide::AskYesNo(const std::string& caption, const std::string& text)
{
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO | wxCENTRE, &frame_) ==
           wxYES;
}

void FrameFileSide::LoadNcFile(const std::string& path)
{
    frame_.LoadNcFile(path, std::string());
}

void FrameFileSide::LoadNcFile(const std::string& program, const std::string& source)
{
    frame_.LoadNcFile(program, source);
}

void FrameFileSide::ImportDrawing(const std::string& path)
{
    // The window's method takes a reference it may write to, so it gets a copy; a changed name is
    // not passed back to the caller.
    std::string name = path;
    frame_.ImportDrawing(name);
}

// The watcher is created on first use and then only pointed at another folder. A failure shows up
// in the log alone, as the result is not passed on.
void FrameFileSide::WatchFolder(const std::string& folder)
{
    if (!folderWatcher_)
        folderWatcher_ = std::make_unique<FolderWatcher>(
            [this](const std::string& path, FileEventKind kind) { OnRawEvent(path, kind); });
    folderWatcher_->Watch(folder);
}

bool FrameFileSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

void FrameFileSide::SuspendInputDevices()
{
    frame_.SuspendInputDevices();
}

void FrameFileSide::ResumeInputDevices()
{
    frame_.ResumeInputDevices();
}

std::optional<FileCommandPort::Chosen> FrameFileSide::ChooseDrawing(const std::string& folder)
{
    wxFileDialog& chooser = *frame_.programFileDialog;
    // The chooser is File-Open's too: it says which of the two asks.
    chooser.SetMessage(UiText("Import Drawing"));
    // An empty folder leaves the chooser in the directory it last had.
    if (!folder.empty())
        chooser.SetDirectory(wxString::FromUTF8(folder));
    chooser.SetWildcard(UiText(std::string(kDrawingFileWildcard).c_str()));
    if (chooser.ShowModal() != wxID_OK)
        return std::nullopt;
    const wxString path = chooser.GetPath();
    // Returns the file and its folder separately: /data/part.dxf gives that path and /data.
    return FileCommandPort::Chosen{path.utf8_string(), wxFileName(path).GetPath().utf8_string()};
}

void FrameFileSide::ShowHotwireDialog()
{
    // Nothing comes of it yet: no program is made from it.
    HotwireDialog dialog(&frame_);
    dialog.ShowModal();
}

// The toolkit counts nested busy cursors, so each call with true needs one with false, also when
// an import fails.
void FrameFileSide::SetBusy(bool busy)
{
    if (busy) {
        wxBeginBusyCursor();
        // The cursor shows before the importers read.
        wxTheApp->SafeYieldFor(nullptr, wxEVT_CATEGORY_UI);
    } else {
        wxEndBusyCursor();
    }
}

wxWindow* FrameFileSide::DialogParent()
{
    return &frame_;
}

int FrameFileSide::GetGuiMode()
{
    return frame_.guiHandler->GetGuiMode();
}

void FrameFileSide::SetGuiMode(int mode)
{
    frame_.guiHandler->SetGuiMode(mode);
}

void FrameFileSide::RestoreWindowGeometry()
{
    frame_.RestoreWindowGeometry(true);
}

std::string FrameFileSide::LoadedProgram()
{
    return frame_.parser.GetFileName();
}

void FrameFileSide::IgnoreNextFileEvent(bool ignore)
{
    watch.IgnoreNextFileEvent(ignore);
}

void FrameFileSide::ClearProgramList()
{
    frame_.listCtrl4->SetText(nullptr);
    frame_.listCtrl4->SetMode(0);
    frame_.ProgramSide().road.UpdateProgress(0, 0, 3);
}

// Edits either the given text or, without one, the contents of the file. The edited text is
// returned only after OK; cancelling and an unreadable file both give no value. The file is not
// written here, that is up to the caller.
std::optional<std::string> FrameFileSide::RunEditor(const std::string& path, const std::optional<std::string>& text)
{
    GCodeEditor editor(&frame_, true);
    GuiParameters& gui = GetGuiParameters();
    const WindowRestore restore = gui.LoadWindowPosAndSize(kEditorWindow, false);
    // Size and position carry separate flags, so one can be restored without the other.
    if (restore.resize)
        editor.SetSize(restore.width, restore.height);
    if (restore.move)
        editor.Move(restore.x, restore.y);
    // This tests whether a text was given, not whether it has content: an empty string opens an
    // empty editor without reading the file.
    if (text) {
        editor.Custom1->SetTextForEdit(wxString::FromUTF8(*text));
    } else if (!editor.Custom1->LoadForEdit(wxString::FromUTF8(path), false)) {
        // An empty editor saved would wipe the file.
        ShowError(FormatTranslated("Cannot open file %s", path.c_str()), Translate("Edit NC-File"));
        return std::nullopt;
    }
    const int result = editor.ShowModal();
    // The geometry is read while the dialog object still exists and is saved before the result is
    // looked at, so it is remembered after a cancel too.
    const wxRect rect = editor.GetRect();
    gui.SaveWindowPosAndSize(kEditorWindow, rect.width, rect.height, rect.x, rect.y, editor.IsMaximized());
    if (result != wxID_OK)
        return std::nullopt;
    return editor.Custom1->GetText().utf8_string();
}

// Returns as soon as the editor has started; `ended` is called later, from OnEditorTimer. If the
// start fails, `error` is for the caller to show, the window stays enabled and `ended` is never
// called.
bool FrameFileSide::StartExternal(const std::vector<std::string>& argv, std::string& error,
                                  std::function<void()> ended)
{
    if (!editor_.Start(argv, error))
        return false;
    editorEnded_ = std::move(ended);
    // The window takes no input until the editor has ended; its timers, and so the machine's
    // status and e-stop display, go on.
    editorDisabler_ = std::make_unique<wxWindowDisabler>();
    editorTimer_.Start(kEditorTickMs, wxTIMER_CONTINUOUS);
    return true;
}

void FrameFileSide::OnEditorTimer(wxTimerEvent&)
{
    if (!editor_.HasEnded())
        return;
    // The timer stops and the windows are enabled again before the callback runs, since the
    // callback may open message boxes or load a program and needs a window that takes input.
    editorTimer_.Stop();
    editorDisabler_.reset();
    // The stored callback is emptied before it is called, so it may itself start the editor again
    // without the new callback being wiped afterwards.
    if (const std::function<void()> ended = std::exchange(editorEnded_, nullptr))
        ended();
}

void FrameFileSide::ShowError(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_ERROR | wxCENTRE, &frame_);
}

std::optional<FileCommandPort::Chosen> FrameFileSide::ChooseNewFile(const std::string& folder)
{
    wxFileDialog& chooser = *frame_.newFileDialog;
    if (!folder.empty())
        chooser.SetDirectory(wxString::FromUTF8(folder));
    if (chooser.ShowModal() != wxID_OK)
        return std::nullopt;
    const wxString path = chooser.GetPath();
    return FileCommandPort::Chosen{path.utf8_string(), wxFileName(path).GetPath().utf8_string()};
}

ChangedFileChoice FrameFileSide::AskChangedFile(const std::string& path)
{
    wxMessageDialog question(
        &frame_,
        wxString::FromUTF8(FormatTranslated("The file %s was changed on disk since the editor read it.\n"
                                            "Overwrite it with the edited text, or reload it and lose the edits?",
                                            path.c_str())),
        UiText("Edit NC-File"), wxYES_NO | wxCANCEL | wxICON_WARNING | wxCENTRE);
    // Only the labels change; the buttons still return the Yes, No and Cancel codes, so Overwrite
    // arrives as wxID_YES and Reload as wxID_NO.
    question.SetYesNoCancelLabels(UiText("Overwrite"), UiText("Reload"), UiText("Cancel"));
    switch (question.ShowModal()) {
    case wxID_YES: return ChangedFileChoice::kOverwrite;
    case wxID_NO: return ChangedFileChoice::kReload;
    // Closing the box also ends up here, so neither version is given up without an explicit
    // choice.
    default: return ChangedFileChoice::kCancel;
    }
}

// ---- the window's commands -------------------------------------------------------------------

FrameFileSide& Talvex2Frame::FileSide()
{
    if (!fileSide)
        fileSide = std::make_unique<FrameFileSide>(*this);
    return *fileSide;
}

void Talvex2Frame::OnMenuImportDrawing(wxCommandEvent&)
{
    // No file is named, so an empty string goes in, and anything written back to it is dropped.
    std::string name;
    ImportDrawing(name);
}

void Talvex2Frame::OnToolbarImport(wxCommandEvent& event)
{
    OnMenuImportDrawing(event);
}

bool Talvex2Frame::ImportDrawing(std::string& name)
{
    return FileSide().import.ImportDrawing(name);
}

void Talvex2Frame::OnEditProgram(wxCommandEvent&)
{
    FileSide().editing.EditProgram();
}

void Talvex2Frame::OnCreateNcFile(wxCommandEvent&)
{
    FileSide().editing.CreateNewFile();
}

void Talvex2Frame::StartFileWatcher()
{
    FileWatch& watch = FileSide().watch;
    // Later calls do nothing once the watch is started, so a folder changed afterwards has to come
    // through SetWatchedFolder.
    if (!watch.IsStarted())
        watch.Start(GetMachineSettings().WatchFileDir);
}

void Talvex2Frame::SetWatchedFolder(const std::string& path)
{
    FileSide().watch.SetWatchedFolder(path);
}

// Reads the pointer directly and does not call FileSide(), so a mere query never creates the file
// side; without one the answer is false.
bool Talvex2Frame::JobFileFound()
{
    return fileSide && fileSide->watch.JobFileFound();
}

void Talvex2Frame::LoadWatchedFile()
{
    FileSide().watch.LoadWatchedFile();
}

} // namespace talvex
