/*
 * Runs a message list and its mirrors as real wxWidgets controls inside a test frame. Lines enter
 * through AddLine, or through Print once the list is registered, and attached mirrors show the
 * same rows and column width. Lines added on the GUI thread show at once, while those of another
 * thread wait for UpdateDisplay. The tests also cover the limit of 100 rows, clearing, text
 * encoding and the order in which list, mirrors and printing threads may end.
 */
#include "views/MessageList.h"

#include "core/Logging.h"
#include "support/GuiTest.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <wx/frame.h>

namespace talvex {
namespace {

using test::PumpEvents;
using test::RunInWindow;

// Both ends are included, so 1 to 100 fills the list exactly to its limit.
void AddNumbered(MessageList& list, int first, int last)
{
    for (int i = first; i <= last; ++i)
        list.AddLine("line " + std::to_string(i));
}

// Asks for the text through the callback that a virtual list control uses to draw a row, as such a
// control stores no text itself. Being a template, it serves lists and mirrors alike.
template <class List>
std::string Row(const List& list, long row)
{
    return list.OnGetItemText(row, 0).utf8_string();
}

TEST(MessageListWindow, TheHundredAndFirstLineDropsTheFirstInListAndMirrors)
{
    RunInWindow([](wxFrame& frame) {
        // The frame is the parent and deletes its child windows, so these controls are made with
        // new and not deleted here.
        auto* list = new MessageList(&frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        auto* mirror = new MessageMirror(&frame, wxID_ANY, wxPoint(0, 220), wxSize(300, 100));
        auto* second = new MessageMirror(&frame, wxID_ANY, wxPoint(310, 220), wxSize(300, 100));
        EXPECT_TRUE(list->HasFlag(wxLC_VIRTUAL) && list->HasFlag(wxLC_REPORT) && list->HasFlag(wxLC_NO_HEADER));
        EXPECT_EQ(list->GetItemCount(), 0);
        mirror->Attach(list);
        second->Attach(list);

        AddNumbered(*list, 1, 100);
        EXPECT_EQ(list->GetItemCount(), 100);
        EXPECT_EQ(Row(*list, 0), "line 1");
        list->AddLine("line 101");
        PumpEvents(20);
        EXPECT_EQ(list->GetItemCount(), 100);
        EXPECT_EQ(Row(*list, 0), "line 2");
        EXPECT_EQ(Row(*list, 99), "line 101");
        for (MessageMirror* m : {mirror, second}) {
            EXPECT_EQ(m->GetItemCount(), 100);
            EXPECT_EQ(Row(*m, 0), "line 2");
            EXPECT_EQ(Row(*m, 99), "line 101");
            EXPECT_EQ(m->GetColumnWidth(0), list->GetColumnWidth(0));
        }

        // A line wider than all before widens the column of the list and its mirrors.
        const int before = list->GetColumnWidth(0);
        list->AddLine(std::string(200, 'W'));
        EXPECT_GT(list->GetColumnWidth(0), before);
        EXPECT_EQ(list->GetColumnWidth(0), list->WantedColumnWidth());
        EXPECT_EQ(mirror->GetColumnWidth(0), list->GetColumnWidth(0));
    });
}

TEST(MessageListWindow, AFormFeedClearsTheListAndItsMirror)
{
    RunInWindow([](wxFrame& frame) {
        auto* list = new MessageList(&frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        auto* mirror = new MessageMirror(&frame, wxID_ANY, wxPoint(0, 220), wxSize(300, 100));
        mirror->Attach(list);
        AddNumbered(*list, 1, 7);
        const int width = list->GetColumnWidth(0);
        // The form feed empties the list, and the text behind it does not become a row, so the
        // count is 0 and not 1.
        list->AddLine("\fdropped");
        EXPECT_EQ(list->GetItemCount(), 0);
        EXPECT_EQ(mirror->GetItemCount(), 0);
        EXPECT_EQ(list->GetColumnWidth(0), width); // clearing never narrows the column
        list->AddLine("");
        EXPECT_EQ(list->GetItemCount(), 1); // an empty text is an empty row
        EXPECT_EQ(Row(*list, 0), "");
    });
}

TEST(MessageListWindow, AWorkerLineAppearsOnlyAfterTheUpdate)
{
    RunInWindow([](wxFrame& frame) {
        auto* list = new MessageList(&frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        auto* mirror = new MessageMirror(&frame, wxID_ANY, wxPoint(0, 220), wxSize(300, 100));
        mirror->Attach(list);
        list->AddLine("from the gui");
        const int width = list->GetColumnWidth(0);
        // Joined at once, so the line has been handed over before the checks begin. As the GUI
        // thread is blocked in join, AddLine on a worker must not wait for it, or the test would
        // hang.
        std::thread([list] { list->AddLine("from a worker " + std::string(150, 'w')); }).join();
        // Handling events alone must not show the line; the old counts and width below prove that.
        PumpEvents(20);
        EXPECT_TRUE(list->IsUpdatePending());
        EXPECT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(mirror->GetItemCount(), 1);
        EXPECT_EQ(list->GetColumnWidth(0), width);

        list->UpdateDisplay(); // the main poll: the line is measured and shown now
        EXPECT_FALSE(list->IsUpdatePending());
        EXPECT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(mirror->GetItemCount(), 2);
        EXPECT_EQ(Row(*list, 1).substr(0, 14), "from a worker ");
        EXPECT_GT(list->GetColumnWidth(0), width);
        EXPECT_EQ(mirror->GetColumnWidth(0), list->GetColumnWidth(0));
    });
}

TEST(MessageListWindow, BytesThatAreNotUtf8AreShownAsLatin1)
{
    RunInWindow([](wxFrame& frame) {
        auto* list = new MessageList(&frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        // 0xdf followed by a blank and 0xb5 on its own are not valid UTF-8, so this line is read
        // byte by byte as Latin-1. The next line holds the valid pair c3 9f, which must give the
        // single character U+00DF and not two. The choice is thus made for each line.
        list->AddLine("Ma\xdf 5 \xb5m");
        list->AddLine("Ma\xc3\x9f");
        EXPECT_EQ(list->OnGetItemText(0, 0), wxString(L"Ma\u00df 5 \u00b5m"));
        EXPECT_EQ(list->OnGetItemText(1, 0), wxString(L"Ma\u00df"));
    });
}

TEST(MessageListWindow, DestroyedWindowsAreNoLongerReached)
{
    // Declared outside the window run, so the empty sink stays in place until all printing below
    // is over.
    const ScopedLogSink quiet{LogSink()};
    RunInWindow([](wxFrame& frame) {
        auto* list = new MessageList(&frame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
        auto* kept = new MessageMirror(&frame, wxID_ANY, wxPoint(0, 220), wxSize(300, 100));
        auto* closed = new MessageMirror(&frame, wxID_ANY, wxPoint(310, 220), wxSize(300, 100));
        kept->Attach(list);
        closed->Attach(list);
        list->RegisterForPrint();
        Print("shown");
        EXPECT_EQ(kept->GetItemCount(), 1);

        // Deleting a wxWidgets window also takes it off its parent's list of children, so the
        // frame does not delete it again.
        delete closed; // a later update must not reach it
        Print("after the mirror closed");
        EXPECT_EQ(kept->GetItemCount(), 2);

        // Workers keep printing while the list closes.
        std::atomic<bool> stop{false};
        // Atomic because both workers raise it while the GUI thread reads it.
        std::atomic<int> printed{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 2; ++t)
            workers.emplace_back([&] {
                while (!stop.load()) {
                    Print("busy");
                    ++printed;
                }
            });
        // Waits until the workers are surely printing, so the list is deleted in the midst of
        // their calls.
        while (printed.load() < 200)
            std::this_thread::yield();
        delete list;
        const int atClose = printed.load();
        // Another 200 prints must finish without the list: if 350 were counted at the close, the
        // loop runs until 550. No events are handled meanwhile, so Print must not wait for the GUI
        // thread.
        while (printed.load() < atClose + 200)
            std::this_thread::yield();
        // Set before the joins, or the workers would never leave their loops. The joins must come
        // before the lambda returns, since the workers hold stop and printed by reference.
        stop = true;
        for (auto& worker : workers)
            worker.join();

        Print("after the list closed"); // dropped: only logged
        EXPECT_EQ(kept->Source(), nullptr);
        EXPECT_EQ(kept->OnGetItemText(0, 0), wxString()); // a mirror without source shows empty rows
        // Called without a source: the mirror has to cope with an update after its list has gone.
        kept->UpdateFromSource();
        PumpEvents(20);
    });
}

} // namespace
} // namespace talvex
