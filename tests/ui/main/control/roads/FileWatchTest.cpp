// The watched folder on synthetic watcher events, a clock the test moves and a temporary folder:
// settling, the reactions of each "WatchFileMode", and the job queue.
#include "ui/main/control/roads/FileWatch.h"

#include "core/MessageList.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Drives FileWatch without a real watcher or real waiting. A test writes files into a temporary
// folder, hands over the matching events itself, and moves the clock in steps with a tick after
// each. Once a change has settled, FileWatch calls back into this fake window, which writes every
// question, load and import into one ordered list. For a program to count as loaded, onLoad must
// report it back through WatchLoadedFile, as the window would. In mode 4 the path is different: a
// search finds a job, LoadWatchedFile loads it, and JobEnded deletes it and loads the next.
class FakeWatchWindow : public FileWatchPort {
public:
    int WatchFileMode() override { return mode; }
    bool IsMachineRunning() override
    {
        if (running)
            calls.push_back("running");
        return running;
    }
    bool AskYesNo(const std::string& caption, const std::string&) override
    {
        calls.push_back("ask " + caption);
        if (duringQuestion)
            duringQuestion();
        return answer;
    }
    void LoadNcFile(const std::string& path) override
    {
        calls.push_back("load " + fs::path(path).filename().string());
        if (onLoad && unloadable.count(fs::path(path).filename().string()) == 0)
            onLoad(path);
    }
    void ImportDrawing(const std::string& path) override { calls.push_back("import " + fs::path(path).filename().string()); }
    void WatchFolder(const std::string& folder) override { watched.push_back(folder); }

    int mode = 1;
    bool running = false;
    bool answer = true;
    std::function<void()> duringQuestion;
    std::function<void(const std::string&)> onLoad;
    std::set<std::string> unloadable; // file names whose load fails
    std::vector<std::string> calls;
    std::vector<std::string> watched;
};

