#pragma once
// One modal command travelling down the motion pipeline next to the moves: the interpreter
// hands it to the head stage with AddCmd; a stage that simulates applies it to its view at once,
// the real back end queues it as a StateChange until the machine gets there.
#include <cstdint>

namespace talvex {

class Condition;

struct MachineCommand {
    // 'G', 'M', 'S' spindle speed, 'F' feed, 'T' tool, 'O' digital output, 'L', 'm' plasma torch
    // start (follows M3 on a plasma machine), or an address letter whose register was just set.
    char code = 0;
    std::uint8_t flag = 0;   // on/off: the output state of 'O', the switch of M50, M51, M53 ...
    std::int32_t number = 0; // G or M number, tool, output signal, register index; -1: plain value
    double value = 0;        // register, S or F value, G4 dwell, G74 axis mask, first M46 parameter
    double value2 = 0;
    double value3 = 0;
    const Condition* extra = nullptr; // UNTIL of a G4 dwell; not owned, lives until the dwell ends

    MachineCommand() = default;
    MachineCommand(char commandCode, std::int32_t commandNumber) : code(commandCode), number(commandNumber) {}

    void Clear() { *this = MachineCommand(); }
};

} // namespace talvex
