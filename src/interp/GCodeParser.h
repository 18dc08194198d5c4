#pragma once
// The G-code interpreter. It runs a main program, a sub-program or macro file (as a nested
// parser) or an MDI text line by line and turns every line into calls on the head of a FrontEnd
// chain: moves, arcs, modal commands, waits and position read-backs. The same interpreter serves
// the tool-path preview (execution level 0), the simulation and the fast run up to a start line
// (level 1) and the real machine (level 2); the chain tells which.
//
// It works on a copy of the caller's view (its name plus ".parser"): every word is applied to
// the copy at once and sent down the chain, and at each synchronisation point the copy takes
// back what the chain's view holds (the position read back, the modal state, the variables).
//
// Per line: SetVariable reads and applies the words in their order (registers, range checks,
// modal groups, commands), then ExecuteLine runs the line's keyword, motion or M/L action.
//
// One thread at a time uses a parser (the GUI thread for the preview, a back end's worker for a
// run). Errors are thrown as Error_t through the FileParser, which keeps their position; a run
// catches them and ends with stop state 3 and the text "%s line %d column %d".
#include "core/AxisVector.h"
#include "core/Error.h"
#include "interp/Condition.h"
#include "interp/Expression.h"
#include "interp/FileParser.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class AskRequest;
class CallBackHook;
class FrontEnd;
struct MachineCommand;
class MachineState;
class RadiusComp;
struct ToolRecord;

// The configured axis letters for the formula readers, from the process-wide axis map.
class MachineAxisLetters : public AxisLetterMap {
public:
    int IndexOfLetter(char letter) const override;
};

// What ExecuteProgram returns.
enum StopState : int {
    kStopRunning = 0, // ran to the end of the text
    kStopReturn = 1,  // M99 from a sub-program, or M2 in the main program
    kStopSubEnd = 2,  // M2 inside a sub-program
    kStopError = 3,   // an error, range errors or a stop
    kStopM30 = 4,
    kStopExit = 5,
};

// Word codes of the word reader besides the address letters 'A'..'Z'; a keyword code k sets bit
// k of the line's keyword set.
enum WordCode : int {
    kWordEnd = 0,
    kKeyCall = 1,
    kKeyIf = 2,
    kKeyElse = 3,
    kKeyEndif = 4,
    kKeyUntil = 5,
    kKeyRepeat = 6,
    kKeyNext = 7,
    kKeyQuiet = 8,
    kKeyPrint = 9,
    kKeySkip = 10,
    kKeyRewind = 11,
    kKeyAssign = 12, // "#" n "=" value
    kKeyOutput = 14, // "#O" n "=" 0|1
    kKeyAskBool = 15,
    kKeyAskInt = 16,
    kKeyAskFlt = 17,
    kKeyAskMulti = 18,
    kKeyAskVal = 19,
    kKeyLogfile = 20,
    kKeyExit = 21,
    kKeyCls = 22,
};

// Modal groups of the G words: one word of a group per line.
enum ModalGroup : int {
    kGroupCoordinateSystem = 0,
    kGroupPlane = 3,
    kGroupRadiusComp = 4,
    kGroupToolLength = 6,
    kGroupPathMode = 7,
    kGroupUnits = 11,
    kGroupDistance = 12,
    kGroupScaling = 20,
    kGroupRotation = 21,
};

class GCodeParser : public FileParser {
public:
    static constexpr int kMaxNestLevel = 10;
    // The progress hook hears every line whose number is a multiple of this, and at the latest
    // after this many executed lines.
    static constexpr int kProgressLines = 1000;
    static constexpr int kNoOffset = 15; // no work offset selected since the last clear
    // Indexes of the parser's texts.
    enum Text : int {
        kTextLabel = 0,   // label of CALL or SKIP
        kTextFile = 1,    // file of CALL
        kTextError = 2,   // "%s line %d column %d" of the last error
        kTextMessage = 3, // PRINT text, LOGFILE name or ASK message
        kTextAskHeading = 4,
        kTextAskPicture = 5,
        kTextAskTitle = 6,
        kTextProgram = 7, // "Main" for a main program
        kTextCount = 8,
    };

