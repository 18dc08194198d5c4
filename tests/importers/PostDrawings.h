#pragma once
// Small drawings built straight into a post-processor for the writer's tests, and a reading of a
// written program that checks what every program must keep to.
#include "importers/post/PostProcessor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvex::test {

inline tElement LineElement(double x1, double y1, double x2, double y2)
{
    tElement e;
    e.type = kElementLine;
    e.start = {x1, y1, 0.0, 0.0};
    e.end = {x2, y2, 0.0, 0.0};
    return e;
}

// An arc about (cx, cy) from angle a1 to a2 (degrees) in the given direction.
inline tElement ArcElement(double cx, double cy, double r, double a1, double a2, bool clockwise)
{
    tElement e;
    e.type = kElementArc;
    e.centre = {cx, cy, 0.0, 0.0};
    e.radius = r;
    e.clockwise = clockwise;
    e.startAngle = a1;
    e.endAngle = a2;
    e.sweep = clockwise ? a1 - a2 : a2 - a1;
    if (e.sweep <= 0.0)
        e.sweep += 360.0;
    e.start = {cx + r * std::cos(a1 * M_PI / 180.0), cy + r * std::sin(a1 * M_PI / 180.0), 0.0, 0.0};
    e.end = {cx + r * std::cos(a2 * M_PI / 180.0), cy + r * std::sin(a2 * M_PI / 180.0), 0.0, 0.0};
    return e;
}

inline tElement CircleElement(double cx, double cy, double r)
{
    tElement e;
    e.type = kElementCircle;
    e.centre = {cx, cy, 0.0, 0.0};
    e.radius = r;
    return e;
}

inline tSegment Chain(std::initializer_list<tElement> elements, bool closed = false)
{
    tSegment s;
    for (const tElement& e : elements)
        s.elements.push_back(e);
    s.closed = closed;
    return s;
}

// The closed rectangle (0,0) (w,0) (w,h) (0,h) drawn as four lines.
inline tSegment Rectangle(double w, double h)
{
    return Chain(
        {LineElement(0, 0, w, 0), LineElement(w, 0, w, h), LineElement(w, h, 0, h), LineElement(0, h, 0, 0)},
        true);
}

// A contour layer with the values of the worked example: tool 1 at 18000, top 0, depth -2,
// Z feed 500, XY feed 1000.
inline tLayer& AddContourLayer(PostProcessor& pp, const std::string& name, std::vector<tSegment> segments)
{
    tLayer& l = pp.layers.emplace_back();
    l.name = name;
    l.tool = 1;
    l.spindleSpeed = 18000;
    l.topOfMaterial = 0;
    l.zValue = -2;
    l.zFeed = 500;
    l.xyFeed = 1000;
    l.safetyHeight = 20;
    l.segments = std::move(segments);
    return l;
}

// A drilling layer: cycle 81, drill tool 2 at 12000, depth -5, retract 2, feed 300.
inline tLayer& AddDrillLayer(PostProcessor& pp, const std::string& name,
                             std::vector<std::pair<double, double>> points)
{
    tLayer& l = pp.layers.emplace_back();
    l.name = name;
    l.drillCycle = 81;
    l.drillTool = 2;
    l.spindleSpeed = 12000;
    l.drillDepth = -5;
    l.drillRetract = 2;
    l.drillFeed = 300;
    l.drillDwell = 0.5;
    l.drillPeck = 1;
    for (const auto& [x, y] : points)
        l.drillPoints.push_back({{x, y, 0.0, 0.0}, 0});
    return l;
}

// The settings of the worked examples: infeed 1, ramp angle 0, safety height 20, no line numbers.
inline void ExampleSettings(PostProcessor& pp)
{
    pp.lineNumbers = false;
    pp.infeedPerPass = 1;
    pp.rampAngle = 0;
    pp.safetyHeight = 20;
}

// A drawing with its settings, written by every program test.
struct WriterCase {
    const char* name;
    std::function<void(PostProcessor&)> build;
    bool centresAbsolute = false;
    double deepest = -2; // the final depth, or the drilling depth where it is lower
};