class FileWatchTest : public ::testing::Test {
protected:
    FileWatchTest() : watch(window, [this] { return now; })
    {
        fs::create_directories(Folder());
    }
    fs::path Folder() const { return dirs.Root() / "cam"; }
    std::string PathOf(const std::string& name) const { return (Folder() / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes = "G0 X1\n")
    {
        // The temporary stream closes at the end of this statement, so the full size is on disk
        // before an event is sent. The file is truncated and rewritten in place, which differs
        // from a save by rename.
        std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << bytes;
        return PathOf(name);
    }
    void Start(int mode)
    {
        // The mode has to be set before Start, because in mode 4 Start already searches the folder
        // for a job.
        window.mode = mode;
        watch.Start(Folder().string() + "/");
    }
    // Lets the quiet time pass with the timer ticking every 100 ms.
    void Settle(int ms = 1000)
    {
        // The default gives ten ticks of 100 ms. The clock moves before each tick, so the last
        // tick sees the full second gone by.
        for (int t = 0; t < ms; t += 100) {
            now += milliseconds(100);
            watch.Tick();
        }
    }
    void Event(const std::string& path, FileEventKind kind) { watch.OnFileEvent(path, kind); }

    TempConfigDir dirs;
    FakeWatchWindow window;
    milliseconds now{1'000'000};
    // Declared last, since it is built from window and its clock reads now. The clock is asked
    // anew each time, so a test moves time by changing now.
    FileWatch watch;
};

// The configured folder is a folder however it is written; a loaded file's folder is its parent.
TEST_F(FileWatchTest, ConfiguredFolderWithOrWithoutTrailingSeparator)
{
    // The folder is reported without a separator at its end, whether it was given with none, one
    // or two. That makes the strings comparable.
    window.mode = 1;
    watch.Start(Folder().string());
    EXPECT_EQ(watch.WatchedFolder(), Folder().string());
    watch.SetWatchedFolder(dirs.Root().string() + "/");
    EXPECT_EQ(watch.WatchedFolder(), dirs.Root().string());
    watch.SetWatchedFolder(Folder().string() + "//");
    EXPECT_EQ(watch.WatchedFolder(), Folder().string());
    // A missing folder, a file or a bare name changes nothing.
    watch.SetWatchedFolder((dirs.Root() / "missing").string());
    // This path exists but is a file, so a check for mere existence would not be enough to keep
    // the old folder.
    watch.SetWatchedFolder(Write("x.nc"));
    watch.SetWatchedFolder("x.nc");
    EXPECT_EQ(watch.WatchedFolder(), Folder().string());
    fs::create_directories(dirs.Root() / "other");
    std::ofstream(dirs.Root() / "other" / "part.nc") << "G0\n";
    // The empty second argument means that the program was not made from a drawing. Loading it
    // moves the watch to its folder here, while in queue mode the folder stays.
    watch.WatchLoadedFile((dirs.Root() / "other" / "part.nc").string(), "");
    EXPECT_EQ(watch.WatchedFolder(), (dirs.Root() / "other").string());
}

// Every write starts the quiet time again. The five writes are 100 ms apart and grow from 10 to 50
// bytes, so nothing may happen until the pause that follows, and then only one question is asked
// for all of them.
TEST_F(FileWatchTest, ManyWritesOfOneSaveAskOnce)
{
    Start(1);
    const std::string program = Write("part.nc");
    watch.WatchLoadedFile(program, "");
    for (int i = 0; i < 5; ++i) {
        Write("part.nc", std::string(static_cast<std::size_t>(10 * (i + 1)), 'x'));
        Event(program, FileEventKind::kModified);
        now += milliseconds(100);
        watch.Tick();
    }
    EXPECT_TRUE(window.calls.empty()) << "acted before the file settled";
    Settle();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ask File change notification", "load part.nc"}));
}

// Silence alone does not mean a file is finished. There is a single event, then ten writes 200 ms
// apart, which is two seconds and longer than the one second Settle waits. Only a size that
// changes between ticks can hold the load back.
TEST_F(FileWatchTest, FileStillGrowingWaitsUntilItStops)
{
    Start(3);
    const std::string path = Write("grow.nc", "G0");
    Event(path, FileEventKind::kCreated);
    // The writer goes on without further events reaching us (a lost event): the size tells.
    for (int i = 0; i < 10; ++i) {
        now += milliseconds(200);
        // Written before the tick, so each tick meets a new size, from 3 bytes up to 12.
        Write("grow.nc", std::string(static_cast<std::size_t>(i + 3), 'G'));
        watch.Tick();
        ASSERT_TRUE(window.calls.empty()) << "loaded half a file at step " << i;
    }
    Settle();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load grow.nc"}));
}

// Many programs save to a temporary name and rename it over the old file. The event for the
// watched name is then kRenamedTo and not kModified, and it has to count just the same. The events
// of the temporary name must lead to no load of their own.
TEST_F(FileWatchTest, SaveByRenameCountsAsAChangeOfTheWatchedFile)
{
    Start(3);
    const std::string program = Write("part.nc");
    watch.WatchLoadedFile(program, "");
    const std::string temp = Write("part.nc.tmp123");
    Event(temp, FileEventKind::kCreated);
    Event(temp, FileEventKind::kModified);
    fs::rename(temp, program);
    Event(temp, FileEventKind::kRemoved);
    Event(program, FileEventKind::kRenamedTo);
    Settle();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load part.nc"}));
}

TEST_F(FileWatchTest, ModeThreeLoadsNewFilesOnceAndIgnoresTheSameNameAgain)
{
    Start(3);
    // Reporting the load back makes new.nc the watched file, which the check of WatchedFile()
    // below depends on.
    window.onLoad = [this](const std::string& path) { watch.WatchLoadedFile(path, ""); };
    Event(Write("new.nc"), FileEventKind::kCreated);
    Settle();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load new.nc"}));
    EXPECT_EQ(watch.WatchedFile(), PathOf("new.nc"));
    fs::remove(PathOf("new.nc"));
    Event(PathOf("new.nc"), FileEventKind::kRemoved);
    // Removed and created again under the same name is taken neither as a new file nor as a
    // change, so the list stays at one load. A rename onto the name, as in the test above, does
    // count.
    Event(Write("new.nc"), FileEventKind::kCreated);
    Settle();
    EXPECT_EQ(window.calls.size(), 1u);
}

TEST_F(FileWatchTest, ModeTwoAsksAndDropsFilesArrivingMeanwhile)
{
    Start(2);
    window.duringQuestion = [this] {
        // The question's own event loop ticks the timer: the second file arrives and settles.
        Event(Write("second.nc"), FileEventKind::kCreated);
        // This runs inside the tick that asked the question, so Tick is entered again while that
        // question is still open. It must not open a second question, and second.nc is not kept
        // for later either.
        Settle();
    };
    Event(Write("first.nc"), FileEventKind::kCreated);
    Settle();
    // Taken away before more time passes, or the question for third.nc further down would bring in
    // second.nc again.
    window.duringQuestion = nullptr;
    Settle();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"ask New NC-File received", "load first.nc"}));
    // No: nothing loaded.
    window.answer = false;
    Event(Write("third.nc"), FileEventKind::kCreated);
    Settle();
    // The question is the last entry, so no load came after the answer no.
    EXPECT_EQ(window.calls.back(), "ask New NC-File received");
}