    GCodeParser();
    // An MDI text (or the CALL line of a macro).
    GCodeParser(MdiText, std::string_view text);
    // A sub-program or macro file run by `parent`: shares its text store, attaches to its chain
    // and to a copy of its own view, and one nesting level deeper (-1031 beyond ten).
    GCodeParser(SubFile, GCodeParser& parent);
    ~GCodeParser() override;

    // Formulas read the parser's own view.
    double ReadVariable() override;
    // Clears the run state (also run by Rewind and REWIND).
    void Reset() override;

    // ---- the run -------------------------------------------------------------------------
    void NewMainFile(const std::string& fileName);
    // The chain to drive and the view to copy; clears the progress hook. Neither is owned.
    void Attach(FrontEnd* chain, MachineState* view);
    void SetProgressHook(CallBackHook* hook) { progressHook_ = hook; }
    // First and end line of a run (0, 0: the whole program).
    void SetRunRange(int first, int end);
    void SetResumeFeed(double feed) { resumeFeed_ = feed; }
    // The modal bits of the view when the last run ended (what the "PrgResume" macro gets).
    std::int32_t GetSavedModalBits() const { return savedModalBits_; }
    // Spindle and coolant bits (M3/M4, M7/M8) that the next run from a line switches on before
    // its first move, after the "PrgResume" macro, unless that macro switched them on: a stop
    // switched them off while the program holds them on there. Taken by that run.
    void SetOwedOutputs(std::int32_t modalBits) { owedOutputs_ = modalBits; }
    // The file a macro of this name ("PrgResume") runs from, found in the macro folder as a run
    // finds it; empty when there is none.
    static std::string FindMacroFile(const std::string& name);
    // The tool-change mode (0..2, as the setting "ToolChangeMode") for the next MDI line the back
    // end runs with this interpreter; -1 follows the setting. The worker takes it once, when it
    // makes the line's interpreter, so the setting itself never changes around a run.
    void SetNextRunToolChangeMode(int mode) { nextRunToolChangeMode_.store(mode); }
    int TakeNextRunToolChangeMode() { return nextRunToolChangeMode_.exchange(-1); }
    // This run's mode: -1 follows the setting.
    void SetRunToolChangeMode(int mode) { runToolChangeMode_ = mode; }
    // The mode M6 follows in this run.
    int ToolChangeMode() const;
    void SetNestLevel(int n);
    // Runs from the line after the label ("%" for a main program or MDI text); returns the stop
    // state. Errors of the lines are caught; errors of the end sequence reach the caller.
    int ExecuteProgram(std::string_view label);
    // Executes the line whose words SetVariable has just applied.
    void ExecuteLine();

    // Synchronisation with the chain.
    void WaitForMachine();
    void ReadbackState();
    void ReadbackPos();
    void Sync();
    void FullForwardSync();
    // Takes over what a finished sub-program parser reached.
    void MergeBack(GCodeParser& child);

    MachineState* GetMachineState() const { return ownState_.get(); }
    MachineState* GetAttachedState() const { return attachedState_; }
    FrontEnd* GetChain() const { return chain_; }
    const AxisVector& GetLastPosition() const { return resumePosition_; }
    std::uint32_t GetUsedOffsets() const { return usedOffsets_; }
    void ClearUsedOffsets();
    int GetStopState() const { return stopState_; }
    // A run's own L49 K1 switched the surface map on and no L49 K0 of it followed: after a run
    // that ended early, the map would outlive it.
    bool RunSwitchedMapOn() const { return runMapOn_; }
    void ForgetRunMapSwitch() { runMapOn_ = false; }
    const std::string& GetErrorMessage() const { return texts_[kTextError]; }
    const std::string& GetText(int index) const { return texts_[static_cast<std::size_t>(index)]; }
    double GetLetter(char letter) const;
    int GetNestLevel() const { return nestLevel_; }
    int GetRangeErrorCount() const { return rangeErrorCount_; }
    // The last run broke off at an error before its end; range errors that a preview only
    // counts read on to the end.
    bool BrokeOff() const { return brokeOff_; }
    int GetFirstRangeFlags() const { return firstRangeFlags_; }
    // The integer part of a word or register, towards zero; -1 (no code, tool or index) when it
    // is no number or lies beyond the int range.
    static int IntegerPart(double value);
    static bool IsDrillCycle(int g) { return g == 73 || (g >= 81 && g <= 89); }
    // The line range of the main program file of the current run.
    static int MainFirstLine();
    static int MainLastLine();

