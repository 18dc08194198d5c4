#pragma once
// The pre-filter for ISEL NCP programs (files that carry the mark "IMF_PBL_V1.0"). It reads the
// program with the interpreter's line reader, turns the NCP keywords into address letters and
// numbers and checks the words of every line by the interpreter's rules and error numbers.
//
// The converted file holds "%" where the program starts and "Error" for every line that breaks
// a rule; each rejected line is logged with its error, line and column. Accepted lines are
// checked only, not written. The loader does not load the converted file.
#include "importers/prefilters/ImportFilter.h"
#include "interp/FileParser.h"

#include <cstdint>
#include <string>

namespace talvex {

class NCP_Filter : public ImportFilter, public FileParser {
public:
    explicit NCP_Filter(std::string fileName);

    using ImportFilter::GetFileName;

    // 100 when a line holds "IMF_PBL_V1.0" (case-sensitive); 0 otherwise, when the file cannot
    // be read, and for a "*.converted" file, which would be replaced by its own output.
    int Detect() override;
    // The parent is not used: this filter asks nothing.
    bool Convert(wxWindow* parent) override;
    std::string GetOutputName() const override { return outputName_; }

    // Variables read as 0.
    double ReadVariable() override;

    // The next word of the current line: a keyword's letter and number, else an address letter
    // and the number after it. False when the line holds no more words.
    bool ReadCommand(char& letter, double& number);
    // Reads and checks the words of the current line; throws the numbered error of a broken rule.
    void ReadBlock();

    // The whole conversion text of the loaded program, from its first line.
    std::string CheckProgram();

private:
    std::string outputName_;
    bool detected_ = false;
    int percentLine_ = -1;
    bool percentPending_ = false;
    std::uint32_t lettersSeen_ = 0; // bit (letter - 'A') of N, G, M, P, D, Q, R, S, T
    std::uint32_t groupsSeen_ = 0;  // bit 3 the plane group, bit 12 the distance-mode group
};

} // namespace talvex
