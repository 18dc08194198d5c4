#pragma once
// The machine's tools, kept sorted by tool number and then by place, and stored in
// "ToolTable.txt". Records are plain values: callers copy them out and put them back.
//
// Place -1 stands for "any place": a query with place -1 matches every place of its number,
// and a record stored with place -1 matches every place asked for.
#include "core/Vector3D.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace talvex {

class ParaFile;

struct ToolRecord {
    int number = 0; // 0: no tool
    int place = 0;  // -1: any place
    int type = 0;   // 0..19, see ToolTypes.h
    // The ten tool values labelled by the tool columns, in column order.
    double dia1 = 0.0, dia2 = 0.0;
    double len1 = 0.0, len2 = 0.0;
    double defaultS = 0.0; // per minute
    double defaultF = 0.0; // mm/min
    double pressure = 0.0; // bar
    double maxRpm = 0.0;   // per minute
    double maxLife = 0.0;  // minutes
    double useTime = 0.0;  // minutes
    // Cutting values of the drawing import ("ae-mill", "ap-Drill", "ap-mill", "feed xy",
    // "feed z", "angle z").
    double SW_ab = 0.0, SW_zp = 0.0, SW_zf = 0.0, SW_fm = 0.0, SW_fz = 0.0, SW_zw = 0.0;
    std::string name;
    std::string material;
    int colour = 0; // index into the 3-D view's material palette
    Vector3D offset;
    int altZaxis = 0;     // 0 not used, 1 U, 2 V, 3 W
    int altSpindle = 0;   // 0 the primary spindle
    int toolOrient = 0;   // 0..4
    Vector3D orientation; // derived from toolOrient when loaded; not stored
    bool skip = false;    // deselected for the coming runs; memory only
    bool overrideS = false;
    bool overrideF = false;

    // Same number, and the places equal or one of them -1.
    bool Matches(const ToolRecord& query) const;
};

// 0 +Z, 1 +X, 2 -X, 3 +Y, 4 -Y; anything else the zero vector.
Vector3D ToolOrientationVector(int toolOrient);

// Every operation is atomic; iteration with GetFirst/GetNext sees the table between calls.
class ToolTable {
public:
    ToolTable() = default;
    ToolTable(const ToolTable&) = delete;
    ToolTable& operator=(const ToolTable&) = delete;

    // Index of the first record matching `query`, -1 when none.
    int Find(const ToolRecord& query) const;
    // Number 0: `out` becomes an empty record, true. Otherwise `out` gets number and place, and
    // when a record matches, a copy of it (with its own place): true; else false and the other
    // fields of `out` stay as they were.
    bool GetTool(ToolRecord& out, int number, int place) const;
    // Index of the record GetTool finds, -1 when none; place -1 finds the first of the number.
    int FindNumber(int number, int place) const;
    // Replaces the first record not smaller than `record` when that one matches; otherwise
    // inserts `record` before it (at the end when there is none).
    void Put(const ToolRecord& record);
    void Remove(int number, int place);
    bool GetFirst(ToolRecord& out) const;
    // The record after the one with exactly the number and place of `record`; false when that
    // one is last or not in the table.
    bool GetNext(ToolRecord& record) const;
    // Smallest tool number >= 1 that no record uses.
    int GetFreeNumber() const;
    void Clear();
    int Count() const;
    // A copy of every record in table order.
    std::vector<ToolRecord> Records() const;

    // Clears the table and reads it from `file`. Records the file announces but does not hold
    // are skipped and logged; false then (what could be read is kept).
    bool Load(ParaFile& file);
    // Writes every record and "numTools", then writes the file to disk; false when that fails.
    bool Save(ParaFile& file) const;

    // Flags of the first record with the number. A number not in the table counts as skipped
    // (0 never) and without overrides; the setters leave it alone.
    void SetSkip(int number, bool skip);
    bool IsSkipped(int number) const;
    void SetOverrideS(int number, bool on);
    bool GetOverrideS(int number) const;
    void SetOverrideF(int number, bool on);
    bool GetOverrideF(int number) const;
    void ClearFlags();

private:
    int FindLocked(const ToolRecord& query) const;
    int FirstOfNumber(int number) const;
    void PutLocked(const ToolRecord& record);
    void SetFlag(int number, bool ToolRecord::*flag, bool on);
    bool GetFlag(int number, bool ToolRecord::*flag, bool absent) const;

    mutable std::mutex mutex_;
    std::vector<ToolRecord> records_;
};

// The one process-wide table, loaded from "ToolTable.txt" at start-up.
ToolTable& GetToolTable();

} // namespace talvex
