/*
 * Turns an STL file into triangles with a bounding box. ReadStlFile looks at the first 84 bytes
 * and the file size, tries ReadStlText when the text opens with "solid", and goes on to
 * ReadStlBinary when size and count fit the record layout. Both readers clear the mesh, pass
 * finite triangles to StlMesh::Add, which widens the box, and call Finish after the last one to
 * get the sizes. Failures travel as an StlReadResult built by Fail; the mesh then holds no
 * triangles, so test the status before using the box.
 */
#include "views/stl/StlReader.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <sys/mman.h>
#include <string_view>

namespace talvex {

// The records are little-endian floats, read as they lie.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kStlLog = kLogAlways | 3;
constexpr std::size_t kBinaryHeader = 84;
// Twelve 4-byte floats make 48 bytes; the two bytes after them are stepped over.
constexpr std::size_t kBinaryRecord = 50;
// Binary records read at a time.
constexpr std::size_t kRecordBatch = 4096;

// A large model's triangles live in freshly mapped memory: on huge pages the first touch of each
// 2 MiB costs one fault instead of 512.
void AdviseHugePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = 2u << 20;
    // The start is rounded up and the end down, so only whole 2 MiB pages inside the block are
    // advised. A block from 3 to 7 MiB gives 4 to 6 MiB; one from 3 to 3.5 MiB gives begin 4 and
    // end 2, and nothing happens.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Has to run before StlMesh::Add: one infinite corner would widen the box for good and make Finish
// refuse the whole model.
bool IsFinite(const StlTriangle& t)
{
    for (float c : t.normal)
        if (!std::isfinite(c))
            return false;
    for (const auto& v : t.vertices)
        for (float c : v)
            if (!std::isfinite(c))
                return false;
    return true;
}

// Splits a line into blank-separated tokens, one at a time.
class Tokens {
public:
    // Tokens are views into the caller's line, so the string must outlive them and stay unchanged
    // while they are in use.
    explicit Tokens(std::string_view line) : rest_(line) {}
    std::string_view Next()
    {
        const std::size_t start = rest_.find_first_not_of(" \t\r\f\v");
        // An empty token marks the end of the line. It matches no keyword, so the text reader
        // passes over blank lines.
        if (start == std::string_view::npos) {
            rest_ = {};
            return {};
        }
        rest_.remove_prefix(start);
        // The last token has no blank after it; find_first_of then gives npos, which min cuts down
        // to the remaining length.
        const std::size_t end = std::min(rest_.find_first_of(" \t\r\f\v"), rest_.size());
        std::string_view token = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return token;
    }

private:
    std::string_view rest_;
};

enum class NumberResult { Ok, Missing, Bad };

// A number token: plain, fixed or exponent form, an optional leading sign; "nan", "inf" and
// values beyond float read as not finite (the caller skips the triangle).
NumberResult ReadNumber(Tokens& tokens, float& value)
{
    std::string_view token = tokens.Next();
    if (token.empty())
        return NumberResult::Missing;
    // from_chars takes no leading plus sign. "+1.5" becomes "1.5", while a lone "+" is left as it
    // is and ends up as Bad.
    if (token.size() > 1 && token.front() == '+')
        token.remove_prefix(1);
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    // The whole token has to be used up: "1.5mm" stops at the m and is Bad.
    if (ptr != end)
        return NumberResult::Bad;
    // from_chars leaves value untouched here. Without the infinity, a coordinate of the previous
    // facet, still held in the reused OpenFacet, would pass for this one.
    if (ec == std::errc::result_out_of_range)
        value = std::numeric_limits<float>::infinity();
    else if (ec != std::errc())
        return NumberResult::Bad;
    return NumberResult::Ok;
}

// Three numbers; an error text when they are not there.
std::string ReadTriple(Tokens& tokens, std::array<float, 3>& out)
{
    // Stops at the first failure with out partly written. For "vertex 1 2" the third read is
    // Missing at i = 2, giving "2 found".
    for (std::size_t i = 0; i < 3; ++i)
        switch (ReadNumber(tokens, out[i])) {
        case NumberResult::Ok:
            break;
        case NumberResult::Missing:
            return "three numbers expected, " + std::to_string(i) + " found";
        case NumberResult::Bad:
            return "number " + std::to_string(i + 1) + " is not a number";
        }
    return {};
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keywords are read in either case: some writers put them in capitals.
bool SameWord(std::string_view token, std::string_view keyword)
{
    // Comparing the sizes first keeps std::equal inside the keyword. Only the token is folded, so
    // keywords must be passed in lower case.
    return token.size() == keyword.size() && std::equal(token.begin(), token.end(), keyword.begin(),
                                                        [](char a, char b) { return LowerAscii(a) == b; });
}

bool ContainsWord(const std::string& line, std::string_view word)
{
    // Finds the word anywhere in the line, also inside a longer one: "endfacet" contains "facet".
    return std::search(line.begin(), line.end(), word.begin(), word.end(),
                       [](char a, char b) { return LowerAscii(a) == b; }) != line.end();
}

// What precedes the text of a file: a UTF-8 byte-order mark, blanks and blank lines.
std::size_t TextStart(std::string_view head)
{
    // rfind limited to position 0 is a starts-with test. A byte-order mark followed by two blanks
    // gives 5; a head of nothing but blanks gives its own length, which is still a valid start for
    // substr.
    std::size_t at = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    return at;
}

StlReadResult Fail(StlStatus status, std::string error)
{
    StlReadResult r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

StlReadResult OutOfMemory(const char* logText, const char* userText, const std::string& path)
{
    // The callers clear the mesh before coming here, so its storage can be given back before the
    // messages are built.
    LogMessage(kStlLog, "%s reading %s", logText, path.c_str());
    Print(Translate(userText));
    return Fail(StlStatus::OutOfMemory, logText);
}

// A box wider than a float holds would place the model at infinity.
StlReadResult ExtentNotFinite(const std::string& path)
{
    StlReadResult r = Fail(StlStatus::Malformed, "the model's extent is not finite");
    LogMessage(kStlLog, "STLImport: %s: %s", path.c_str(), r.error.c_str());
    return r;
}

// A model of no triangle has no box to place anything by.
StlReadResult NoTriangle(const std::string& path, const StlReadResult& read)
{
    StlReadResult r =
        Fail(StlStatus::NoTriangle, read.skipped > 0 ? "every triangle has a coordinate that is not a number"
                                                     : "the model holds no triangle");
    // Fail starts with both counts at zero, so the number of left-out triangles has to be carried
    // over by hand.
    r.skipped = read.skipped;
    LogMessage(kStlLog, "STLImport: %s: %s", path.c_str(), r.error.c_str());
    return r;
}

void LogSkipped(const StlReadResult& r, const std::string& path)
{
    if (r.skipped > 0)
        LogMessage(kStlLog, "STLImport: %zu triangles with a coordinate that is not a number left out of %s",
                   r.skipped, path.c_str());
}

// The facet being read by the text reader.
struct OpenFacet {
    // Not reset between facets: the count of three in CloseFacet is what guarantees that all
    // corners belong to the current facet.
    StlTriangle triangle;
    int vertices = 0;
    bool open = false;
    // Line of the "facet" keyword, for messages about an error noticed further down.
    int line = 0;
};

// Reads one solid line by line. The facet_ member collects the current triangle, CloseFacet moves
// it into the mesh, and result_ gathers the skipped count until a failure replaces it. The loop
// lines are not checked, so their absence is no error.
class TextReader {
public:
    // linesBefore counts the lines already consumed for earlier solids, so that messages give line
    // numbers of the file. Path and mesh are held by reference and must outlive the reader.
    TextReader(const std::string& path, StlMesh& mesh, int linesBefore)
        : path_(path), mesh_(mesh), lineNumber_(linesBefore)
    {
    }

    StlReadResult Read(std::istream& in)
    {
        std::string line;
        while (std::getline(in, line)) {
            ++lineNumber_;
            Tokens tokens(line);
            const std::string_view keyword = tokens.Next();
            if (SameWord(keyword, "facet")) {
                // A new "facet" also ends the one before it, so a missing "endfacet" is tolerated
                // as long as three vertices were read.
                if (!CloseFacet())
                    return result_;
                if (!SameWord(tokens.Next(), "normal"))
                    return Malformed("\"facet\" without \"normal\"");
                if (std::string e = ReadTriple(tokens, facet_.triangle.normal); !e.empty())
                    return Malformed("facet normal: " + e);
                facet_.open = true;
                facet_.vertices = 0;
                facet_.line = lineNumber_;
            } else if (SameWord(keyword, "vertex")) {
                if (!facet_.open)
                    return Malformed("vertex outside a facet");
                // Tested before indexing: vertices serves as the index of the next corner and must
                // be 0 to 2 below.
                if (facet_.vertices == 3)
                    return Malformed("a fourth vertex in the facet of line " + std::to_string(facet_.line));
                auto& v = facet_.triangle.vertices[static_cast<std::size_t>(facet_.vertices)];
                if (std::string e = ReadTriple(tokens, v); !e.empty())
                    return Malformed("vertex: " + e);
                ++facet_.vertices;
            } else if (SameWord(keyword, "endfacet")) {
                if (!facet_.open)
                    return Malformed("\"endfacet\" without \"facet\"");
                if (!CloseFacet())
                    return result_;
            } else if (SameWord(keyword, "endsolid")) {
                // Stops at the end of this solid, so that later ones in the same file are not
                // merged into the mesh.
                break;
            }
            // Anything else ("solid", "outer loop", "endloop", blank lines) carries nothing.
        }
        // The last facet may still be open when the file ends or "endsolid" comes without an
        // "endfacet".
        if (!CloseFacet())
            return result_;
        return result_;
    }

private:
    // Emits the open facet; a facet of other than three vertices is malformed.
    bool CloseFacet()
    {
        // Nothing open counts as success, which lets Read call this without checking first.
        if (!facet_.open)
            return true;
        facet_.open = false;
        if (facet_.vertices != 3) {
            Malformed("the facet of line " + std::to_string(facet_.line) + " has " +
                      std::to_string(facet_.vertices) + " vertices, not 3");
            return false;
        }
        // Skipped triangles count too, so the limit bounds the triangles read, not just those
        // kept. The 5,000,000th still passes; the next one is refused.
        if (mesh_.triangles.size() + result_.skipped >= kMaxStlTriangles) {
            result_ =
                Fail(StlStatus::TooLarge, "more than " + std::to_string(kMaxStlTriangles) + " triangles");
            LogMessage(kStlLog, "STLImport: %s: %s", path_.c_str(), result_.error.c_str());
            return false;
        }
        if (IsFinite(facet_.triangle))
            mesh_.Add(facet_.triangle);
        else
            ++result_.skipped;
        return true;
    }

    // Returns the member so that Read can log and return in one statement; CloseFacet ignores the
    // value and reports false instead.
    StlReadResult& Malformed(const std::string& reason)
    {
        result_ = Fail(StlStatus::Malformed, reason);
        LogMessage(kStlLog, "STLImport: %s line %d: %s", path_.c_str(), lineNumber_, reason.c_str());
        return result_;
    }

    const std::string& path_;
    StlMesh& mesh_;
    StlReadResult result_;
    OpenFacet facet_;
    int lineNumber_ = 0;
};

// The first two lines, each up to a bound: a binary file has no short lines to speak of.
bool ReadTwoLines(std::istream& in, std::string& first, std::string& second)
{
    char buffer[1024];
    for (std::string* line : {&first, &second}) {
        // Blank lines before the first are no part of the text.
        do {
            in.getline(buffer, sizeof buffer);
            // A line of more than 1023 characters sets failbit and rules the file out as text. A
            // last line without a newline sets just eofbit and is accepted.
            if (in.fail() && !(in.eof() && in.gcount() > 0))
                return false;
            line->assign(buffer);
        } while (line == &first && line->find_first_not_of(" \t\r") == std::string::npos);
    }
    return true;
}

} // namespace

void StlMesh::Clear()
{
    // clear() alone keeps the capacity; shrink_to_fit asks for the memory of a large model to be
    // released.
    triangles.clear();
    triangles.shrink_to_fit();
    min = max = size = {};
    largest = 0;
    empty = true;
}

void StlMesh::Add(const StlTriangle& t)
{
    triangles.push_back(t);
    // The box starts at the first corner. Starting from the zeros would pull the origin in: a
    // model from 10 to 20 would get a minimum of 0.
    if (empty) {
        min = max = t.vertices[0];
        empty = false;
    }
    for (const auto& v : t.vertices)
        for (std::size_t i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], v[i]);
            max[i] = std::max(max[i], v[i]);
        }
}

