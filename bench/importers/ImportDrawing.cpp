// import_drawing FILE [--settings FILE] [--kind KIND]: imports a copy of a drawing in a private
// temporary folder, with the import settings of a "GuiSettings.txt"-form file or the defaults,
// runs the program through the preview chain on the bench machine and prints what came out, one
// "name: value" a line. The way to check the importers against drawings from other programs.
// Without --kind the drawing import's chain decides and the kind it names is printed; kinds built
// so far: dxf, smartwop, hpgl, gerber, horseshoe. A horseshoe list takes its model (".stl") and outline program (".din") from
// beside it.
#include "../PrivateFolder.h"
#include "../interp/ProgramRunner.h"

#include "core/Directories.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "importers/dxf/DXF_Parser.h"
#include "importers/DrawingImport.h"
#include "importers/gerber/Gerber_RS274X.h"
#include "importers/horseshoe/Horseshoe_Import.h"
#include "importers/dxf/SmartWOP_Parser.h"
#include "importers/horseshoe/HorseshoeView.h"
#include "importers/hpgl/importhpgl.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace talvex;

// Copies one drawing into a private folder, turns the copy into a program with the importer named
// on the command line or picked by the chain, runs that program on the bench machine and prints
// figures about both. main reads the arguments; Run prepares folder, settings and machine and
// calls one Import function, which prints its report and returns the program's name, or an empty
// string when there is none. Axis map, machine settings and tool table are global, so the Import
// functions leave the tools there before Run starts the program.
constexpr const char* kUsage =
    "usage: import_drawing FILE [--settings FILE] [--kind dxf|smartwop|hpgl|gerber|horseshoe]\n";

// Failures of the import and of the preview run are gathered here and printed last by Run; one
// entry is enough for exit code 1. Problems met before the import starts, such as an unreadable
// drawing, do not come here: Run prints them at once and returns 2.
std::vector<std::string> errors;

// An importer that only answers whether it accepts the file.
class KindProbe : public DrawingImporter {
public:
    // Owns a real importer and lends the chain only its Load score. Convert answers true without
    // touching that importer, so the chain can settle on a kind without a program being written.
    explicit KindProbe(std::unique_ptr<DrawingImporter> importer) : importer_(std::move(importer)) {}
    int Load() override { return importer_->Load(); }
    bool Convert(wxWindow*) override { return true; } // the tool imports it itself
    // Empty because the probe writes nothing; the program's name comes from the Import function
    // that Run calls afterwards.
    std::string GetOutputName() override { return {}; }

private:
    std::unique_ptr<DrawingImporter> importer_;
};

// Prints a text of several lines with the name before each, leaving out empty lines. For "a\n\nb"
// the ends found are 1, 2 and 4: "a" is printed, the empty piece at 2 is passed over, "b" is
// printed, and the next start, 5, lies past the size of 4 and ends the loop.
void PrintLines(const char* name, const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            std::printf("%s: %s\n", name, text.substr(at, end - at).c_str());
        at = end + 1;
    }
}

// Puts one macro file into the macro folder, which has to exist already. Binary mode keeps the
// \r\n line ends as given, and an earlier file of that name is replaced.
void WriteMacro(const char* name, const char* text)
{
    std::FILE* macro = std::fopen((fs::path(GetMacroDir()) / name).c_str(), "wb");
    if (macro) {
        std::fputs(text, macro);
        std::fclose(macro);
    }
}

// What importer programs need of the bench machine: an A axis, G53 for the line it stands on
// (the writers' "G53 G0 Z0"), and macro files of its own for G79 (the dispenser's, empty) and
// the drilling cycles G81 to G83 (straight down to the depth and back to R, at the point of the
// line).
void PrepareImporterMachine()
{
    // The fourth place of the map is the A axis here. ImportHorseshoe builds the map again with 9
    // in that place, so this one holds for the other kinds only.
    GetAxisMap().Build({1, 2, 3, 4}, kMillingMachine, GetAxisParameters());
    GetMachineSettings().ModalG53 = 1;
    // Before the macros, since fopen creates a file but not the folder it belongs in.
    fs::create_directories(GetMacroDir());
    WriteMacro("G79.txt", "%\r\nM99\r\nSimulation\r\nM99\r\n");
    // The moves stand after the Simulation line: rapid to the point, rapid to the height in #47,
    // feed down to #66 with the feed in #35, rapid back to #47. The three cycles share this text,
    // which has no dwell and no pecking steps.
    const char* drill = "%\r\nM99\r\nSimulation\r\nG0 X=#53 Y=#54\r\nG0 Z=#47\r\nG1 Z=#66 F=#35\r\nG0 Z=#47\r\nM99\r\n";
    for (const char* cycle : {"G81.txt", "G82.txt", "G83.txt"})
        WriteMacro(cycle, drill);
}