// One call of IgnoreNextFileEvent covers one save and not one event. The save here gives two
// events that settle together and are dropped together, and the next write is offered as usual.
TEST_F(FileWatchTest, EditorsOwnSaveIsIgnoredOnce)
{
    Start(1);
    const std::string program = Write("part.nc");
    watch.WatchLoadedFile(program, "");
    watch.IgnoreNextFileEvent(true);
    Event(Write("part.nc", "G1 X2\n"), FileEventKind::kModified);
    Event(program, FileEventKind::kModified);
    Settle();
    EXPECT_TRUE(window.calls.empty());
    Event(Write("part.nc", "G1 X3\n"), FileEventKind::kModified);
    Settle();
    EXPECT_EQ(window.calls.front(), "ask File change notification");
}

// The editor saves, then the program is loaded again, which watches its folder anew: the save's
// own events may come before that reload (and be dropped with the folder's pending changes) or
// after it. Either way only the save's write is ignored; a later outside change is offered.
TEST_F(FileWatchTest, OnlyTheEditorsOwnSaveIsIgnoredAroundTheReload)
{
    // The ignore mark is set before the write in both passes, because the save's event may arrive
    // at any time after it.
    for (const bool eventsBeforeReload : {true, false}) {
        SCOPED_TRACE(eventsBeforeReload ? "save's events before the reload" : "after the reload");
        window.calls.clear();
        Start(1);
        const std::string program = Write("part.nc");
        watch.WatchLoadedFile(program, "");
        watch.IgnoreNextFileEvent(true);
        Write("part.nc", "G1 X2\n");
        if (eventsBeforeReload)
            Event(program, FileEventKind::kModified);
        watch.WatchLoadedFile(program, "");
        if (!eventsBeforeReload)
            Event(program, FileEventKind::kModified);
        Settle();
        // By now the mark must be used up in both orders. If the reload threw away the event but
        // left the mark standing, the next write from outside would be swallowed.
        EXPECT_TRUE(window.calls.empty());
        // A CAM program posts the file again, long after the save.
        Event(Write("part.nc", "G1 X3 (posted again)\n"), FileEventKind::kModified);
        Settle(3000);
        EXPECT_EQ(window.calls, (std::vector<std::string>{"ask File change notification", "load part.nc"}));
    }
}

// When a program came from a drawing, the drawing is watched in its place. Mode 1 asks and imports
// it again. Mode 3 leaves it alone, although it reloads a changed program without asking.
TEST_F(FileWatchTest, ChangedDrawingReimportsInModeOneOnly)
{
    const std::string drawing = Write("shape.dxf", "0\nEOF\n");
    const std::string program = Write("shape.dxf.nc");
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        window.calls.clear();
        window.mode = mode;
        watch.Start(Folder().string() + "/");
        watch.WatchLoadedFile(program, drawing);
        EXPECT_TRUE(watch.WatchedIsSource());
        Event(Write("shape.dxf", "0\nSECTION\n0\nEOF\n"), FileEventKind::kModified);
        // The program itself is no longer watched.
        Event(Write("shape.dxf.nc", "G0 X9\n"), FileEventKind::kModified);
        Settle();
        if (mode == 1)
            EXPECT_EQ(window.calls, (std::vector<std::string>{"ask File change notification", "import shape.dxf"}));
        else
            EXPECT_TRUE(window.calls.empty());
    }
}

