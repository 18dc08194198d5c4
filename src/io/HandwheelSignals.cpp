// The buttons and LEDs of a handwheel module as the predefined signals 60..79.
#include "io/IoMapping.h"

#include <cstdio>

namespace talvex {

namespace {

struct PanelPin {
    bool input;
    int id;
    const char* name;
    int pin; // local pin of the module
};

// Both variants, in the order they are added.
constexpr PanelPin kCommonPanel[] = {
    {true, 60, "handwheel start button", 1},    {true, 67, "handwheel zero button", 8},
    {true, 70, "handwheel macro 1 button", 11}, {true, 71, "handwheel macro 2 button", 12},
    {true, 65, "handwheel enable button", 6},   {false, 60, "handwheel start LED", 13},
    {false, 72, "handwheel macro 1 LED", 25},   {false, 73, "handwheel macro 2 LED", 26},
};

// Variant 0 before its axis LEDs, and after them.
constexpr PanelPin kRask3Buttons[] = {
    {true, 69, "handwheel coolant button", 10}, {true, 61, "handwheel axis button", 2},
    {true, 62, "handwheel speed button", 3},    {true, 63, "handwheel feed button", 4},
    {true, 64, "handwheel spindle button", 5},  {true, 66, "handwheel enable panic", 7},
    {true, 68, "handwheel park button", 9},
};
constexpr PanelPin kRask3Leds[] = {
    {false, 67, "handwheel speed LED", 20},   {false, 68, "handwheel feed LED", 21},
    {false, 69, "handwheel spindle LED", 22}, {false, 70, "handwheel park LED", 23},
    {false, 71, "handwheel coolant LED", 24},
};

// Variant 1 before its direction buttons.
constexpr PanelPin kRask4Panel[] = {
    {true, 69, "handwheel exhaust button", 10}, {true, 68, "handwheel park button", 9},
    {true, 78, "handwheel measure button", 36}, {true, 79, "handwheel home button", 37},
    {false, 74, "handwheel enable LED", 27},    {false, 71, "handwheel exhaust LED", 24},
};

} // namespace

RaskModule* IoMapping::FindHandwheelModule() const
{
    for (const auto& m : modules_) {
        if (auto* rask = dynamic_cast<RaskModule*>(m.get()))
            return rask;
    }
    return nullptr;
}

bool IoMapping::BuildHandwheelSignals()
{
    const RaskModule* wheel = FindHandwheelModule();
    if (!wheel)
        return false;
    const int first = wheel->GetPinBase();
    // A refused addition (a signal or pin the mapping gave elsewhere) is left as it is.
    auto add = [&](bool input, int id, const std::string& name, int pin) {
        if (input)
            AddInputSignal(id, first + pin, false, name);
        else
            AddOutputSignal(id, first + pin, name);
    };
    auto addAll = [&](const auto& table) {
        for (const PanelPin& p : table)
            add(p.input, p.id, p.name, p.pin);
    };
    addAll(kCommonPanel);
    char name[48];
    if (wheel->GetVariant() == 0) {
        addAll(kRask3Buttons);
        for (int j = 0; j < 6; ++j) {
            std::snprintf(name, sizeof name, "handwheel axis%d LED", j + 1);
            add(false, 61 + j, name, 14 + j);
        }
        addAll(kRask3Leds);
    } else {
        addAll(kRask4Panel);
        for (int j = 0; j < 6; ++j) {
            std::snprintf(name, sizeof name, "handwheel %s button", DirectionName(j).c_str());
            add(true, 72 + j, name, 30 + j);
        }
    }
    return true;
}

} // namespace talvex
