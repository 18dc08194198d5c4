/*
 * Keeps one vector of tool records in sort order and moves it to and from a parameter file. Public
 * methods take the mutex and then work through private helpers that expect it to be held; the
 * mutex is not recursive, so code holding it must not call a method that locks. PutLocked alone
 * inserts records and so maintains the order that GetFreeNumber and the first-match lookups depend
 * on. An index returned to a caller holds only until the table next changes.
 */
#include "machine/ToolTable.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "machine/KeyReader.h"

#include <algorithm>
#include <tuple>

namespace talvex {

namespace {

// Number decides first, then place: (4, 9) sorts before (5, -1), and (5, -1) before (5, 0), so a
// record for any place leads the records of its number.
bool Less(const ToolRecord& a, const ToolRecord& b)
{
    return std::tie(a.number, a.place) < std::tie(b.number, b.place);
}

} // namespace

// This is a wildcard test, not an equality: (5, -1) matches both (5, 1) and (5, 2), which do not
// match each other. It therefore cannot replace Less for ordering.
bool ToolRecord::Matches(const ToolRecord& query) const
{
    return number == query.number && (query.place == -1 || place == -1 || place == query.place);
}

// Callers must be ready for the zero vector, which has no direction and cannot be normalised.
Vector3D ToolOrientationVector(int toolOrient)
{
    switch (toolOrient) {
    case 0:
        return {0, 0, 1};
    case 1:
        return {1, 0, 0};
    case 2:
        return {-1, 0, 0};
    case 3:
        return {0, 1, 0};
    case 4:
        return {0, -1, 0};
    default:
        return {0, 0, 0};
    }
}

// Scans from the front, so the lowest matching place wins and a stored place -1 answers before a
// later record with the exact place. The caller holds the mutex.
int ToolTable::FindLocked(const ToolRecord& query) const
{
    for (std::size_t i = 0; i < records_.size(); ++i)
        if (records_[i].Matches(query))
            return static_cast<int>(i);
    return -1;
}

// Needs the mutex held although the name does not say so: SetFlag and GetFlag call it under their
// own lock, where the public Find would block on the same mutex.
int ToolTable::FirstOfNumber(int number) const
{
    ToolRecord query;
    query.number = number;
    query.place = -1;
    return FindLocked(query);
}

int ToolTable::Find(const ToolRecord& query) const
{
    std::lock_guard lock(mutex_);
    return FindLocked(query);
}

bool ToolTable::GetTool(ToolRecord& out, int number, int place) const
{
    // "No tool" is answered without a lookup, so it counts as found even when the table is empty.
    if (number == 0) {
        out = ToolRecord{};
        return true;
    }
    // The output record doubles as the query, since matching reads only number and place. Both
    // stay changed when nothing is found.
    out.number = number;
    out.place = place;
    std::lock_guard lock(mutex_);
    const int i = FindLocked(out);
    if (i < 0)
        return false;
    // The stored place replaces the one asked for: a request for (5, -1) can come back as (5, 2).
    out = records_[i];
    return true;
}

int ToolTable::FindNumber(int number, int place) const
{
    ToolRecord query;
    query.number = number;
    query.place = place;
    std::lock_guard lock(mutex_);
    return FindLocked(query);
}

void ToolTable::PutLocked(const ToolRecord& record)
{
    // Finds the first record that does not sort before the new one. With (3, 0) and (5, 0) stored,
    // putting (5, 0) stops at the second and replaces it; putting (4, 0) stops there too, does not
    // match, and goes in before it.
    auto it =
        std::find_if(records_.begin(), records_.end(), [&](const ToolRecord& r) { return !Less(r, record); });
    // The end must be tested before the iterator is dereferenced; insert accepts the end and
    // appends. As -1 is a wildcard here too, putting (5, -1) over a first stored (5, 0) replaces
    // that record instead of adding one.
    if (it != records_.end() && it->Matches(record))
        *it = record;
    else
        records_.insert(it, record);
}

void ToolTable::Put(const ToolRecord& record)
{
    std::lock_guard lock(mutex_);
    PutLocked(record);
}

// Removes at most one record, the first match. Place -1 takes the lowest place of the number and
// leaves its other places in the table.
void ToolTable::Remove(int number, int place)
{
    ToolRecord query;
    query.number = number;
    query.place = place;
    std::lock_guard lock(mutex_);
    const int i = FindLocked(query);
    if (i >= 0)
        records_.erase(records_.begin() + i);
}

// An empty table clears the output record, whereas GetNext leaves its argument untouched when
// there is no successor.
bool ToolTable::GetFirst(ToolRecord& out) const
{
    std::lock_guard lock(mutex_);
    if (records_.empty()) {
        out = ToolRecord{};
        return false;
    }
    out = records_.front();
    return true;
}

bool ToolTable::GetNext(ToolRecord& record) const
{
    std::lock_guard lock(mutex_);
    // The sum is on the left because the size is unsigned: size() - 1 would wrap on an empty
    // table.
    for (std::size_t i = 0; i + 1 < records_.size(); ++i) {
        // The comparison must be exact. With (5, -1) and (5, 1) stored, a wildcard match for (5,
        // 1) would stop at the first record and return (5, 1) again, so the iteration would never
        // end.
        if (records_[i].number == record.number && records_[i].place == record.place) {
            record = records_[i + 1];
            return true;
        }
    }
    return false;
}

int ToolTable::GetFreeNumber() const
{
    std::lock_guard lock(mutex_);
    int n = 1;
    // Relies on the sort order. For numbers 1, 1, 2, 4 the candidate becomes 2, stays 2 at the
    // second 1, becomes 3, and the 4 ends the search with 3. Numbers below 1 pass without effect.
    for (const ToolRecord& r : records_) {
        if (r.number == n)
            n = r.number + 1;
        else if (r.number > n)
            break;
    }
    return n;
}

void ToolTable::Clear()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}

