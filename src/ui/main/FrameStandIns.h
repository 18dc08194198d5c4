#pragma once
// Objects the main window owns whose own items are not built yet. Each keeps the interface the
// construction calls and does nothing; its item replaces it (and the member's type) when it
// lands.
namespace talvex {

namespace standin {

// The camera; made only when camera support is switched on.
class VideoCam {};

} // namespace standin

} // namespace talvex
