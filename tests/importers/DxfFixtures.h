/*
 * Puts DXF text together in memory. DxfGroups turns code and value pairs into lines, the entity,
 * layer and block helpers use it for one item each, and DxfDrawing places the finished strings in
 * their sections to form a complete file. Each piece ends with a newline, so pieces can be joined
 * with + in the order a reader is to meet them. The `extra` argument takes further groups for the
 * same entity, already formatted by DxfGroups or a helper such as DxfExtrusion.
 */
#pragma once
// Small DXF drawings written as group pairs, for the reader tests.
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace talvex::test {

using DxfPairs = std::initializer_list<std::pair<int, std::string>>;

// Writes the code on one line and its value on the next, so {0, "LINE"} becomes "0\nLINE\n". An
// empty list gives an empty string.
inline std::string DxfGroups(DxfPairs pairs)
{
    std::string text;
    for (const auto& [code, value] : pairs)
        text += std::to_string(code) + "\n" + value + "\n";
    return text;
}

// Six fixed decimals, so 2.5 becomes "2.500000" and differences below a millionth are rounded
// away.
inline std::string DxfNumber(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

inline std::string DxfLayer(const std::string& name)
{
    return DxfGroups({{0, "LAYER"}, {2, name}, {70, "0"}, {62, "7"}, {6, "CONTINUOUS"}});
}

// `extra` goes in before the coordinates here, whereas the arc, circle and polyline helpers add it
// at the end.
inline std::string DxfLine(const std::string& layer, double x1, double y1, double x2, double y2,
                           const std::string& extra = "")
{
    return DxfGroups({{0, "LINE"}, {8, layer}}) + extra +
           DxfGroups({{10, DxfNumber(x1)}, {20, DxfNumber(y1)}, {30, "0"}, {11, DxfNumber(x2)}, {21, DxfNumber(y2)},
                      {31, "0"}});
}

// The extrusion direction (0, 0, z), to be passed as `extra`; a z of -1 makes the entity face the
// other way.
inline std::string DxfExtrusion(double z)
{
    return DxfGroups({{210, "0"}, {220, "0"}, {230, DxfNumber(z)}});
}

// Angles are in degrees, and DXF arcs run counter-clockwise from a1 to a2.
inline std::string DxfArc(const std::string& layer, double cx, double cy, double r, double a1, double a2,
                          const std::string& extra = "")
{
    return DxfGroups({{0, "ARC"}, {8, layer}, {10, DxfNumber(cx)}, {20, DxfNumber(cy)}, {30, "0"}, {40, DxfNumber(r)},
                      {50, DxfNumber(a1)}, {51, DxfNumber(a2)}}) +
           extra;
}

inline std::string DxfCircle(const std::string& layer, double cx, double cy, double r, const std::string& extra = "")
{
    return DxfGroups({{0, "CIRCLE"}, {8, layer}, {10, DxfNumber(cx)}, {20, DxfNumber(cy)}, {30, "0"},
                      {40, DxfNumber(r)}}) +
           extra;
}

// A light-weight polyline of (x, y, bulge) vertices.
inline std::string DxfLwPolyline(const std::string& layer, std::initializer_list<std::array<double, 3>> vertices,
                                 bool closed, const std::string& extra = "")
{
    // The vertex count is taken from the list, so it cannot disagree with the vertices written
    // below. A bulge is written for each vertex, even when it is 0 for a straight segment.
    std::string text = DxfGroups({{0, "LWPOLYLINE"}, {8, layer}, {90, std::to_string(vertices.size())},
                                  {70, closed ? "1" : "0"}});
    for (const auto& v : vertices)
        text += DxfGroups({{10, DxfNumber(v[0])}, {20, DxfNumber(v[1])}, {42, DxfNumber(v[2])}});
    return text + extra;
}

// A whole drawing: the layer table, the blocks section and the entities.
inline std::string DxfDrawing(const std::string& layers, const std::string& entities, const std::string& blocks = "")
{
    // The blocks come before the entities that may refer to them. Without blocks the section is
    // still written, only empty.
    return DxfGroups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"}, {0, "SECTION"},
                      {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {70, "1"}}) +
           layers + DxfGroups({{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "BLOCKS"}}) + blocks +
           DxfGroups({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) + entities +
           DxfGroups({{0, "ENDSEC"}, {0, "EOF"}});
}

inline std::string DxfText(const std::string& layer, const std::string& text)
{
    return DxfGroups({{0, "TEXT"}, {8, layer}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "2.5"}, {1, text}});
}

// A drawing with the SmartWOP marker in a comment in front.
inline std::string SmartWopMarked(const std::string& marker, const std::string& drawing)
{
    return DxfGroups({{999, marker}}) + drawing;
}

// A name that begins with '*' gets flag 1, the mark of an anonymous block: "*U1" gives 1, "PART"
// gives 0. The base point is the origin, so the entities' coordinates are not shifted.
inline std::string DxfBlock(const std::string& name, const std::string& entities)
{
    return DxfGroups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, name[0] == '*' ? "1" : "0"}, {10, "0"}, {20, "0"},
                      {30, "0"}, {3, name}}) +
           entities + DxfGroups({{0, "ENDBLK"}, {8, "0"}});
}

} // namespace talvex::test
