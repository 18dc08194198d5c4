#pragma once
// The machine a first start gets when no machine preset was imported: a small three-axis mill
// (axis map X Y Z) with travel, speeds, accelerations and a centre tolerance of 0.01 mm, so
// that a fresh installation can load and run a program in Demo mode. Saved into
// "ParameterTable.txt" at once.
namespace talvex {

class ParaFile;

void SetUpStarterMachine();
// The same machine in the live objects alone, nothing saved: what a preset goes over.
void BuildStarterMachine();

// A first start stores its machine at its end: a parameter table whose axis map drives no axis
// (empty, a blank line, the language alone) is a first start cut short.
bool TableHoldsAMachine(ParaFile& table);

} // namespace talvex
