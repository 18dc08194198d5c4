// Loading and indexing a large program, and reading it line by line as the interpreter does.
#include "interp/TextControl.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kProgramLines = 5'000'000;

// A surfacing program of kProgramLines lines, written once per process and removed at exit.
class GeneratedProgram {
public:
    GeneratedProgram()
    {
        // The process id in the name keeps two benchmark processes running at once from writing
        // the same file.
        path_ =
            std::filesystem::temp_directory_path() / ("talvex-bench-" + std::to_string(::getpid()) + ".nc");
        // Binary mode keeps the line ends exactly as written, so the file mixes CRLF on the pass
        // lines with LF on the others.
        std::ofstream out(path_, std::ios::binary);
        std::string line;
        char buffer[96];
        for (int n = 0; n < kProgramLines; ++n) {
            // A row has 2000 lines in X steps of 0.125, and the integer division raises Y by 0.5
            // per row: n = 2001 gives "G1 X0.125 Y0.500 Z-1.200 F1200".
            const double x = (n % 2000) * 0.125;
            const double y = (n / 2000) * 0.5;
            // Tested before the multiple of 7, so n = 350, which is both, becomes "(pass 7)" and
            // not an arc.
            if (n % 50 == 0)
                std::snprintf(buffer, sizeof buffer, "(pass %d)\r\n", n / 50);
            else if (n % 7 == 0)
                std::snprintf(buffer, sizeof buffer, "G2 X%.3f Y%.3f I2.5 J0\n", x, y);
            else
                std::snprintf(buffer, sizeof buffer, "G1 X%.3f Y%.3f Z-%.3f F1200\n", x, y, (n % 13) * 0.1);
            out << buffer;
        }
        bytes_ = static_cast<std::size_t>(out.tellp());
    }
    ~GeneratedProgram()
    {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::size_t Bytes() const { return bytes_; }

private:
    std::filesystem::path path_;
    std::size_t bytes_ = 0;
};

const GeneratedProgram& Program()
{
    // Built on the first call and shared by both benchmarks. They call this before their timed
    // loops, so writing the file is not measured.
    static const GeneratedProgram program;
    return program;
}

void BM_LoadAndIndex5MLines(benchmark::State& state)
{
    const auto& program = Program();
    std::size_t memory = 0;
    int lines = 0;
    for (auto _ : state) {
        talvex::TextControl text;
        const int first = text.LoadFile(program.Path().string());
        // The number returned for the first file of a fresh TextControl must be 1, because the
        // range below is asked for file 1.
        if (first != 1) {
            state.SkipWithError("loading failed");
            return;
        }
        int from = 0;
        text.GetFileRange(1, from, lines);
        memory = text.GetMemoryUsage();
        state.PauseTiming(); // freeing is not part of loading
        // The destructor runs after timing has resumed, so the text is emptied here while the
        // clock is still stopped.
        text.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * program.Bytes()));
    state.counters["lines"] = lines;
    state.counters["file_bytes_per_line"] = static_cast<double>(program.Bytes()) / lines;
    state.counters["memory_bytes_per_line"] = static_cast<double>(memory) / lines;
    // What the memory use exceeds the file size by is counted as the index. The subtraction is
    // unsigned, so it relies on memory being at least the file's size.
    state.counters["index_bytes_per_line"] = static_cast<double>(memory - program.Bytes()) / lines;
}
BENCHMARK(BM_LoadAndIndex5MLines)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadEveryLine(benchmark::State& state)
{
    talvex::TextControl text;
    text.LoadFile(Program().Path().string());
    std::size_t checksum = 0;
    for (auto _ : state) {
        text.GotoLine(1);
        const char* line = text.GetLineText();
        do {
            // Summing the first byte makes the loop touch the text of each line, and the sum is
            // kept alive after the loop.
            checksum += static_cast<unsigned char>(line[0]);
        } while (text.NextLine(line) != 0);
    }
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(state.iterations() * kProgramLines);
}
BENCHMARK(BM_ReadEveryLine)->Unit(benchmark::kMillisecond);

} // namespace
