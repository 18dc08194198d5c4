#pragma once
// The part of the two DXF readers (the plain DXF member of the drawing import and the SmartWOP
// one) that receives dxflib's callbacks: layers, blocks, points, lines, arcs, circles and
// polylines go to the post-processor held here; every other kind, and the polyface and polygon
// meshes among the polylines, is counted as ignored.
//
// Before dxflib sees a file, a scan of its group pairs refuses what dxflib cannot be trusted
// with: numbers of geometry that are no finite numbers (dxflib would read "nan" as 0), element
// counts the file cannot hold (dxflib allocates by them) and group codes that are no numbers;
// and it tells whether the file reaches its EOF marker. Entities in paper space and in anonymous
// ("*") blocks (dimensions, hatches, layouts) are skipped and counted. A named block, and an
// anonymous "*U" one (a dynamic block), is only recorded where it is defined; each INSERT places
// its entities, as any CAD program shows them.
// Arcs, circles and polylines with the extrusion (0,0,-1) are mirrored into place; other tilted
// ones are refused and counted.
#include "importers/post/PostProcessor.h"

#include <dl_creationadapter.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace talvex {

// What a reader made of a file besides the collected drawing.
struct DxfReadReport {
    std::map<std::string, std::int64_t> entities; // converted kinds, by DXF name
    std::map<std::string, std::int64_t> ignored;  // kinds this reader does not convert
    std::int64_t paperSpace = 0;                  // skipped entities
    std::int64_t anonymousBlocks = 0;             // skipped entities of "*" blocks
    std::int64_t ellipses = 0;                    // refused: an arc scaled unevenly by an INSERT
    std::int64_t blockNesting = 0;                // refused: INSERTs nested too deep or in a cycle
    std::int64_t auxiliaryLines = 0;              // lines of line type "AXES", dropped
    std::int64_t mirrored = 0;                    // extrusion (0,0,-1)
    std::int64_t tilted = 0;                      // refused: another extrusion
    std::int64_t badInput = 0;                    // faults of the scan
    std::string firstBadInput;
    bool dxfStructure = false; // a SECTION was found: the file is meant to be a DXF drawing
    bool truncated = false;    // the file ends before its EOF marker
    std::string readError;     // the file could not be read, or reading it failed

    // The lines that report skipped and ignored entities; empty when nothing was left out.
    std::string Notes() const;
};

class DxfReader : public DL_CreationAdapter {
public:
    DxfReader() = default;
    DxfReader(const DxfReader&) = delete;
    DxfReader& operator=(const DxfReader&) = delete;

    // Scans the file, has dxflib read it into the post-processor and ends a polyline still
    // open. False when the file cannot be read or the scan refused it (the report says why).
    bool ReadFile(const std::string& fileName);

    const DxfReadReport& Report() const { return report_; }
    // Why the drawing as read must not be converted: a read error, faults of the scan, a
    // truncated file, entities refused by the post-processor, or no geometry at all. Empty
    // when it may be converted.
    std::string ReadFault() const;
    // Any layer holds a contour segment or a drill point.
    bool HasGeometry() const;
    // Why the program of the drawing as the post-processor now holds it must not be written: the
    // contours the INSERTs began or extended (their segments and moves), each times the passes of
    // its depth and its ramp, are over the budget of the placements. Empty when it may be written.
    std::string PlacedProgramFault() const;

    PostProcessor pp;

    // dxflib's callbacks.
    void processCodeValuePair(unsigned int groupCode, const std::string& groupValue) override;
    void addLayer(const DL_LayerData& data) override;
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void addInsert(const DL_InsertData& data) override;

protected:
    // After a layer-table entry has been forwarded, with its name as UTF-8.
    virtual void LayerAdded(const std::string& /*name*/) {}
    // The entity kinds (DXF names) this reader converts.
    virtual bool Converts(std::string_view kind) const;
    // The current entity is to be forwarded (not skipped by space, block or kind, and not part
    // of a block definition, which only INSERTs place).
    bool Forwarded() const { return !skip_ && !block_; }
    // The current entity's layer name as UTF-8 (Windows-1252 where it is not valid UTF-8).
    const std::string& Layer();

private:
    // An entity of a block definition, in the block's coordinates.
    struct BlockPolyline {
        bool closed = false;
        std::vector<VertexRecord> vertices;
    };
    struct BlockInsert {
        DL_InsertData data;
        int sign = 1; // -1: the extrusion (0,0,-1)
    };
    using BlockShape = std::variant<PointRecord, LineRecord, ArcRecord, CircleRecord, BlockPolyline, BlockInsert>;
    struct BlockEntity {
        BlockShape shape;
        std::string layer;
        int colour = 0;
    };
    struct BlockDefinition {
        double baseX = 0.0, baseY = 0.0, baseZ = 0.0;
        std::vector<BlockEntity> entities;
        mutable std::int64_t ownCost = -1; // OwnCost, once known
    };
    // Where an INSERT puts a block: x' = a x + b y + e, y' = c x + d y + f, z' = zs z + zt.
    struct Placement {
        double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0, zs = 1.0, zt = 0.0;
        Placement Then(const Placement& outer) const;
    };

    // Hands the entity on as it is, or records it in the block being defined.
    void Take(BlockShape shape);
    // Places the block an INSERT names under the placement of its surroundings.
    void Expand(const BlockInsert& insert, const std::string& layer, int colour, const Placement& outer,
                std::vector<std::string>& nesting);
    // The cells and segments placing the INSERT takes (OwnCost and the INSERTs in each cell),
    // nested arrays multiplied out; capped just past the budget. Counts what Expand and Emit will
    // visit, refused INSERTs as one each.
    std::int64_t PlacementCost(const DL_InsertData& insert, std::vector<std::string>& nesting) const;
    // What a cell places besides its INSERTs: a point one, a line or arc one, a circle one and the
    // moves of its contour, a polyline its segments and those moves; lines and arcs of a layer
    // whose ends meet form one contour, as the post-processor joins them, and share its moves.
    std::int64_t OwnCost(const BlockDefinition& block) const;
    // One recorded entity through the same road as a drawn one; false when reading failed.
    bool Emit(const BlockEntity& entity, const std::string& layer, int colour, const Placement& p,
              std::vector<std::string>& nesting);
    // The extrusion of the current entity: 1 as drawn, -1 mirrored, 0 refused (counted).
    int ExtrusionSign(const char* kind);
    // Classifies the object that the group 0 just ended.
    void EndObject();

    DxfReadReport report_;
    // Group pair tracking of processCodeValuePair.
    std::string section_;
    bool expectSectionName_ = false;
    std::string object_;
    std::string objectName_;
    bool objectPaper_ = false;
    int objectFlags_ = 0; // group 70 of the current object
    bool inAnonymousBlock_ = false;
    bool skip_ = false;
    bool polylineSkip_ = false;
    // The polyline being forwarded: mirrored, or refused whole.
    bool polylineMirrored_ = false;
    bool polylineRefused_ = false;
    std::string rawLayer_;
    std::string layer_;
    std::map<std::string, BlockDefinition> blocks_;
    BlockDefinition* block_ = nullptr; // the named block being defined
    bool recordingPolyline_ = false;
    std::int64_t placed_ = 0; // cells and entities of INSERTs, against a budget
};

} // namespace talvex