TEST_F(FileWatchTest, EventsWhileRunningAreDroppedNotKept)
{
    Start(3);
    const std::string program = Write("part.nc");
    watch.WatchLoadedFile(program, "");
    window.running = true;
    Event(Write("part.nc", "G1\n"), FileEventKind::kModified);
    Event(Write("other.nc"), FileEventKind::kCreated);
    Settle();
    window.running = false;
    Settle();
    // Each of the two settled changes asked once whether the machine runs and was then given up.
    // If they had been kept, loads would follow after the stop.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"running", "running"}));
}

// Together the cases show which mode takes what: 0 nothing, 1 only changes, 2 only new files, and
// 3 both, though a change counts only for the loaded program.
TEST_F(FileWatchTest, ModeZeroAndOtherModesIgnoreWhatIsNotTheirs)
{
    struct Case {
        int mode;
        FileEventKind kind;
        const char* name;
    } cases[] = {
        {0, FileEventKind::kCreated, "a.nc"},   {0, FileEventKind::kModified, "part.nc"},
        {1, FileEventKind::kCreated, "b.nc"},   {2, FileEventKind::kModified, "part.nc"},
        {3, FileEventKind::kModified, "c.nc"}, // a file other than the loaded one
    };
    const std::string program = Write("part.nc");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.name);
        window.calls.clear();
        window.mode = c.mode;
        watch.Start(Folder().string() + "/");
        watch.WatchLoadedFile(program, "");
        Event(Write(c.name, "G0 X5\n"), c.kind);
        Settle();
        EXPECT_TRUE(window.calls.empty());
    }
}

TEST_F(FileWatchTest, VanishedOrOddlyNamedFilesAreSafe)
{
    Start(3);
    const std::string gone = Write("gone.nc");
    Event(gone, FileEventKind::kCreated);
    // The file goes while its event is still waiting. The tick has to notice this and drop the
    // entry without a load or an error.
    fs::remove(gone);
    Settle();
    EXPECT_TRUE(window.calls.empty());
    // Spaces and shell characters must come through unchanged, since the name is only ever handled
    // as a path.
    Event(Write("a b&c;$(x).nc"), FileEventKind::kCreated);
    Settle();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load a b&c;$(x).nc"}));
}

// ---- job queue -------------------------------------------------------------------------------

class JobQueueTest : public FileWatchTest {
protected:
    // The files have to exist before Start(4), which searches at once, so every queue test begins
    // with a.nc already found. The names .hidden, 0run.log and 0sub all sort before a.nc and would
    // be picked first if name order were the only rule.
    void SetUp() override
    {
        Write("b.tap");
        Write("a.nc");
        Write(".hidden");
        Write("0run.log", "a log\n"); // no program
        fs::create_directories(Folder() / "0sub");
        window.onLoad = [this](const std::string& path) {
            loaded = path;
            watch.WatchLoadedFile(path, "");
        };
        Start(4);
    }
    // The jobs a.nc and b.tap in the folder, a.nc found and loaded.
    void LoadFirstOfTwoJobs()
    {
        // Written again because an earlier pass may have deleted them. No event is sent for them,
        // so the search is started by hand.
        Write("a.nc");
        Write("b.tap");
        // A failed ASSERT leaves only this helper and not the test, which is why callers wrap it
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(watch.FindFirstJobFile());
        watch.LoadWatchedFile();
        ASSERT_EQ(loaded, PathOf("a.nc"));
    }
    std::string loaded;
};

