// Process entry of the Talvex controller.
#include <cstdio>

int main()
{
    // Start-up runs the steps that exist; the main window comes later.
    std::puts("Talvex: the main window is not built yet; nothing more to start.");
    return 0;
}