// Top of material 0 and final depth -2 everywhere; the CLAMEX slot goes deeper by design.
inline std::vector<WriterCase> WriterCases()
{
    auto clamex = [](PostProcessor& pp) {
        ExampleSettings(pp);
        pp.safetyHeight = 40;
        tLayer& slots = AddContourLayer(
            pp, "CLAMEX_9.5", {Chain({LineElement(100, 50, 0, 50)}), Chain({LineElement(150, 0, 150, 100)})});
        slots.clamex = true;
        slots.clamexValue = 9.5;
        slots.topOfMaterial = 19;
        slots.zValue = 0;
        AddContourLayer(pp, "Panel", {Rectangle(200, 100)});
    };
    return {
        {"worked_examples",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             AddDrillLayer(pp, "D1", {{10, 10}, {20, 10}, {20, 20}});
             AddContourLayer(pp, "L1", {Rectangle(100, 50)});
         }},
        {"open_contour_three_passes",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             pp.infeedPerPass = 0.7;
             pp.rampAngle = 10;
             AddContourLayer(pp, "Open",
                             {Chain({LineElement(0, 0, 40, 0), ArcElement(40, 10, 10, 270, 90, false),
                                     LineElement(40, 20, 10, 20)})});
         }},
        {"circles_with_ramps",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             pp.rampAngle = 5;
             // Ramp 11.4: it ends inside the large circle and goes round the small one as a helix.
             AddContourLayer(
                 pp, "Holes",
                 {Chain({CircleElement(30, 30, 5)}, true), Chain({CircleElement(60, 30, 1)}, true)});
         }},
        {"short_line_steep_ramp",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             pp.rampAngle = 2;
             AddContourLayer(pp, "Short", {Chain({LineElement(0, 0, 10, 0)})});
         }},
        {"absolute_centres_and_arcs",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             pp.rampAngle = 30;
             AddContourLayer(pp, "Arcs",
                             {Chain({ArcElement(0, 0, 10, 0, 90, false),
                                     ArcElement(0, 20, 10, 270, 180, true), LineElement(-10, 20, -10, 40)})});
         },
         true},
        {"drill_cycles_and_line_numbers",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             pp.lineNumbers = true;
             AddDrillLayer(pp, "Plain", {{5, 5}, {15, 5}}).drillCycle = 0;
             AddDrillLayer(pp, "Face", {{5, 15}, {15, 15}}).drillCycle = 82;
             AddDrillLayer(pp, "Peck", {{5, 25}, {15, 25}, {15, 25}}).drillCycle = 83;
             AddContourLayer(pp, "Outline", {Rectangle(20, 30)});
         },
         false, -5},
        {"clamex_slots", clamex},
        {"clamex_slots_absolute_centres", clamex, true},
        {"tool_zero",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             AddDrillLayer(pp, "Holes", {{5, 5}}).drillTool = 0;
             AddContourLayer(pp, "Outline", {Rectangle(10, 10)}).tool = 0;
         },
         false, -5},
        {"laser",
         [](PostProcessor& pp) {
             ExampleSettings(pp);
             pp.laserMode = true;
             pp.laserPower = 50;
             AddDrillLayer(pp, "Holes", {{1, 1}});
             AddContourLayer(pp, "Cut", {Rectangle(10, 10), Chain({CircleElement(5, 5, 2)}, true)});
         }},
    };
}

// Builds the named case into pp.
inline void BuildCase(PostProcessor& pp, const std::string& name)
{
    for (const WriterCase& c : WriterCases())
        if (name == c.name)
            return c.build(pp);
    throw std::invalid_argument("no writer case " + name);
}

// What the program does, read line by line as the machine would take it (absolute coordinates,
// no offsets): the faults that no program may have. A cut (G1 to G3, a drilling cycle) needs the
// spindle or laser started (M3 or M4, and no M5 since).
struct ProgramReading {
    std::vector<std::string> faults;
    double lowestZ = 1e300;
    int lines = 0;
};

inline bool IsPlainNumber(const std::string& s)
{
    std::size_t k = s[0] == '-' ? 1 : 0;
    bool digits = false;
    bool point = false;
    for (; k < s.size(); ++k) {
        if (s[k] >= '0' && s[k] <= '9')
            digits = true;
        else if (s[k] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits && s.back() != '.';
}

// top: the top of material; rapids that change X or Y must run at or above it. Lines inside a
// turned coordinate system (G68 to G69) are the CLAMEX profile and are not followed.
inline ProgramReading ReadProgram(const std::string& program, double top)
{
    ProgramReading r;
    std::istringstream in(program);
    std::string line;
    double x = NAN, y = NAN, z = NAN;
    bool turned = false;
    bool spindle = false;
    while (std::getline(in, line)) {
        ++r.lines;
        if (line == "%\r")
            continue;
        if (line.empty() || line.back() != '\r') {
            r.faults.push_back("line without CR LF: " + line);
            continue;
        }
        line.pop_back();
        // Comments out.
        std::string code;
        int depth = 0;
        for (char c : line) {
            if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            else if (depth == 0)
                code += c;
        }
        std::istringstream words(code);
        std::string w;
        std::map<char, double> v;
        bool rapid = false;
        bool drill = false;
        bool cut = false;
        int motionWords = 0;
        int otherWords = 0; // line numbers aside
        while (words >> w) {
            const char letter = w[0];
            const std::string number = w.substr(1);
            if (letter == 'G' && (number == "68"))
                turned = true;
            if (letter == 'G' && number == "69")
                turned = false;
            if (letter == 'G' && number == "0")
                rapid = true;
            if (letter == 'G' && (number == "81" || number == "82" || number == "83" || number == "53"))
                drill = true;
            if (letter == 'G' && (number == "1" || number == "2" || number == "3" || number == "81" ||
                                  number == "82" || number == "83"))
                cut = true;
            if (letter == 'M' && (number == "3" || number == "4"))
                spindle = true;
            if (letter == 'M' && number == "5")
                spindle = false;
            if (letter == 'G' && (number == "0" || number == "1" || number == "2" || number == "3"))
                ++motionWords;
            else if (letter != 'N')
                ++otherWords;
            if (number.empty() || !IsPlainNumber(number)) {
                if (!(letter == 'G' && number.empty()))
                    r.faults.push_back("word " + w + " in: " + line);
                continue;
            }
            v[letter] = std::strtod(number.c_str(), nullptr);
        }
        if (motionWords == 1 && otherWords == 0)
            r.faults.push_back("a motion word alone: " + line);
        if (cut && !spindle)
            r.faults.push_back("a cut with the spindle off: " + line);
        if (turned || drill)
            continue;
        const double nx = v.count('X') ? v['X'] : x;
        const double ny = v.count('Y') ? v['Y'] : y;
        const double nz = v.count('Z') ? v['Z'] : z;
        const bool movesXY = (v.count('X') && nx != x) || (v.count('Y') && ny != y);
        if (rapid && movesXY && (!(z >= top) || !(nz >= top)))
            r.faults.push_back("rapid in the material: " + line);
        if (v.count('Z'))
            r.lowestZ = std::min(r.lowestZ, nz);
        x = nx;
        y = ny;
        z = nz;
    }
    return r;
}

} // namespace talvex::test