int ToolTable::Count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(records_.size());
}

std::vector<ToolRecord> ToolTable::Records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

// The lock is held throughout, so other threads never see a half-filled table. The file need not
// be sorted: PutLocked orders the records, and a repeated number and place replaces the earlier
// record.
bool ToolTable::Load(ParaFile& file)
{
    std::lock_guard lock(mutex_);
    records_.clear();
    int count = 0;
    file.GetInt("numTools", count);
    bool ok = true;
    // Every record needs its own "numT" line, so a count beyond the line count can only be
    // damage; it must not make the loop run for ever.
    const int lines = static_cast<int>(file.GetLineCount());
    if (count > lines) {
        LogMessage(0x12, "ToolTable: %s announces %d tools but has %d lines", file.GetName().c_str(), count,
                   lines);
        count = lines;
        ok = false;
    }
    // Reals are read strictly: an unreadable value stays empty and is named to the operator. The
    // integers keep their lenient reading, which takes the leading digits of "3.0".
    KeyReader reader(file);
    for (int i = 0; i < count; ++i) {
        ToolRecord r;
        if (!file.GetIntIdx("numT", i, r.number)) {
            LogMessage(0x12, "ToolTable: %s has no tool number for record %d; record skipped",
                       file.GetName().c_str(), i);
            ok = false;
            continue;
        }
        file.GetIntIdx("numP", i, r.place);
        file.GetIntIdx("type", i, r.type);
        reader.RealIdx("dia1", i, r.dia1);
        reader.RealIdx("dia2", i, r.dia2);
        reader.RealIdx("len1", i, r.len1);
        reader.RealIdx("len2", i, r.len2);
        reader.RealIdx("defaultS", i, r.defaultS);
        reader.RealIdx("defaultF", i, r.defaultF);
        reader.RealIdx("pressure", i, r.pressure);
        reader.RealIdx("maxRpm", i, r.maxRpm);
        reader.RealIdx("maxLife", i, r.maxLife);
        reader.RealIdx("useTime", i, r.useTime);
        std::string text;
        // Undoes the escaping done by Save, which keeps a multi-line text on one line of the file.
        if (file.GetStringIdx("name", i, text))
            r.name = ParaFile::UnescapeNewlines(text);
        if (file.GetStringIdx("material", i, text))
            r.material = ParaFile::UnescapeNewlines(text);
        file.GetBoolIdx("overrideS", i, r.overrideS);
        file.GetBoolIdx("overrideF", i, r.overrideF);
        file.GetIntIdx("colour", i, r.colour);
        reader.RealIdx("offsetX", i, r.offset.x);
        reader.RealIdx("offsetY", i, r.offset.y);
        reader.RealIdx("offsetZ", i, r.offset.z);
        reader.RealIdx("SW_ab", i, r.SW_ab);
        reader.RealIdx("SW_zp", i, r.SW_zp);
        reader.RealIdx("SW_zf", i, r.SW_zf);
        reader.RealIdx("SW_fm", i, r.SW_fm);
        reader.RealIdx("SW_fz", i, r.SW_fz);
        reader.RealIdx("SW_zw", i, r.SW_zw);
        file.GetIntIdx("altZaxis", i, r.altZaxis);
        file.GetIntIdx("altSpindle", i, r.altSpindle);
        file.GetIntIdx("toolOrient", i, r.toolOrient);
        r.orientation = ToolOrientationVector(r.toolOrient);
        PutLocked(r);
    }
    // Report stands first so that the short-circuit cannot skip it when a record has already
    // failed.
    return reader.Report() == 0 && ok;
}