    // Letters and keywords of the current line.
    void MarkLetter(char letter) { lineLetters_ |= LetterBit(letter); }
    void ClearLetter(char letter) { lineLetters_ &= ~LetterBit(letter); }
    bool HasLetter(char letter) const { return (lineLetters_ & LetterBit(letter)) != 0; }
    bool HasAxisWord() const;
    void MarkKeyword(int code) { lineKeywords_ |= std::uint32_t{1} << code; }
    bool HasKeyword(int code) const { return (lineKeywords_ & (std::uint32_t{1} << code)) != 0; }

    // ---- word assignment -----------------------------------------------------------------
    // One word of the line: false at its end (code 0).
    bool ReadWord(int& code, int& index, double& value);
    // Reads and applies every word of the current line.
    void SetVariable();
    // A letter register of the own view, also sent down the chain.
    void SetVar(char letter, double value);
    // #index (letter '#') or P index, also sent down the chain.
    void SetVarIndexed(char letter, int index, double value);

    // ---- G words -------------------------------------------------------------------------
    void ExecuteGCode(int g);
    void UseModalGroup(int group);
    void SetModal(int bit, bool on, int g);
    void SetInch(bool on);
    void SetIncremental(bool on);
    void SetPathMode(bool continuous);
    void SetToolLengthComp(bool on);
    void SetRadiusComp(int g);
    void SetOffset(int g);
    void SetScaling(bool on);
    void SetRotation(bool on);
    // -1100 (-1107 when resuming) while radius compensation is on.
    void RequireNoRadiusComp(bool resuming);

    // ---- moves ---------------------------------------------------------------------------
    // A straight move to the target; feed per second, -1 for rapid.
    void AddLine(double feed);
    void AddArc(bool clockwise);
    bool InsertCTurn(double direction, bool force);
    void PenDown();
    void RangeError(int flags);
    // The flags of a move's soft-limit check that count: a Z beyond its limits does not count in
    // a preview that ignores Z.
    int CountedRangeFlags(int flags);

    // ---- range checks --------------------------------------------------------------------
    double CheckWordRange(char letter, double value, double lower, double upper);
    double SetWordUnchecked(char letter, double value);
    void SetAxisWord(char letter, double value);
    void RecordRangeError(const Error_t& error);
    // Whether a start may go on after the last preview: true without range errors, else the
    // operator's answer to the "Range Error" question.
    bool ReportRangeErrors();

    // ---- parts that keywords, M words, macro files, tools and radius compensation provide --
    void ReadKeywordArguments(int code);
    void ExecuteKeyword();
    void ExecuteM(int m);
    void SetOverrideEnable(int m, bool disabled);
    void SetOutput(int number, bool on);
    // The values of the M46 command: voltage, lowest and highest Z of the height control.
    void GetThcSettings(MachineCommand& command);
    bool ExecuteSubPrg(const std::string& folder, const std::string& file, const std::string& label,
                       bool warn);
    bool RunCodeMacro(char letter, int number);
    bool RunMacroFile(const std::string& name);
    // The file of that name in the folder, its case ignored when no exact match exists; empty
    // when there is none.
    static std::string FindFileInFolder(const std::string& folder, const std::string& name);
    void RunMFinishMacro(int m);
    bool TrySetTool(int number, int place, bool writeUsed, bool applyValues);
    void SetToolVariables(const ToolRecord& tool, bool writeUsed);
    // Selects the tool (any place, values applied), sends M6 and makes it #920 and #950.
    void SelectToolAfterChange(int number);
    void StoreToolLife();
    void DebugToolVars();
    void RestoreToolFromVariables();
    void RestorePositionFromVariables();
    void CloseLogFile();
    // GUI thread, while the back end holds at a program stop: shows the pending operator prompt
    // and stores its answers in the view of the interpreter that asked and in this parser's
    // attached view; true when the program is to go on. False without a pending prompt.
    bool ShowAskDialog();
    bool IsRadiusCompActive() const;
    // side 0 off, 1 left (G41), 2 right (G42).
    void SwitchRadiusComp(int side, double radius, bool force);

private:
    static std::uint32_t LetterBit(char letter) { return std::uint32_t{1} << (letter - 'A'); }