TEST_F(JobQueueTest, WorksThroughTheFolderInNameOrder)
{
    ASSERT_TRUE(watch.JobFileFound());
    EXPECT_EQ(watch.JobFileName(), "a.nc");
    watch.LoadWatchedFile();
    EXPECT_EQ(loaded, PathOf("a.nc"));
    // Loading uses up the find, so the same job is not offered a second time while it runs.
    EXPECT_FALSE(watch.JobFileFound());

    // JobEnded deletes the finished job, looks for the next and returns whether one was loaded.
    // The first call removes a.nc and loads b.tap, the second removes b.tap and finds nothing
    // more.
    EXPECT_TRUE(watch.JobEnded());
    EXPECT_FALSE(fs::exists(PathOf("a.nc")));
    EXPECT_EQ(loaded, PathOf("b.tap"));
    EXPECT_FALSE(watch.JobEnded());
    EXPECT_FALSE(fs::exists(PathOf("b.tap")));
    EXPECT_TRUE(fs::exists(PathOf(".hidden")));
    EXPECT_TRUE(fs::exists(PathOf("0run.log")));
    EXPECT_TRUE(fs::is_directory(Folder() / "0sub"));
}

// Written without its final "/", the queue's folder is still the queue: the files of the folder
// above it are left alone. Only files the program loads as programs are jobs.
TEST_F(FileWatchTest, QueueFolderWithoutItsSeparatorRunsOnlyItsProgramFiles)
{
    // These two lie one level up and sort before every job. If the last part of the folder's path
    // were taken for a file name, the search would run up here and find 0above.nc.
    std::ofstream(dirs.Root() / "0session.log") << "the log\n";
    std::ofstream(dirs.Root() / "0above.nc") << "G0\n";
    // Only the last ending counts, and its case does not matter: f.NC and g.Din are jobs, while
    // d.nc.part is not. The name c has no ending, and e.DXF is a drawing and not a program.
    for (const char* name : {"0run.log", "c", "d.nc.part", "e.DXF", "f.NC", "g.Din", "h.iso", "i.txt", "j.tap"})
        Write(name);
    std::vector<std::string> jobs;
    window.onLoad = [&](const std::string& path) {
        jobs.push_back(fs::path(path).filename().string());
        watch.WatchLoadedFile(path, "");
    };
    window.mode = 4;
    watch.Start(Folder().string());
    EXPECT_EQ(watch.WatchedFolder(), Folder().string());
    watch.LoadWatchedFile();
    // All the work is in the condition. With five jobs it is true four times and then false. The
    // limit of 10 ends the loop even if a job were never deleted and kept coming back.
    for (int i = 0; i < 10 && watch.JobEnded(); ++i) {
    }
    EXPECT_EQ(jobs, (std::vector<std::string>{"f.NC", "g.Din", "h.iso", "i.txt", "j.tap"}));
    for (const char* name : {"0run.log", "c", "d.nc.part", "e.DXF"})
        EXPECT_TRUE(fs::exists(PathOf(name))) << name;
    EXPECT_TRUE(fs::exists(dirs.Root() / "0session.log"));
    EXPECT_TRUE(fs::exists(dirs.Root() / "0above.nc"));
}

// A job that went through no line (no "%" line) is not done: it stays, and so does the queue.
TEST_F(JobQueueTest, AJobThatRanNoLineIsKeptAndTheQueueWaits)
{
    MessageRing messages;
    // The ring is registered by its address, so it is taken out again further down, before it goes
    // out of scope.
    RegisterMessageList(&messages);
    watch.LoadWatchedFile();
    ASSERT_EQ(loaded, PathOf("a.nc"));
    // Called in place of JobEnded: the file is not deleted and no search follows, so b.tap stays
    // unloaded and one message tells the operator why.
    watch.JobRanNoLine();
    EXPECT_TRUE(fs::exists(PathOf("a.nc")));
    EXPECT_EQ(window.calls, std::vector<std::string>{"load a.nc"});
    EXPECT_FALSE(watch.JobFileFound());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.LineAt(0), "Job queue: " + PathOf("a.nc") +
                                      " ran no line, so it was kept and the next job is not loaded; fix or "
                                      "remove the file to move on");
    RegisterMessageList(nullptr);

    // Removed (or renamed away) by the operator: the queue moves on to the next job.
    fs::remove(PathOf("a.nc"));
    // A removal needs no quiet time, as there is no content to wait for. The search runs within
    // this call and the next job is there at once.
    Event(PathOf("a.nc"), FileEventKind::kRemoved);
    ASSERT_TRUE(watch.JobFileFound());
    EXPECT_EQ(watch.JobFileName(), "b.tap");
    watch.LoadWatchedFile();
    EXPECT_EQ(loaded, PathOf("b.tap"));
}