// The shop has every tool a program changes to.
void PutTool(int number)
{
    // Zero and negative numbers put nothing in the table, so callers can pass the tool of a layer
    // or pen unchecked.
    if (number <= 0)
        return;
    ToolRecord tool;
    tool.number = number;
    tool.place = number;
    GetToolTable().Put(tool);
}

// The reader's account of a DXF drawing and of the layers that went into the program.
void ReportDxf(DxfReader& reader)
{
    // ImportSmartWop uses this report too, as its parser is also a DxfReader. Both callers print
    // it after the conversion and before looking at its result, so the counts also appear for an
    // import that failed.
    const DxfReadReport& r = reader.Report();
    for (const auto& [kind, count] : r.entities)
        std::printf("entities %s: %lld\n", kind.c_str(), static_cast<long long>(count));
    for (const auto& [kind, count] : r.ignored)
        std::printf("ignored %s: %lld\n", kind.c_str(), static_cast<long long>(count));
    std::printf("skipped in paper space: %lld\n", static_cast<long long>(r.paperSpace));
    std::printf("skipped in anonymous blocks: %lld\n", static_cast<long long>(r.anonymousBlocks));
    std::printf("refused (arcs scaled unevenly by an insert): %lld\n", static_cast<long long>(r.ellipses));
    std::printf("refused (inserts nested too deep or in a cycle): %lld\n", static_cast<long long>(r.blockNesting));
    std::printf("auxiliary lines dropped: %lld\n", static_cast<long long>(r.auxiliaryLines));
    std::printf("mirrored (extrusion 0,0,-1): %lld\n", static_cast<long long>(r.mirrored));
    std::printf("refused (tilted extrusion): %lld\n", static_cast<long long>(r.tilted));
    PostProcessor& pp = reader.pp;
    std::printf("refused (unusable numbers): %lld\n", static_cast<long long>(pp.Counts().refused));
    std::printf("dropped (degenerate): %lld\n", static_cast<long long>(pp.Counts().dropped));
    long long contours = 0;
    for (std::size_t i = 0; i < pp.layers.size(); ++i) {
        const tLayer& l = pp.layers[i];
        // Measured by index, whether or not the layer is used; an unused layer is marked in the
        // output, and its segments still count among the contours.
        const LayerMeasure m = pp.MeasureLayer(static_cast<int>(i));
        std::printf("layer \"%s\" elements: %lld%s\n", l.name.c_str(), static_cast<long long>(m.elements),
                    l.used ? "" : " (not used)");
        std::printf("layer \"%s\" length mm: %.3f\n", l.name.c_str(), m.length);
        if (!l.drillPoints.empty())
            std::printf("layer \"%s\" drill points: %zu\n", l.name.c_str(), l.drillPoints.size());
        contours += static_cast<long long>(l.segments.size());
        // Both tools of the layer go into the table now, because the program runs only after this
        // report has returned.
        PutTool(l.tool);
        PutTool(l.drillTool);
    }
    // The extents are computed here, just before they are read. A drawing that leaves them empty
    // gets no extent lines at all.
    pp.ComputeExtents();
    if (!pp.extents.IsEmpty()) {
        std::printf("extent min x: %.3f\n", pp.extents.min.x);
        std::printf("extent max x: %.3f\n", pp.extents.max.x);
        std::printf("extent min y: %.3f\n", pp.extents.min.y);
        std::printf("extent max y: %.3f\n", pp.extents.max.y);
    }
    std::printf("contours: %lld\n", contours);
}

// Imports the copy as a DXF drawing with the settings; the program's name, or empty.
std::string ImportDxf(const std::string& copy, ParaFile& settings)
{
    DXF_Parser drawing(copy);
    const int score = drawing.Load();
    std::printf("kind: dxf\n");
    std::printf("score: %d\n", score);
    if (score <= 0) {
        // The reader's own message comes first; the general text about a missing layer is used
        // only when the reader gave none.
        errors.push_back(drawing.Report().readError.empty() ? "not accepted as DXF (no layer)"
                                                            : drawing.Report().readError);
        return {};
    }
    const bool written = drawing.StartConversation(settings);
    ReportDxf(drawing);
    if (!written)
        errors.push_back(drawing.GetError());
    return written ? drawing.GetOutputName() : std::string();
}