// Call after the last Add; later triangles would widen the box but not size and largest.
bool StlMesh::Finish()
{
    largest = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // Taken in double: corners at -3e38 and 3e38 are 6e38 apart, which a float cannot hold but
        // a double can.
        const double extent = static_cast<double>(max[i]) - static_cast<double>(min[i]);
        // Written as a negated comparison so that a NaN extent fails as well.
        if (!(extent <= std::numeric_limits<float>::max()))
            return false;
        size[i] = static_cast<float>(extent);
        // Strictly greater, so the lower axis wins a tie: sizes 30, 50, 50 give largest = 1.
        if (std::abs(size[i]) > std::abs(size[static_cast<std::size_t>(largest)]))
            largest = static_cast<int>(i);
    }
    return true;
}

StlReadResult ReadStlText(const std::string& path, int solid, StlMesh& mesh)
{
    mesh.Clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(StlStatus::CannotOpen, {});
    std::string first, second;
    if (!ReadTwoLines(in, first, second) || !ContainsWord(second, "facet"))
        return Fail(StlStatus::NotText, {});
    // A two-line file may have left the stream at its end; the state is cleared before going back.
    in.clear();
    in.seekg(0);
    int lineOffset = 0;
    std::string line;
    // The count is tested before getline, or the first line of the wanted solid would be
    // swallowed. With solid = 1 the loop ends right after the first "endsolid". If the file has
    // fewer solids, nothing is left to read and the result is NoTriangle.
    for (int skipped = 0; skipped < solid && std::getline(in, line);) {
        ++lineOffset;
        if (ContainsWord(line, "endsolid"))
            ++skipped;
    }
    try {
        TextReader reader(path, mesh, lineOffset);
        StlReadResult r = reader.Read(in);
        if (!r.Ok()) {
            mesh.Clear();
            return r;
        }
        // Comes before Finish, since the box of an empty mesh is all zeros and would pass as
        // valid.
        if (mesh.triangles.empty())
            return NoTriangle(path, r);
        if (!mesh.Finish()) {
            mesh.Clear();
            return ExtentNotFinite(path);
        }
        LogSkipped(r, path);
        return r;
    } catch (const std::bad_alloc&) {
        mesh.Clear();
        return OutOfMemory("STLImport: Out of memory", "Grafic: out of memory to import stl", path);
    }
}