// The kept job fixed where it is, written over in place or saved by a rename over it: the queue
// looks again, finds it first and loads the fixed file, whose run then deletes it.
TEST_F(JobQueueTest, AKeptJobFixedInPlaceIsLoadedAgain)
{
    struct Case {
        const char* name;
        std::function<void()> fix;
    } cases[] = {
        {"rewritten in place",
         [this] { Event(Write("a.nc", "%\nG0 X2\n%\n"), FileEventKind::kModified); }},
        {"saved by a rename over it",
         [this] {
             fs::rename(Write("a.nc.tmp", "%\nG0 X3\n%\n"), PathOf("a.nc"));
             // The removed name is the temporary one and not the kept job. What makes the queue
             // look again is the rename onto a.nc in the next event.
             Event(PathOf("a.nc.tmp"), FileEventKind::kRemoved);
             Event(PathOf("a.nc"), FileEventKind::kRenamedTo);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadFirstOfTwoJobs());
        watch.JobRanNoLine();
        // Emptied so that the check after the second load cannot be met by the path of the first
        // one.
        loaded.clear();
        c.fix();
        // Unlike a removal, new content has to settle before the queue searches again.
        Settle();
        ASSERT_TRUE(watch.JobFileFound());
        EXPECT_EQ(watch.JobFileName(), "a.nc");
        watch.LoadWatchedFile();
        EXPECT_EQ(loaded, PathOf("a.nc"));
        EXPECT_TRUE(watch.JobEnded());
        EXPECT_FALSE(fs::exists(PathOf("a.nc")));
        EXPECT_EQ(loaded, PathOf("b.tap"));
    }
}

TEST_F(JobQueueTest, NewFileStartsASearchOnceSettled)
{
    // Loading uses up the job found by Start, so JobFileFound is false before the new file comes.
    // Both old jobs are then removed without events, which leaves 0new.nc as the only one to find.
    watch.LoadWatchedFile();
    fs::remove(PathOf("a.nc"));
    fs::remove(PathOf("b.tap"));
    Event(Write("0new.nc", "G0"), FileEventKind::kCreated);
    EXPECT_FALSE(watch.JobFileFound());
    Settle();
    ASSERT_TRUE(watch.JobFileFound());
    EXPECT_EQ(watch.JobFileName(), "0new.nc");
}

// The program outside has the same file name as a waiting job, so a comparison by name alone would
// delete the wrong file. It is not the queue's job, so its end neither deletes nor loads anything.
TEST_F(JobQueueTest, ProgramFromElsewhereKeepsTheQueueAndDeletesNothing)
{
    fs::create_directories(dirs.Root() / "other");
    const std::string elsewhere = (dirs.Root() / "other" / "a.nc").string();
    std::ofstream(elsewhere) << "G0\n";
    watch.WatchLoadedFile(elsewhere, "");
    EXPECT_EQ(watch.WatchedFolder(), Folder().string());
    EXPECT_FALSE(watch.JobEnded());
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::exists(PathOf("a.nc")));
    EXPECT_TRUE(window.calls.empty());
}

// The file manual.txt lies in the queue's folder and has the ending of a program, but the queue
// did not pick it. Its end must delete neither it nor the job loaded before it.
TEST_F(JobQueueTest, AnotherProgramLoadedAfterTheJobIsNotTheJob)
{
    watch.LoadWatchedFile();
    watch.WatchLoadedFile(Write("manual.txt"), "");
    EXPECT_FALSE(watch.JobEnded());
    EXPECT_TRUE(fs::exists(PathOf("a.nc")));
    EXPECT_TRUE(fs::exists(PathOf("manual.txt")));
}