// Imports the copy as a SmartWOP drawing; the program's name, or empty.
std::string ImportSmartWop(const std::string& copy)
{
    SmartWOP_Parser drawing(copy);
    const bool detected = drawing.Detect();
    std::printf("kind: smartwop\n");
    // The prefixed marker is asked for first, so it is the one named if both answers are true.
    std::printf("marker: %s\n", drawing.PrefixedMarker() ? "TALVEX-SMARTWOP (multi-tool)"
                                 : drawing.PlainMarker() ? "SMARTWOP"
                                                         : "none");
    if (!detected) {
        errors.push_back("not accepted as SmartWOP (no marker)");
        return {};
    }
    // Takes no settings, unlike the DXF import: a file given with --settings is not passed on for
    // this kind.
    const bool written = drawing.Import(nullptr);
    ReportDxf(drawing);
    if (!written)
        errors.push_back(drawing.GetError());
    return written ? drawing.GetOutputName() : std::string();
}

// The reader's account of an HP-GL plot, by the scale rule with the settings used.
void ReportHpgl(const importhpgl& plot)
{
    for (const HPGL_Parser::CommandCount& c : plot.CommandCounts())
        std::printf("%s %s: %lld\n", c.supported ? "command" : "unsupported", c.name.c_str(), c.count);
    struct PenSums {
        long long paths = 0, plunges = 0;
        double length = 0;
    };
    // Sums by pen number. The map creates a zeroed entry at the first path of a pen and keeps the
    // numbers sorted, so pens print in rising order however the plot switches between them.
    std::map<int, PenSums> sums;
    for (const HpglPath& path : plot.paths) {
        PenSums& s = sums[path.pen];
        ++s.paths;
        // A pen-up path counts as a path but adds no plunge and no length. A pen with one pen-up
        // and two pen-down paths reports 3 paths and 2 plunges.
        if (!path.penUp) {
            ++s.plunges;
            s.length += plot.PathLength(path);
        }
    }
    for (const auto& [pen, s] : sums) {
        // Negative when the plot uses a pen that has no record. That case has to be tested first,
        // because the index is then used to look into pens.
        const int index = plot.FindItemByType(pen);
        const char* state = index < 0
                                ? " (no pen record: skipped)"
                                : (plot.pens[static_cast<std::size_t>(index)].active ? "" : " (inactive)");
        std::printf("pen %d paths: %lld%s\n", pen, s.paths, state);
        std::printf("pen %d pen-down length mm: %.3f\n", pen, s.length);
        std::printf("pen %d plunges: %lld\n", pen, s.plunges);
    }
    // The plot keeps its limits unscaled; one factor for each axis turns them into the printed
    // values.
    double sx = 0, sy = 0;
    plot.OutputScale(sx, sy);
    std::printf("extent min x: %.3f\n", plot.minX * sx);
    std::printf("extent max x: %.3f\n", plot.maxX * sx);
    std::printf("extent min y: %.3f\n", plot.minY * sy);
    std::printf("extent max y: %.3f\n", plot.maxY * sy);
    std::printf("discarded by IN or DF paths: %lld\n", plot.discardedPaths);
    std::printf("discarded by IN or DF items: %lld\n", plot.discardedItems);
    std::printf("skipped commands: %lld\n", plot.skippedCommands);
    for (const std::string& m : plot.Messages())
        std::printf("message: %s\n", m.c_str());
    // The plot may count more messages than it keeps. With 120 counted and 100 kept, 100 are
    // printed and this line reports the other 20.
    if (plot.MessageCount() > static_cast<long long>(plot.Messages().size()))
        std::printf("messages not shown: %lld\n",
                    plot.MessageCount() - static_cast<long long>(plot.Messages().size()));
}

// Imports the copy; the program's name, or empty.
std::string ImportHpgl(const std::string& copy, ParaFile& settings)
{
    importhpgl plot(copy);
    const int score = plot.Load();
    std::printf("kind: hpgl\n");
    std::printf("score: %d\n", score);
    std::printf("point density: %.3f\n", plot.PointDensity());
    if (score <= 0) {
        errors.push_back("not accepted as HP-GL (two or fewer items per 100 bytes)");
        return {};
    }
    plot.PrepareSettings(settings);
    // The text returned here is only printed: it adds nothing to errors, and the conversion goes
    // on whatever it says.
    PrintLines("import error box", plot.StartConversion());
    const bool written = plot.RunConversion(settings);
    ReportHpgl(plot);
    // Asked apart from the result, so a program that was written can still come with an error; it
    // is then run, and the exit code is 1 all the same.
    if (!plot.GetError().empty())
        errors.push_back(plot.GetError());
    for (const HpglPen& pen : plot.pens)
        PutTool(pen.tool);
    return written ? plot.GetFileName() : std::string();
}