StlReadResult ReadStlBinary(const std::string& path, StlMesh& mesh)
{
    mesh.Clear();
    // Opened at its end so that tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return Fail(StlStatus::CannotOpen, {});
    const std::streamoff fileSize = in.tellg();
    if (fileSize < static_cast<std::streamoff>(kBinaryHeader)) {
        StlReadResult r = Fail(StlStatus::Malformed, "shorter than the 84 bytes of a binary STL header");
        LogMessage(kStlLog, "STLimport: %s: %s", path.c_str(), r.error.c_str());
        return r;
    }
    unsigned char header[kBinaryHeader];
    in.seekg(0);
    in.read(reinterpret_cast<char*>(header), kBinaryHeader);
    const std::uint32_t count =
        static_cast<std::uint32_t>(header[80]) | static_cast<std::uint32_t>(header[81]) << 8 |
        static_cast<std::uint32_t>(header[82]) << 16 | static_cast<std::uint32_t>(header[83]) << 24;
    // Integer division drops a trailing partial record: 234 bytes hold (234 - 84) / 50 = 3
    // records, and so do 250 bytes.
    const auto held =
        static_cast<std::uint64_t>(fileSize - static_cast<std::streamoff>(kBinaryHeader)) / kBinaryRecord;
    // Some writers leave the count at 0: the file's size says how many records it holds.
    const std::uint64_t records = count == 0 ? held : std::min<std::uint64_t>(count, held);
    StlReadResult result;
    // With 10 announced and 7 held, 7 are read and incomplete is 3.
    result.incomplete = count == 0 ? 0 : static_cast<std::size_t>(count - records);
    if (records > kMaxStlTriangles) {
        result = Fail(StlStatus::TooLarge, "more than " + std::to_string(kMaxStlTriangles) + " triangles");
        LogMessage(kStlLog, "STLimport: %s: %s", path.c_str(), result.error.c_str());
        return result;
    }
    try {
        // Reserves by what the file can hold, not by the header's count, so a wrong count cannot
        // ask for gigabytes.
        mesh.triangles.reserve(static_cast<std::size_t>(records));
        // Has to stand between reserve and the first Add, while the new pages are still untouched.
        AdviseHugePages(mesh.triangles.data(), mesh.triangles.capacity() * sizeof(StlTriangle));
        std::vector<unsigned char> batch(kRecordBatch * kBinaryRecord);
        for (std::uint64_t done = 0; done < records;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kRecordBatch, records - done));
            if (!in.read(reinterpret_cast<char*>(batch.data()),
                         static_cast<std::streamsize>(n * kBinaryRecord))) {
                result = Fail(StlStatus::Malformed, "read error");
                LogMessage(kStlLog, "STLimport: %s: %s", path.c_str(), result.error.c_str());
                mesh.Clear();
                return result;
            }
            for (std::size_t k = 0; k < n; ++k) {
                std::array<float, 12> f;
                // Copied rather than cast: with 50-byte records every second one starts off a
                // 4-byte boundary.
                std::memcpy(f.data(), batch.data() + k * kBinaryRecord, sizeof f);
                StlTriangle t;
                std::copy_n(f.begin(), 3, t.normal.begin());
                // Floats 0 to 2 are the normal; the corners start at 3, 6 and 9.
                for (std::size_t v = 0; v < 3; ++v)
                    std::copy_n(f.begin() + 3 + 3 * static_cast<std::ptrdiff_t>(v), 3, t.vertices[v].begin());
                if (IsFinite(t))
                    mesh.Add(t);
                else
                    ++result.skipped;
            }
            done += n;
        }
    } catch (const std::bad_alloc&) {
        mesh.Clear();
        return OutOfMemory("STLimport: out of memory", "Grafic: out of memory importing stl", path);
    }
    if (mesh.triangles.empty())
        return NoTriangle(path, result);
    if (!mesh.Finish()) {
        mesh.Clear();
        return ExtentNotFinite(path);
    }
    LogSkipped(result, path);
    if (result.incomplete > 0)
        LogMessage(kStlLog, "STLimport: %s holds %llu of the %u triangles its header announces", path.c_str(),
                   static_cast<unsigned long long>(records), count);
    return result;
}

