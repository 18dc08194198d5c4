#pragma once
// Collecting and writing a drawing are long loops in the GUI thread. The application installs
// its event-loop yield here (pending events processed, a nested yield refused); headless there is
// none. ImportYield runs it at most about every 50 ms and never inside itself; whatever it runs
// must not touch the post-processor being filled or written.
#include <functional>

namespace talvex {

using ImportYieldFunction = std::function<void()>;

// Installs the yield (an empty function removes it); returns the one installed before.
ImportYieldFunction SetImportYield(ImportYieldFunction yield);

// Cheap enough to call for every entity.
void ImportYield();

} // namespace talvex