// Imports the copy as a Gerber photoplot with the dispenser defaults; the program's name, or empty.
std::string ImportGerber(const std::string& copy)
{
    Gerber_RS274X board(copy);
    // The whole report below is printed before the score is judged, so a refused file still shows
    // its apertures, counts and skips.
    const int score = board.Load();
    std::printf("kind: gerber\n");
    std::printf("score: %d\n", score);
    for (const GerberAperture& a : board.apertures)
        std::printf("aperture D%d: %c %.4f x %.4f mm, flashes %lld\n", a.code, a.shape, a.sizeX, a.sizeY,
                    static_cast<long long>(a.flashCount));
    std::printf("units: %s\n", board.inches ? "inch" : "mm");
    std::printf("flashes: %lld\n", static_cast<long long>(board.flashedPads));
    std::printf("draws: %lld\n", static_cast<long long>(board.draws));
    std::printf("draw length mm: %.3f\n", board.drawLength);
    std::printf("pads from draws and regions: %lld\n", static_cast<long long>(board.joinedPads));
    std::printf("pads: %zu\n", board.flashes.size());
    if (!board.flashes.empty()) {
        // Starts from the first pad, which is why the list must not be empty. The range covers the
        // pads' x and y values and leaves out their sizes.
        double x0 = board.flashes[0].x, x1 = x0, y0 = board.flashes[0].y, y1 = y0;
        for (const GerberFlash& f : board.flashes) {
            x0 = std::min(x0, f.x);
            x1 = std::max(x1, f.x);
            y0 = std::min(y0, f.y);
            y1 = std::max(y1, f.y);
        }
        std::printf("pad extent x: %.3f .. %.3f\n", x0, x1);
        std::printf("pad extent y: %.3f .. %.3f\n", y0, y1);
    }
    const GerberSkips& k = board.skips;
    std::printf("skipped flashes of apertures without size: %lld\n",
                static_cast<long long>(k.unsizedFlashes));
    std::printf("skipped draws without aperture size: %lld\n", static_cast<long long>(k.drawsWithoutSize));
    std::printf("skipped arcs: %lld\n", static_cast<long long>(k.arcs));
    std::printf("skipped selections of unknown apertures: %lld\n",
                static_cast<long long>(k.unknownApertures));
    std::printf("skipped bad D codes: %lld\n", static_cast<long long>(k.badDCodes));
    std::printf("ignored blocks: %lld\n", static_cast<long long>(k.ignoredBlocks));
    if (score <= 0) {
        errors.push_back(board.GetError().empty() ? "not accepted as Gerber (no aperture or no pad)"
                                                  : board.GetError());
        return {};
    }
    if (!board.ConvertWithDefaults()) {
        errors.push_back(board.GetError());
        return {};
    }
    // The dispenser's tool.
    PutTool(1);
    return board.GetFileName();
}

