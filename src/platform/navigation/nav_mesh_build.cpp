// NavMesh::Build: the Recast pipeline from floor, walls and obstacles to a single-tile Detour mesh.
//
// Floors are rasterised as walkable (slope permitting); walls and obstacle boxes as solid,
// never-walkable geometry, so they cut holes into the floor below them and their tops stay off
// the mesh. The walkable area is then eroded by the agent radius, split into regions
// (watershed), traced into contours and polygons, and handed to Detour.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/navigation/nav_detour.h"
#include "platform/navigation/nav_mesh.h"

namespace engine {

// Turns the floor, walls and boxes of a NavBuildInput into the Detour mesh and query that NavMesh
// answers from. Build() checks the input, gathers the geometry into one Soup whose area codes tell
// floor from solid, and passes it through the Recast steps, where each step reads what earlier
// ones produced. Failures after the old mesh is cleared go through Fail(), and impl_ is filled
// only once the mesh and query both exist, so a failed build leaves the NavMesh empty.
// AddFloorRect() is a helper for callers preparing that input.
void AddFloorRect(NavBuildInput& input, float minX, float minZ, float maxX, float maxZ, float y) {
    int base = static_cast<int>(input.floorVertices.size());
    input.floorVertices.push_back({minX, y, minZ});
    input.floorVertices.push_back({minX, y, maxZ});
    input.floorVertices.push_back({maxX, y, maxZ});
    input.floorVertices.push_back({maxX, y, minZ});
    // Two triangles share the diagonal from corner 0 to corner 2. Adding `base` lets rectangles
    // pile up in the same arrays: a second one starts at 4 and gets 4, 5, 6 and 4, 6, 7.
    for (int i : {0, 1, 2, 0, 2, 3}) input.floorIndices.push_back(base + i);
}

namespace {

// One side of the voxel grid may not exceed this many cells (memory and time stay bounded).
constexpr int kMaxCellsPerSide = 2048;

// Keeps Recast's first complaint so the build result can say why a step failed.
class BuildContext : public rcContext {
public:
    // Logging must be on for doLog() to be called; the timers are not used.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstProblem;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Later messages often only follow from the first one, so they are dropped. Progress
        // messages do not describe a problem.
        if (category != RC_LOG_PROGRESS && firstProblem.empty()) firstProblem.assign(msg, static_cast<size_t>(len));
    }
};

// Objects from the rcAlloc functions must go back through the matching rcFree function, not
// delete. These deleters let unique_ptr do that on every early return in Build().
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// All geometry as one triangle soup for the rasteriser.
struct Soup {
    // Three floats per vertex, three indices per triangle and one area code per triangle. The
    // rasteriser takes its triangle count from `areas`, so `tris` and `areas` must grow together.
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;

    // Returns the index of the new vertex: with two vertices stored, the third makes 9 floats, and
    // 9 / 3 - 1 = 2.
    int AddVertex(Vec3 v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return static_cast<int>(verts.size() / 3) - 1;
    }
    // The box turns about its own centre before it is moved into place. Taking absolute half
    // extents makes a negative size give the same box as a positive one.
    void AddBox(const NavBox& box) {
        Quat turn = Quat::Euler(0.0f, box.rotationY, 0.0f);
        Vec3 h{std::fabs(box.halfExtents.x), std::fabs(box.halfExtents.y), std::fabs(box.halfExtents.z)};
        int base = static_cast<int>(verts.size() / 3);
        for (int i = 0; i < 8; ++i) {
            Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            AddVertex(box.center + turn * local);
        }
        // Corner i has x from bit 0, y from bit 1, z from bit 2.
        static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        // Each face is a quad cut into two triangles, 12 per box. The face 1, 5, 7, 3, for
        // example, holds the four corners with bit 0 set, which is the +x side.
        for (const auto& f : kFaces) {
            tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
            areas.insert(areas.end(), {RC_NULL_AREA, RC_NULL_AREA});
        }
    }
};

// Has to pass before Build() uses the indices, which it does without further checks. Empty arrays
// are valid, so a level may have no walls; an empty floor is caught separately. Vertices that no
// triangle uses must be finite too.
bool ValidTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const char* what,
                    std::string& problem) {
    char buf[200];
    if (indices.size() % 3 != 0) {
        std::snprintf(buf, sizeof buf, "%sIndices has %zu entries, not a multiple of 3", what, indices.size());
        problem = buf;
        return false;
    }
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size()) {
            std::snprintf(buf, sizeof buf, "%sIndices[%zu] = %d is outside the %zu %sVertices", what, i, indices[i],
                          vertices.size(), what);
            problem = buf;
            return false;
        }
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (!navdetail::IsFinite(vertices[i])) {
            std::snprintf(buf, sizeof buf, "%sVertices[%zu] is not a finite point", what, i);
            problem = buf;
            return false;
        }
    }
    return true;
}