StlReadResult ReadStlFile(const std::string& path, int solid, StlMesh& mesh)
{
    mesh.Clear();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return Fail(StlStatus::CannotOpen, {});
    const std::streamoff fileSize = in.tellg();
    char head[kBinaryHeader] = {};
    in.seekg(0);
    // A file shorter than the header leaves the rest of head at zero; the view below covers just
    // the bytes the file has.
    in.read(head, static_cast<std::streamsize>(std::min<std::streamoff>(fileSize, kBinaryHeader)));
    in.close();
    const std::string_view read(head,
                                static_cast<std::size_t>(std::min<std::streamoff>(fileSize, kBinaryHeader)));
    const bool solidWord = SameWord(read.substr(TextStart(read), 5), "solid");

    StlReadResult text;
    if (solidWord) {
        text = ReadStlText(path, solid, mesh);
        // These outcomes are final: reading the same file as records would not cure a lack of
        // memory or too many triangles. The remaining failures may still turn out to be a binary
        // file whose header begins with "solid".
        if (text.Ok() || text.status == StlStatus::OutOfMemory || text.status == StlStatus::TooLarge)
            return text;
    }
    if (fileSize >= static_cast<std::streamoff>(kBinaryHeader) &&
        (fileSize - static_cast<std::streamoff>(kBinaryHeader)) % kBinaryRecord == 0) {
        std::uint32_t count = 0;
        // Builds the little-endian count from its highest byte down. The size test above ensures
        // that bytes 80 to 83 were read.
        for (int i = 3; i >= 0; --i)
            count = count << 8 | static_cast<unsigned char>(head[80 + i]);
        const auto held =
            static_cast<std::uint64_t>(fileSize - static_cast<std::streamoff>(kBinaryHeader)) / kBinaryRecord;
        // A count of 0 (four NUL bytes, which no text holds) is a writer that leaves it unset.
        if (!solidWord || count == held || count == 0)
            return ReadStlBinary(path, mesh);
    }
    // A text file that failed has said why (file, line, reason) already.
    if (text.status == StlStatus::Malformed || text.status == StlStatus::NoTriangle)
        return text;
    StlReadResult r = Fail(StlStatus::NotStl,
                           solidWord ? "begins with \"solid\" but holds no facets, and its " +
                                           std::to_string(fileSize) + " bytes are no binary STL"
                                     : "neither text (no \"solid\" at its start) nor binary (" +
                                           std::to_string(fileSize) + " bytes, not 84 + 50 n)");
    LogMessage(kStlLog, "STLImport: %s: %s", path.c_str(), r.error.c_str());
    return r;
}

} // namespace talvex