// Imports the copy as a horseshoe hole list; the program's name, or empty.
std::string ImportHorseshoe(const std::string& copy, ParaFile& settings)
{
    // Declared before the importer, which gets its address, so that it is destroyed after it. It
    // also supplies the triangle counts printed below.
    StlBoundsView view;
    Horseshoe_Import shoe(copy, &view, &settings);
    const int score = shoe.Load();
    std::printf("kind: horseshoe\n");
    std::printf("score: %d\n", score);
    if (score <= 0) {
        errors.push_back(shoe.GetError());
        return {};
    }
    // The result is kept and judged only after the report, so hole counts and skipped holes are
    // also shown when no program was written.
    const bool written = shoe.Generate();
    std::printf("model triangles: %lld\n", view.Triangles());
    if (view.Incomplete() > 0)
        std::printf("model triangles announced but missing: %lld\n", view.Incomplete());
    std::printf("model height mm: %.3f\n", shoe.ModelHeight());
    std::printf("offset mm: %.3f %.3f\n", shoe.OffsetX(), shoe.OffsetY());
    for (int k = 0; k < kHoleKindCount; ++k) {
        const HoleCounts& c = shoe.Counts(static_cast<HoleKind>(k));
        std::printf("%s holes: %lld, cut %lld, unreadable %lld, without size %lld, skipped %lld\n",
                    HoleKindName(static_cast<HoleKind>(k)), c.records, c.cut, c.unreadable, c.noSize,
                    c.skipped);
    }
    for (const std::string& line : shoe.SkippedHoles())
        std::printf("skipped: %s\n", line.c_str());
    const PostProcessor& pp = shoe.GetPostProcessor();
    for (std::size_t i = 0; i < pp.layers.size(); ++i) {
        const LayerMeasure m = pp.MeasureLayer(static_cast<int>(i));
        std::printf("layer %s: %zu chains, %lld elements, %.3f mm\n", pp.layers[i].name.c_str(),
                    pp.layers[i].segments.size(), static_cast<long long>(m.elements), m.length);
    }
    if (!pp.extents.IsEmpty()) {
        std::printf("extent x: %.3f .. %.3f\n", pp.extents.min.x, pp.extents.max.x);
        std::printf("extent y: %.3f .. %.3f\n", pp.extents.min.y, pp.extents.max.y);
    }
    if (!written) {
        errors.push_back(shoe.GetError());
        return {};
    }
    // The shoe's machine: the outline's head W, ended by a one-line G53, and tools 1 and 2.
    GetAxisMap().Build({1, 2, 3, 9}, kMillingMachine, GetAxisParameters());
    // Replaces the value 1 set by PrepareImporterMachine. Done after generating and before Run
    // starts the program, so it governs the preview run and not the import.
    GetMachineSettings().ModalG53 = 2;
    for (int number = 1; number <= 2; ++number) {
        ToolRecord tool;
        tool.number = tool.place = number;
        GetToolTable().Put(tool);
    }
    return shoe.GetOutputName();
}