bool ValidBoxes(const std::vector<NavBox>& boxes, const char* what, std::string& problem) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const NavBox& b = boxes[i];
        if (!navdetail::IsFinite(b.center) || !navdetail::IsFinite(b.halfExtents) || !std::isfinite(b.rotationY)) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s[%zu] has a value that is not finite", what, i);
            problem = buf;
            return false;
        }
    }
    return true;
}

// Both ends of the range are allowed; NaN and infinity are not.
bool InRange(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

// The lower limits on cell size and height keep the later divisions away from zero. The 89 degree
// limit keeps the cosine used for the slope test above zero (about 0.017), so a vertical triangle
// cannot count as floor.
bool ValidSettings(const NavBuildInput& in, std::string& problem) {
    char buf[200];
    // Returns false so that a check can fill in `problem` and leave in one statement.
    auto bad = [&](const char* name, float v, const char* range) {
        std::snprintf(buf, sizeof buf, "%s = %g is outside %s", name, static_cast<double>(v), range);
        problem = buf;
        return false;
    };
    if (!InRange(in.cellSize, 0.05f, 2.0f)) return bad("cellSize", in.cellSize, "0.05 .. 2 m");
    if (!InRange(in.cellHeight, 0.01f, 1.0f)) return bad("cellHeight", in.cellHeight, "0.01 .. 1 m");
    if (!InRange(in.agentRadius, 0.0f, 10.0f)) return bad("agentRadius", in.agentRadius, "0 .. 10 m");
    if (!InRange(in.agentHeight, 0.1f, 20.0f)) return bad("agentHeight", in.agentHeight, "0.1 .. 20 m");
    if (!InRange(in.agentMaxClimb, 0.0f, 10.0f)) return bad("agentMaxClimb", in.agentMaxClimb, "0 .. 10 m");
    if (!InRange(in.agentMaxSlope, 0.0f, 89.0f)) return bad("agentMaxSlope", in.agentMaxSlope, "0 .. 89 degrees");
    return true;
}

// Logs and returns the same text. The polygon count stays at its default of 0.
NavBuildResult Fail(NavBuildStatus status, const std::string& why) {
    NavBuildResult r;
    r.status = status;
    r.message = "navigation mesh not built: " + why;
    log::Warning(r.message);
    return r;
}

}  // namespace