    // An axis word of the current line as programmed: a G word that reads the position back
    // (G43/G49, G50, G53..G59, G69, #909) takes it again in the system it selected.
    struct LineAxisWord {
        char letter = 0;          // the axis letter placed (a drum's Y turns A); 0: no word
        bool incremental = false; // an increment from where the line starts
        double value = 0;         // internal units
        int column = 0;           // where the word stands, for its range error
        bool counted = false;     // its range error is counted already
    };
    void PlaceLineAxisWords();
    double CheckAxisTarget(LineAxisWord& word, int axis, double v);

    void InitFields();
    int ExecLevel();
    void ApplyWord(int code, int index, double value);
    void ApplyGWord(int g);
    void ApplyLWord(int l);
    void ApplySWord(double value);
    void ReadKeywordWord(int& code, double& value, char letter);
    void RunLineInMotion(bool hasG);
    void RunLetterLine();
    void RunLAction();
    void EndNonModalG53AtLineEnd();
    void EndNonModalG53AfterMotion();
    void SetWorkOffsetG10();
    void MoveToParkPos();
    void Home(bool hasR);
    void SetPositionG92();
    bool KnifeAtG1();
    void RunStartSequence(bool runFrom, bool userMacro);
    void RestoreOwedOutputs();
    void RunEndSequence(bool resume, bool userMacro);
    void CatchRunError(const Error_t& error);
    std::string PositionMessage(const Error_t& error, int line, int column) const;
    void ReportAxisRange(char letter, int axis, double value, double offset);
    int LineWithinFile(int line) const;
    void ChangeTransformation(bool scaling, bool on);
    // The X, Y and Z factors of the G51 line: P for all three, else I, J and K.
    Vector3D ScaleFactors() const;
    double SpindleOverrideFactor() const;
    struct SubPrgResult {
        bool found = false; // the file was loaded
        bool good = false;  // and ran to its end or to EXIT
    };
    SubPrgResult RunSubPrg(const std::string& folder, const std::string& file, const std::string& label,
                           bool warn);
    // Whether anything of that exact name is in the folder, a regular file or not.
    static bool NameExistsInFolder(const std::string& folder, const std::string& name);
    // A bare file name: no folder part, no root, not "." or "..".
    static bool IsPlainFileName(const std::string& name);
    void ChangeTool(int m);
    // Posts an operator prompt made by this parser (in place of any pending one).
    void PrepareAsk(std::unique_ptr<AskRequest> request);
    void StopForAsk();
    double PlainLetter(char letter) const;
    void ExecuteAsk(int code);
    // Keywords.
    static constexpr int kIfTaken = 2;
    static constexpr int kIfSkipping = 3;
    void ReadIfCondition();
    void ReadCallArgument();
    void ReadLogfileArguments();
    void ExpectSemicolon();
    void FillPlaceholders(std::string& text);
    static int AskKeyword(std::uint32_t keywords);
    void ExecuteIf();
    void ExecuteElse();
    int ReadFirstWord();
    void SkipBlock(int stopKind);
    void ExecuteRepeat();
    void ExecuteNext();
    void ExecuteCall();
    void ExecuteSkip();
    void ExecutePrint();
    void OpenLogfile();