// Other threads wait for the table until the disk write is done. The skip flag is not written, so
// a tool deselected before a restart is selected again afterwards. Key names must stay the same as
// in Load.
bool ToolTable::Save(ParaFile& file) const
{
    std::lock_guard lock(mutex_);
    int i = 0;
    for (const ToolRecord& r : records_) {
        // Number, place and type go out as reals ("3.0"); the integer reading takes the
        // leading digits, and older files have them in this form.
        file.SetDoubleIdx("numT", i, r.number);
        file.SetDoubleIdx("numP", i, r.place);
        file.SetDoubleIdx("type", i, r.type);
        file.SetDoubleIdx("dia1", i, r.dia1);
        file.SetDoubleIdx("dia2", i, r.dia2);
        file.SetDoubleIdx("len1", i, r.len1);
        file.SetDoubleIdx("len2", i, r.len2);
        file.SetDoubleIdx("defaultS", i, r.defaultS);
        file.SetDoubleIdx("defaultF", i, r.defaultF);
        file.SetDoubleIdx("pressure", i, r.pressure);
        file.SetDoubleIdx("maxRpm", i, r.maxRpm);
        file.SetDoubleIdx("maxLife", i, r.maxLife);
        file.SetDoubleIdx("useTime", i, r.useTime);
        file.SetStringIdx("name", i, ParaFile::EscapeNewlines(r.name));
        file.SetStringIdx("material", i, ParaFile::EscapeNewlines(r.material));
        file.SetIntIdx("overrideS", i, r.overrideS ? 1 : 0);
        file.SetIntIdx("overrideF", i, r.overrideF ? 1 : 0);
        file.SetIntIdx("colour", i, r.colour);
        file.SetDoubleIdx("offsetX", i, r.offset.x);
        file.SetDoubleIdx("offsetY", i, r.offset.y);
        file.SetDoubleIdx("offsetZ", i, r.offset.z);
        file.SetIntIdx("altZaxis", i, r.altZaxis);
        file.SetIntIdx("altSpindle", i, r.altSpindle);
        file.SetIntIdx("toolOrient", i, r.toolOrient);
        file.SetDoubleIdx("SW_ab", i, r.SW_ab);
        file.SetDoubleIdx("SW_zp", i, r.SW_zp);
        file.SetDoubleIdx("SW_zf", i, r.SW_zf);
        file.SetDoubleIdx("SW_fm", i, r.SW_fm);
        file.SetDoubleIdx("SW_fz", i, r.SW_fz);
        file.SetDoubleIdx("SW_zw", i, r.SW_zw);
        ++i;
    }
    // Load stops at this count, so entries with higher indexes are ignored.
    file.SetInt("numTools", i);
    return file.Write();
}

// The member pointer lets one lookup serve all three flags. With (5, 1) and (5, 2) stored only the
// first is changed, and GetFlag reads that same record.
void ToolTable::SetFlag(int number, bool ToolRecord::*flag, bool on)
{
    std::lock_guard lock(mutex_);
    if (const int i = FirstOfNumber(number); i >= 0)
        records_[i].*flag = on;
}

// `absent` answers for a number that is not in the table.
bool ToolTable::GetFlag(int number, bool ToolRecord::*flag, bool absent) const
{
    std::lock_guard lock(mutex_);
    const int i = FirstOfNumber(number);
    return i < 0 ? absent : records_[i].*flag;
}

void ToolTable::SetSkip(int number, bool skip)
{
    SetFlag(number, &ToolRecord::skip, skip);
}

// Zero is tested before the lookup because GetFlag would report it as absent, and absent means
// skipped here.
bool ToolTable::IsSkipped(int number) const
{
    return number != 0 && GetFlag(number, &ToolRecord::skip, true);
}

void ToolTable::SetOverrideS(int number, bool on)
{
    SetFlag(number, &ToolRecord::overrideS, on);
}

bool ToolTable::GetOverrideS(int number) const
{
    return GetFlag(number, &ToolRecord::overrideS, false);
}

void ToolTable::SetOverrideF(int number, bool on)
{
    SetFlag(number, &ToolRecord::overrideF, on);
}

bool ToolTable::GetOverrideF(int number) const
{
    return GetFlag(number, &ToolRecord::overrideF, false);
}

// The overrides are stored values, unlike skip, so the next Save writes them as 0.
void ToolTable::ClearFlags()
{
    std::lock_guard lock(mutex_);
    for (ToolRecord& r : records_)
        r.skip = r.overrideS = r.overrideF = false;
}

// Constructed on the first call, which C++ makes thread-safe for a local static; it stays empty
// until something loads or puts records.
ToolTable& GetToolTable()
{
    static ToolTable table;
    return table;
}

} // namespace talvex