NavBuildResult NavMesh::Build(const NavBuildInput& in) {
    // The old mesh goes first: a failed build must not leave the previous level walkable.
    Clear();

    std::string problem;
    // The checks stop at the first failure, so `problem` describes just that one.
    if (!ValidSettings(in, problem) || !ValidTriangles(in.floorVertices, in.floorIndices, "floor", problem) ||
        !ValidTriangles(in.wallVertices, in.wallIndices, "wall", problem) ||
        !ValidBoxes(in.wallBoxes, "wallBoxes", problem) || !ValidBoxes(in.obstacles, "obstacles", problem)) {
        return Fail(NavBuildStatus::InvalidInput, problem);
    }
    if (in.floorIndices.empty()) return Fail(NavBuildStatus::NoFloor, "no walkable floor was given");

    // Floor triangles: walkable unless too steep or degenerate; either winding counts as up.
    Soup soup;
    // A unit normal's y is the cosine of the slope: a limit of 45 degrees gives 0.707, and flatter
    // triangles score higher.
    const float minNormalY = std::cos(in.agentMaxSlope * kDeg2Rad);
    // The box starts inside out so that the first walkable vertex sets both its lower and upper
    // corner.
    float bmin[3] = {1e30f, 1e30f, 1e30f}, bmax[3] = {-1e30f, -1e30f, -1e30f};
    int walkableTris = 0;
    for (size_t t = 0; t < in.floorIndices.size(); t += 3) {
        Vec3 a = in.floorVertices[static_cast<size_t>(in.floorIndices[t])];
        Vec3 b = in.floorVertices[static_cast<size_t>(in.floorIndices[t + 1])];
        Vec3 c = in.floorVertices[static_cast<size_t>(in.floorIndices[t + 2])];
        Vec3 n = Cross(b - a, c - a);
        float len = n.Length();
        bool walkable = len > 1e-8f && std::fabs(n.y) / len >= minNormalY;
        // A rejected floor triangle is left out entirely: it neither blocks agents nor widens the
        // bounds.
        if (!walkable) continue;
        ++walkableTris;
        for (Vec3 v : {a, b, c}) {
            soup.AddVertex(v);
            bmin[0] = std::min(bmin[0], v.x);
            bmin[1] = std::min(bmin[1], v.y);
            bmin[2] = std::min(bmin[2], v.z);
            bmax[0] = std::max(bmax[0], v.x);
            bmax[1] = std::max(bmax[1], v.y);
            bmax[2] = std::max(bmax[2], v.z);
        }
        // Index of the first of the three vertices just added; the second walkable triangle finds
        // 6 vertices and gets 3. Triangles do not share vertices here.
        int i = static_cast<int>(soup.verts.size() / 3) - 3;
        soup.tris.insert(soup.tris.end(), {i, i + 1, i + 2});
        soup.areas.push_back(RC_WALKABLE_AREA);
    }
    if (walkableTris == 0) {
        return Fail(NavBuildStatus::NoFloor,
                    "none of the floor triangles is walkable (all degenerate or steeper than " +
                        std::to_string(static_cast<int>(in.agentMaxSlope)) + " degrees)");
    }
    // Headroom above the highest floor; anything higher cannot matter to an agent.
    bmin[1] -= 1.0f;
    // With an agent 2 m tall the grid reaches 3 m above the highest floor vertex, enough for the
    // clearance check there.
    bmax[1] += in.agentHeight + 1.0f;

    // Walls and boxes do not touch bmin and bmax: the grid covers the walkable floor, and
    // rasterising clips away whatever lies outside it.
    for (size_t t = 0; t + 2 < in.wallIndices.size(); t += 3) {
        int i0 = soup.AddVertex(in.wallVertices[static_cast<size_t>(in.wallIndices[t])]);
        int i1 = soup.AddVertex(in.wallVertices[static_cast<size_t>(in.wallIndices[t + 1])]);
        int i2 = soup.AddVertex(in.wallVertices[static_cast<size_t>(in.wallIndices[t + 2])]);
        soup.tris.insert(soup.tris.end(), {i0, i1, i2});
        soup.areas.push_back(RC_NULL_AREA);
    }
    for (const NavBox& box : in.wallBoxes) soup.AddBox(box);
    for (const NavBox& box : in.obstacles) soup.AddBox(box);

    rcConfig cfg{};
    cfg.cs = in.cellSize;
    cfg.ch = in.cellHeight;
    cfg.walkableSlopeAngle = in.agentMaxSlope;
    // Rounding goes against the agent, so the voxel grid does not promise room or steps it lacks.
    // With 0.25 m cell height, a 1.8 m agent needs ceil(7.2) = 8 cells of clearance, and a 0.4 m
    // climb allows floor(1.6) = 1 cell.
    cfg.walkableHeight = static_cast<int>(std::ceil(in.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(in.agentMaxClimb / cfg.ch));
    // The small subtraction stops float error from adding a cell when the radius is a whole number
    // of cells: 0.5 m at 0.25 m cells must give 2, not 3. A radius of 0 still gives 0.
    cfg.walkableRadius = static_cast<int>(std::ceil(in.agentRadius / cfg.cs - 1e-4f));
    // Recast wants this in cells: 12 m at 0.25 m cells is 48.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas count cells, so their size in the world changes with cellSize. At 0.25 m cells,
    // 64 cells are 4 square metres; smaller isolated regions are dropped. Regions below 400 cells,
    // or 25 square metres, are merged into neighbours where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // The levels are flat: height detail only has to follow ramps and steps.
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch * 1.0f;
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    // cfg.height is the number of cells along z, not the vertical size. This must follow the copy
    // of the bounds and the cell size.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Checked before the grid is allocated. At 0.25 m cells the limit of 2048 allows 512 m per
    // side.
    if (cfg.width > kMaxCellsPerSide || cfg.height > kMaxCellsPerSide) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "the floor spans %.0f x %.0f m, %d x %d cells at cellSize %g (at most %d per side)",
                      static_cast<double>(bmax[0] - bmin[0]), static_cast<double>(bmax[2] - bmin[2]), cfg.width,
                      cfg.height, static_cast<double>(cfg.cs), kMaxCellsPerSide);
        return Fail(NavBuildStatus::InvalidInput, buf);
    }
    // Recast rounds to the nearest cell, so a strip narrower than half a cell comes out as 0: 0.1
    // m at 0.25 m cells is 0.4. It still needs one cell to exist.
    cfg.width = std::max(cfg.width, 1);
    cfg.height = std::max(cfg.height, 1);

    BuildContext ctx;
    // Holds ctx by reference, so it sees the problem recorded by the step that has just failed.
    auto failed = [&](const char* step) {
        std::string why = std::string("Recast failed to ") + step;
        if (!ctx.firstProblem.empty()) why += " (" + ctx.firstProblem + ")";
        return Fail(NavBuildStatus::Failed, why);
    };

    // The unique_ptrs free the intermediate Recast data on each return path; the raw Detour
    // objects further down are freed by hand.
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        return failed("create the voxel grid");
    }
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), soup.tris.data(),
                              soup.areas.data(), static_cast<int>(soup.areas.size()), *solid, cfg.walkableClimb)) {
        return failed("rasterise the geometry");
    }
    // The order matters. This filter can make a span walkable when it is a climbable step above a
    // walkable one; the next two only take spans away, at ledges and under low ceilings, so they
    // also judge what this one added.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        return failed("compact the voxel grid");
    }
    // The compact grid holds what the remaining steps need, so the voxel grid can give back its
    // memory now.
    solid.reset();
    // Erosion comes before the distance field and regions so that they see only where an agent's
    // centre may be. Paths can then treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return failed("erode by the agent radius");
    if (!rcBuildDistanceField(&ctx, *chf)) return failed("build the distance field");
    // The watershed split reads the distance field built just before. The border is 0 because the
    // mesh is one tile with no neighbours to join.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return failed("build regions");

    std::unique_ptr<rcContourSet, ContoursDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours)) {
        return failed("trace contours");
    }
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return failed("build polygons");
    // Recast reports success even with no polygons. Stopping here gives a NoFloor result with a
    // useful reason, where Detour would just refuse the empty data.
    if (poly->npolys == 0) {
        char buf[200];
        std::snprintf(buf, sizeof buf,
                      "no walkable area is left once walls, obstacles and the agent radius (%.2f m) are taken away",
                      static_cast<double>(in.agentRadius));
        return Fail(NavBuildStatus::NoFloor, buf);
    }
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail)) {
        return failed("build the height detail");
    }
    // The detail step samples heights from the compact grid, so the grid has to live until here.
    chf.reset();
    contours.reset();

    for (int i = 0; i < poly->npolys; ++i) {
        // The query filter accepts a polygon only if it carries an included flag, so without this
        // step no search would find anything.
        poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? navdetail::kWalkFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes the agent's size in metres, so these come from the input and not from the cell
    // counts in cfg.
    params.walkableHeight = in.agentHeight;
    params.walkableRadius = in.agentRadius;
    params.walkableClimb = in.agentMaxClimb;
    rcVcopy(params.bmin, poly->bmin);
    rcVcopy(params.bmax, poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets nearest-polygon lookups skip most of the tile rather than test
    // each polygon.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    // Detour copies the arrays into one block of its own, so `poly` and `detail` may be freed when
    // Build() returns.
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        return Fail(NavBuildStatus::Failed, "Detour could not pack the polygons (too many vertices for one tile?)");
    }
    dtNavMesh* mesh = dtAllocNavMesh();
    if (!mesh) {
        dtFree(data);
        return Fail(NavBuildStatus::Failed, "out of memory for the Detour mesh");
    }
    // DT_TILE_FREE_DATA hands the block to the mesh once init succeeds. Before that it still
    // belongs to this function, which is why the failure branches free it themselves.
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        dtFreeNavMesh(mesh);
        return Fail(NavBuildStatus::Failed, "Detour rejected the mesh data");
    }
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, navdetail::kSearchNodes))) {
        // The free function accepts null, so one branch serves both a failed allocation and a
        // failed init. Freeing the mesh also frees the tile data it now owns.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        return Fail(NavBuildStatus::Failed, "out of memory for the Detour query");
    }
    // From here NavMesh::Impl owns both objects and frees them in Release(). The version already
    // went up in Clear(), so a crowd can tell this mesh from the last one.
    impl_->mesh = mesh;
    impl_->query = query;
    // Must match the flag set on the polygons above; FindPath() and FindNearestPoint() search with
    // this filter.
    impl_->filter.setIncludeFlags(navdetail::kWalkFlag);
    impl_->filter.setExcludeFlags(0);
    impl_->polygonCount = poly->npolys;

    NavBuildResult result;
    result.status = NavBuildStatus::Ok;
    result.polygonCount = poly->npolys;
    char buf[160];
    std::snprintf(buf, sizeof buf, "navigation mesh built: %d polygons over %d x %d cells", poly->npolys, cfg.width,
                  cfg.height);
    result.message = buf;
    return result;
}

}  // namespace engine