    // Views and pipeline.
    std::unique_ptr<MachineState> ownState_;
    MachineState* attachedState_ = nullptr;
    FrontEnd* chain_ = nullptr;
    CallBackHook* progressHook_ = nullptr;
    // Lines executed since the progress hook was last called, counted over every nesting level
    // of the run (the nest-0 parser's count): a loop that never passes a multiple of 1000 still
    // reaches the hook, and with it a stop.
    int linesSinceHook_ = 0;
    int* runLines_ = &linesSinceHook_;
    std::shared_ptr<RadiusComp> radiusComp_; // shared with sub-program parsers
    MachineAxisLetters axisLetters_;

    // Program position and nesting.
    std::uint32_t usedOffsets_ = 0;
    int currentOffset_ = kNoOffset;
    int nestLevel_ = 0;
    std::vector<double> macroArgs_;
    int runStart_ = 0;
    int runEnd_ = 0;

    // Per line.
    std::uint32_t lineLetters_ = 0;
    std::uint32_t lineKeywords_ = 0;
    std::uint32_t lineGroups_ = 0;
    int lineMotionG_ = -1; // the motion-column G word of this line
    std::array<LineAxisWord, kAxisCount> lineAxisWords_{};
    bool readingWords_ = false; // the word loop of a line runs
    int pendingRadiusComp_ = 0; // G41 or G42 of this line, switched once its words are read
    int untilColumn_ = 0;
    int lineM_ = 0;
    int lineL_ = 0;
    bool outputState_ = false;
    bool lineThcVoltage_ = false; // the line gave the torch voltage (V on a plasma cutter)
    // The Z of an L48 line: a map point's height, no target.
    std::optional<double> lineMapHeight_;
    // Where the line's L word and an L48 line's I, J and Z stand: their errors point there.
    int lineLColumn_ = 0;
    std::array<int, 3> lineMapColumns_{};
    // The surface map as the preview sees it: the machine's map as the program found it, changed
    // by the program's own L47 and L49 as a run changes it, so that the preview refuses what the
    // run refuses and leaves the machine's map alone.
    struct MapOutline {
        bool valid = false;
        bool active = false;
        int columns = 0;
        int rows = 0;
    };
    MapOutline previewMap_;
    bool runMapOn_ = false;
    bool nonModalG53_ = false;
    bool g53MotionDone_ = false;
    int g53RestoreCode_ = 53;

    // Modal and geometric state.
    int plane_ = 0; // 0 XY, 1 XZ, 2 YZ
    bool incremental_ = false;
    bool toolSkipLines_ = false;
    bool toolFixedSpeed_ = false;
    double toolSpeed_ = 0;
    bool toolIgnoreF_ = false;
    double toolMaxSpeed_ = 0;
    int motionG_ = -1;
    AxisVector target_;
    AxisVector lastPosition_;
    double cycleZ_ = 0;
    double unitFactor_ = 1.0;
    std::int32_t savedModalBits_ = 0;
    AxisVector resumePosition_;
    double resumeFeed_ = 0;
    std::int32_t owedOutputs_ = 0;
    int runToolChangeMode_ = -1;
    std::atomic<int> nextRunToolChangeMode_{-1};
    bool resumeArc_ = false;
    bool startingRun_ = false; // the start sequence runs: a read-back may resume inside an arc
    bool knifeUsed_ = false;
    bool mdi_ = false;
    bool penDownPending_ = false;
    AxisVector resumeTarget_;
    AxisVector incrementValues_;

    std::array<std::string, kTextCount> texts_;

    // Control.
    Condition condition_;
    int stopState_ = kStopRunning;
    int repeatLine_ = 0;
    int repeatCount_ = 0;
    int rangeErrorCount_ = 0;
    bool brokeOff_ = false;
    int firstRangeFlags_ = 0;
    bool rangeErrorLine_ = false;
    bool rangeMarkOn_ = false; // the chain marks moves as outside the limits
    bool fReported_ = false;
    bool sReported_ = false;
    bool drumReset_ = false;
    bool inToolChange_ = false;
    bool inHoming_ = false;
    int printRedirection_ = 0;
    std::vector<int> ifStack_;
    double lastSpindleSpeed_ = 0;
};

} // namespace talvex
