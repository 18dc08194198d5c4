#pragma once
// The status byte of a module's status reply and the flag of its buffer level: one name for
// each bit, and what the host may conclude from it.
namespace talvex::module_status {

// Positions are being executed.
constexpr int kMoving = 0x01;
// An input of the stop condition's e-stop select mask is in its stop state at this reply: the
// e-stop, and whatever else the condition watches that way (the standard condition's limit
// switches). It does not say which one.
constexpr int kEstopSelectActive = 0x02;
// A stop the firmware reports beside it; the safety logic counts both as a stop.
constexpr int kHalted = 0x04;
constexpr int kStopBits = kEstopSelectActive | kHalted;
// The stop condition fired: the module emptied its buffer and takes no positions until a
// condition is sent again. It does not say which input fired, nor that it is still active: the
// e-stop is in every condition, so a released e-stop leaves this bit behind.
constexpr int kStopLatched = 0x08;
// A Modbus batch reply is ready to be fetched.
constexpr int kModbusReady = 0x10;
// Stream records were dropped on a full buffer: the path has holes.
constexpr int kOverrun = 0x20;

// Bit 15 of the buffer level: the module holds (feed override 0) with positions left. The
// positions still buffered are the low 15 bits.
constexpr int kHoldingLevel = 0x8000;
constexpr int kLevelMask = 0x7FFF;

} // namespace talvex::module_status
