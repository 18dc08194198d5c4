// gtest main for gui tests: starts the toolkit before the tests and stops it after.
#include "support/GuiTest.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace talvex::test {

void PumpEvents(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        // Outside a running event loop Pending sees nothing: the toolkit's own events (keys,
        // focus, mouse from the virtual display) are handled through a temporary loop.
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    } while (std::chrono::steady_clock::now() < until);
}

namespace {

AppFactory& TestAppFactory()
{
    static AppFactory factory = nullptr;
    return factory;
}
bool g_appStarted = false;

} // namespace

bool UseAppForTests(AppFactory factory)
{
    TestAppFactory() = factory;
    return true;
}

bool StartApp()
{
    g_appStarted = wxTheApp->CallOnInit();
    return g_appStarted;
}

void StopApp()
{
    if (g_appStarted)
        wxTheApp->OnExit();
    g_appStarted = false;
}

void RunInWindow(const std::function<void(wxFrame&)>& body)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Talvex test", wxDefaultPosition, wxSize(640, 480));
    frame->Show();
    for (int i = 0; i < 100 && !frame->IsShownOnScreen(); ++i)
        PumpEvents(10);
    PumpEvents(20);
    body(*frame);
    frame->Destroy();
    PumpEvents(10);
}

} // namespace talvex::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    const talvex::test::AppFactory factory = talvex::test::TestAppFactory();
    wxApp::SetInstance(factory ? factory() : new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "gui tests: cannot start the toolkit (is there a display?)\n");
        return 1;
    }
    if (!factory)
        wxTheApp->CallOnInit();
    // Toolkit log messages go to stderr: a log window flushed at exit would wait for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int rc = RUN_ALL_TESTS();
    if (!factory || talvex::test::g_appStarted)
        wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
