// Colouring speed of the G-code styler: the editor styles what it shows, line by line.
#include "views/GCodeStyler.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

const std::string kLines[] = {
    "N10 G1 X-10.5 Y20.25 Z-1 F500 (cut the outline)\n",
    "#5=ABS(#1+2)*SIN(#3/2) (formula)\n",
    "IF #I4=1 & !(#O2=0) | #5>=10 THEN\n",
    "PRINT \"depth \";%2;#5\n",
    "G2 X30 Y40 I5 J0 M8\n",
};

void StyleLines(benchmark::State& state)
{
    std::vector<std::uint8_t> styles;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& line : kLines) {
            benchmark::DoNotOptimize(talvex::GCodeStyler::StyleLine(line, talvex::GCodeStyler::kNormal, styles));
            bytes += line.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(StyleLines);

} // namespace