// Returns 0 for a clean run, 1 when errors holds an entry, and 2 when the drawing or the settings
// cannot be read. Exceptions pass through to main.
int Run(const std::string& file, const std::string& settingsFile, const std::string& kind)
{
    bench::BenchMachine machine;
    PrivateFolder folder("talvex-import");
    // The copy keeps the file's own name, so the importer sees the original extension and a
    // program written beside the copy goes away with the folder.
    const fs::path copy = folder.Path() / fs::path(file).filename();
    std::error_code ec;
    if (!fs::copy_file(file, copy, ec)) {
        std::printf("error: cannot read %s: %s\n", file.c_str(), ec.message().c_str());
        return 2;
    }
    // A horseshoe list's model and outline program.
    for (const char* extension : {".stl", ".din"}) {
        // For "shoe.txt" this looks for "shoe.stl" and "shoe.din" and copies them under the same
        // stem. A companion that does not exist is passed over without a message, whatever the
        // kind of drawing.
        const fs::path beside = fs::path(file).replace_extension(extension);
        if (fs::exists(beside, ec) && !fs::copy_file(beside, fs::path(copy).replace_extension(extension), ec))
            std::printf("error: cannot read %s: %s\n", beside.c_str(), ec.message().c_str());
    }
    const fs::path settingsCopy = folder.Path() / "GuiSettings.txt";
    if (!settingsFile.empty() && !fs::copy_file(settingsFile, settingsCopy, ec)) {
        std::printf("error: cannot read %s: %s\n", settingsFile.c_str(), ec.message().c_str());
        return 2;
    }
    ParaFile settings(ParaFile::kUpdate);
    // Without a settings file a new one is created in the private folder. Otherwise the copy is
    // opened, so an update of the settings never reaches the caller's file.
    if (settingsFile.empty() ? !settings.Create(settingsCopy) : !settings.Open(settingsCopy)) {
        std::printf("error: settings: %s\n", settings.LastError().c_str());
        return 2;
    }
    std::printf("file: %s\n", file.c_str());
    PrepareImporterMachine();

    // Stays empty when the import fails, and the preview run is then left out.
    std::string program;
    if (kind == "dxf") {
        program = ImportDxf(copy.string(), settings);
    } else if (kind == "smartwop") {
        program = ImportSmartWop(copy.string());
    } else if (kind == "hpgl") {
        program = ImportHpgl(copy.string(), settings);
    } else if (kind == "gerber") {
        program = ImportGerber(copy.string());
    } else if (kind == "horseshoe") {
        program = ImportHorseshoe(copy.string(), settings);
    } else {
        // The chain decides the kind in its order (the readers built so far); the import then
        // runs with the settings given.
        DrawingImportChain chain;
        // The chain's "no filter" box is reported as an error line.
        const auto previousBox = SetMessageBoxHandler([](std::string_view, std::string_view) {});
        // Each slot gets a factory that wraps the real importer in a KindProbe. The order of these
        // calls is not the order of trial, which belongs to the chain.
        chain.Set(ImporterSlot::kHpgl, [](const std::string& name) -> std::unique_ptr<DrawingImporter> {
            return std::make_unique<KindProbe>(std::make_unique<importhpgl>(name));
        });
        chain.Set(ImporterSlot::kSmartWop, [](const std::string& name) -> std::unique_ptr<DrawingImporter> {
            return std::make_unique<KindProbe>(std::make_unique<SmartWOP_Parser>(name));
        });
        chain.Set(ImporterSlot::kDxf, [](const std::string& name) -> std::unique_ptr<DrawingImporter> {
            return std::make_unique<KindProbe>(std::make_unique<DXF_Parser>(name));
        });
        chain.Set(ImporterSlot::kHorseshoe,
                  [&settings](const std::string& name) -> std::unique_ptr<DrawingImporter> {
                      return std::make_unique<KindProbe>(
                          std::make_unique<Horseshoe_Import>(name, nullptr, &settings));
                  });
        chain.Set(ImporterSlot::kGerber, [](const std::string& name) -> std::unique_ptr<DrawingImporter> {
            return std::make_unique<KindProbe>(std::make_unique<Gerber_RS274X>(name));
        });
        // Only the choice of importer is used from this result. The Import function called below
        // makes a new importer and loads the copy again, now with its report.
        const DrawingImportResult result = chain.Import(copy.string(), nullptr);
        // The silent handler is needed only while the chain runs, so the earlier one is put back
        // before the import proper.
        SetMessageBoxHandler(previousBox);
        if (result.outcome == DrawingImportResult::Outcome::kNoFilter) {
            std::printf("kind: none\n");
            errors.push_back("No matching import filter found.");
        } else if (result.importer == ImporterSlot::kGerber) {
            program = ImportGerber(copy.string());
        } else if (result.importer == ImporterSlot::kHpgl) {
            program = ImportHpgl(copy.string(), settings);
        } else if (result.importer == ImporterSlot::kHorseshoe) {
            program = ImportHorseshoe(copy.string(), settings);
        } else if (result.importer == ImporterSlot::kSmartWop) {
            program = ImportSmartWop(copy.string());
        } else if (result.importer == ImporterSlot::kDxf) {
            program = ImportDxf(copy.string(), settings);
        }
    }

    if (!program.empty()) {
        bench::ProgramRun run;
        bench::RunProgramFile(program, run);
        std::printf("program lines: %lld\n", run.stage.lines);
        std::printf("program length mm: %.3f\n", run.stage.length);
        // An unreadable program gives one error and its error count is not looked at; for a
        // readable one the interpreter's text is reported.
        if (!run.readable)
            errors.push_back("cannot read the program");
        else if (run.errors > 0)
            errors.push_back("interpreter: " + run.error);
    }
    // Counts entries, not printed lines: one entry of two lines gives "errors: 1" followed by two
    // "error:" lines.
    std::printf("errors: %zu\n", errors.size());
    for (const std::string& e : errors)
        PrintLines("error", e);
    return errors.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    std::string settings;
    std::string kind;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option needs a value after it. As the last argument, "--kind" fails this test, then
        // fails the next one for its leading dash, and ends in the usage text with exit code 2. A
        // second file name ends there too; a repeated option keeps the last value.
        if ((arg == "--settings" || arg == "--kind") && i + 1 < argc) {
            (arg == "--settings" ? settings : kind) = argv[++i];
        } else if (file.empty() && !arg.empty() && arg[0] != '-') {
            file = arg;
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    // An empty kind is accepted and leaves the choice to the chain; other unknown words are
    // refused before anything is copied.
    const bool knownKind = kind.empty() || kind == "dxf" || kind == "smartwop" || kind == "hpgl" || kind == "gerber" ||
                           kind == "horseshoe";
    if (file.empty() || !knownKind) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    // PrivateFolder, for one, throws when it cannot create its folder. Such failures go to stderr
    // and share exit code 1 with a failed import.
    try {
        return Run(file, settings, kind);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "import_drawing: %s\n", e.what());
        return 1;
    }
}
