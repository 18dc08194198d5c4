// Process entry of the Talvex controller.
#include "ui/app/StartupSteps.h"
#include "ui/app/Talvex2App.h"

int main(int argc, char** argv)
{
    talvex::PrepareToolkitEnvironment();
    wxApp::SetInitializerFunction(&talvex::CreateTalvex2App);
    return wxEntry(argc, argv);
}
