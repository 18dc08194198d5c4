#pragma once
// What the main window connects and registers, as tables: the event table (window id, event
// type, handler) in connection order, and the controls the control registry holds under their
// keys in registration order. The constructor walks them; tests compare them with the pages.
#include <functional>
#include <vector>
#include <wx/event.h>

namespace talvex {

class Talvex2Frame;

struct FrameConnection {
    const char* source;  // name of the control, menu item, timer or tool; null: any id
    wxEventType type;
    const char* handler; // the handler's name
    std::function<void(Talvex2Frame&, wxWindowID)> connect;
};

// In connection order; the close event comes last.
const std::vector<FrameConnection>& FrameConnections();

enum class RegistryCall { Control, Widget };

// Kinds of a control: 2 picture button, 1 other control. Kinds of a widget: 0 text field,
// 1 window (lamp), 2 slider, 3 static picture.
struct RegistryEntry {
    RegistryCall call;
    int key;
    int kind;
    const char* control;
    const char* companion; // the function lamp that shows the button's state; null: none
};

// In registration order.
const std::vector<RegistryEntry>& FrameRegistryEntries();

// The 22 jog arrows in the order the construction binds them, and the picture each gets from
// the jog picture list.
struct JogArrowPicture {
    const char* button;
    int picture;
};
const std::vector<JogArrowPicture>& JogArrowPictures();
const std::vector<const char*>& JogArrowBindOrder();

} // namespace talvex
