#pragma once
// Every benchmark program keeps its configuration, data and machine-wide values in a private
// folder of its own (bench/PrivateFolders.cpp, linked into each): none reads or writes the
// system's folders, whoever runs it.
namespace talvex::bench {

// Removes the private folder now; for a program about to replace itself (exec), whose new
// image makes one of its own.
void RemovePrivateFolders();

} // namespace talvex::bench
