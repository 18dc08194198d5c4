#pragma once
// The part of the two DXF readers (the plain DXF member of the drawing import and the SmartWOP
// one) that receives dxflib's callbacks: layers, blocks, points, lines, arcs, circles and
// polylines go to the post-processor held here; every other kind is counted as ignored.
//
// Before dxflib sees a file, a scan of its group pairs refuses what dxflib cannot be trusted
// with: numbers of geometry that are no finite numbers (dxflib would read "nan" as 0), element
// counts the file cannot hold (dxflib allocates by them) and group codes that are no numbers;
// and it tells whether the file reaches its EOF marker. Entities in paper space and in anonymous
// ("*") blocks (dimensions, hatches, layouts) are skipped and counted; named blocks are cut
// where they are defined, their references are not expanded. Arcs, circles and polylines with
// the extrusion (0,0,-1) are mirrored into place; other tilted ones are refused and counted.
#include "importers/PostProcessor.h"

#include <dl_creationadapter.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace talvex {

// What a reader made of a file besides the collected drawing.
struct DxfReadReport {
    std::map<std::string, std::int64_t> entities; // converted kinds, by DXF name
    std::map<std::string, std::int64_t> ignored;  // kinds this reader does not convert
    std::int64_t paperSpace = 0;                  // skipped entities
    std::int64_t anonymousBlocks = 0;             // skipped entities of "*" blocks
    std::int64_t namedBlocks = 0;                 // definitions cut where they stand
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

protected:
    // After a layer-table entry has been forwarded, with its name as UTF-8.
    virtual void LayerAdded(const std::string& /*name*/) {}
    // The entity kinds (DXF names) this reader converts.
    virtual bool Converts(std::string_view kind) const;
    // The current entity is to be forwarded (not skipped by space, block or kind).
    bool Forwarded() const { return !skip_; }
    // The current entity's layer name as UTF-8 (Windows-1252 where it is not valid UTF-8).
    const std::string& Layer();

private:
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
    bool inAnonymousBlock_ = false;
    bool skip_ = false;
    bool polylineSkip_ = false;
    // The polyline being forwarded: mirrored, or refused whole.
    bool polylineMirrored_ = false;
    bool polylineRefused_ = false;
    std::string rawLayer_;
    std::string layer_;
};

} // namespace talvex
