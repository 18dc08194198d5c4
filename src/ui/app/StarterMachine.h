#pragma once
// The machine a first start gets when no machine preset was imported: a small three-axis mill
// (axis map X Y Z) with travel, speeds, accelerations and a centre tolerance of 0.01 mm, so
// that a fresh installation can load and run a program in Demo mode. Saved into
// "ParameterTable.txt" at once.
namespace talvex {

void SetUpStarterMachine();

} // namespace talvex