// The file was found at Start and is gone by the time it is loaded. LoadWatchedFile then searches
// again on its own, and no load is even tried for the missing name.
TEST_F(JobQueueTest, VanishedJobFileLoadsTheNextOne)
{
    fs::remove(PathOf("a.nc"));
    watch.LoadWatchedFile();
    EXPECT_EQ(window.calls, std::vector<std::string>{"load b.tap"});
    EXPECT_EQ(loaded, PathOf("b.tap"));
    EXPECT_FALSE(watch.JobFileFound());
}

// What became of the job file while it ran decides whether it is deleted; the queue goes on.
TEST_F(JobQueueTest, JobFileChangedDuringItsRun)
{
    // A job file that is no longer the one loaded counts as a new job: it is kept and, being first
    // by name, loaded next. The renamed file has six bytes just like the old one, so its size
    // alone would not give it away.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* next; // loaded after the run
        bool kept;        // "a.nc" is still there
    } cases[] = {
        {"removed", [this] { fs::remove(PathOf("a.nc")); }, "b.tap", false},
        {"a new job renamed over it", [this] { fs::rename(Write("a.nc.tmp", "G0 X2\n"), PathOf("a.nc")); },
         "a.nc", true},
        {"rewritten in place", [this] { Write("a.nc", "G0 X2 Y2\n"); }, "a.nc", true},
        {"unchanged", [] {}, "b.tap", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(LoadFirstOfTwoJobs());
        c.change();
        // True in all four cases, since there is a next job each time: either the changed a.nc
        // again or b.tap.
        EXPECT_TRUE(watch.JobEnded());
        EXPECT_EQ(loaded, PathOf(c.next));
        EXPECT_EQ(fs::exists(PathOf("a.nc")), c.kept);
        EXPECT_FALSE(fs::exists(PathOf("a.nc.tmp")));
        if (c.kept) {
            // The kept one is the queue's job now: its own run deletes it.
            EXPECT_TRUE(watch.JobEnded());
            EXPECT_FALSE(fs::exists(PathOf("a.nc")));
            EXPECT_EQ(loaded, PathOf("b.tap"));
        }
    }
}

TEST_F(JobQueueTest, UnloadableJobIsMovedAsideAndTheQueueGoesOn)
{
    MessageRing messages;
    RegisterMessageList(&messages);
    // The name that the failed job would get is already taken. The older file must not be
    // overwritten, so the new one gets the suffix -2.
    Write(".a.nc.failed", "an earlier one");
    // Sorts after a.nc, because a dot comes before the digit 0, and so gives a second failure in a
    // row.
    Write("a0.nc");
    window.unloadable = {"a.nc", "a0.nc"};
    // One call works through all three files. A load that does not report back through
    // WatchLoadedFile has failed; its file is renamed and the next is tried. The leading dot keeps
    // the renamed files out of later searches, or the queue would meet them again.
    watch.LoadWatchedFile();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"load a.nc", "load a0.nc", "load b.tap"}));
    EXPECT_EQ(loaded, PathOf("b.tap"));
    EXPECT_FALSE(fs::exists(PathOf("a.nc")));
    EXPECT_EQ(test::TempConfigDir::Read(Folder() / ".a.nc.failed"), "an earlier one");
    EXPECT_EQ(test::TempConfigDir::Read(Folder() / ".a.nc.failed-2"), "G0 X1\n");
    EXPECT_TRUE(fs::exists(PathOf(".a0.nc.failed")));
    ASSERT_EQ(messages.Count(), 2);
    EXPECT_EQ(messages.LineAt(0),
              "Job queue: " + PathOf("a.nc") + " cannot be loaded; it was renamed to .a.nc.failed-2");
    // The queue goes on past them.
    EXPECT_FALSE(watch.JobEnded());
    EXPECT_FALSE(fs::exists(PathOf("b.tap")));
    RegisterMessageList(nullptr);
}

} // namespace
} // namespace talvex::test
