// NavMesh lifetime and path queries. The build itself is in nav_mesh_build.cpp.
#include "platform/navigation/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <limits>

#include "platform/navigation/nav_detour.h"

namespace engine {

using navdetail::DtVec;
using navdetail::FromDt;

// Answers point and path questions on the mesh that Build() leaves in impl_. FindNearest() snaps a
// position to a polygon; FindPath() snaps both ends that way, asks Detour for the chain of
// polygons between them and pulls it straight into corners, and IsReachable() and PathLength()
// judge its result. A null query pointer stands for an empty mesh. Release() frees the query
// before the mesh it reads and nulls both pointers, so a later release finds nothing left to free.
void NavMesh::Impl::Release() {
    dtFreeNavMeshQuery(query);
    query = nullptr;
    dtFreeNavMesh(mesh);
    mesh = nullptr;
    polygonCount = 0;
}

namespace navdetail {

// On failure `ref` is 0 and `nearest` keeps whatever the caller had in it.
bool FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter, Vec3 position, Vec3 extents, dtPolyRef& ref,
                 Vec3& nearest) {
    ref = 0;
    // NaN has to be refused here: the comparisons with the box below are false for NaN and would
    // let it through.
    if (!IsFinite(position) || !IsFinite(extents)) return false;
    float out[3] = {position.x, position.y, position.z};
    float half[3] = {std::fabs(extents.x), std::fabs(extents.y), std::fabs(extents.z)};
    dtStatus status = query.findNearestPoly(DtVec(position), half, &filter, &ref, out);
    if (dtStatusFailed(status) || ref == 0) {
        ref = 0;
        return false;
    }
    // Detour picks candidates by their bounds, so its answer can lie outside the box: keep the
    // promise that the point is within the extents.
    if (std::fabs(out[0] - position.x) > half[0] || std::fabs(out[1] - position.y) > half[1] ||
        std::fabs(out[2] - position.z) > half[2]) {
        ref = 0;
        return false;
    }
    nearest = FromDt(out);
    return true;
}

}  // namespace navdetail

// Fewer than two corners give 0, so a failed path also measures 0; check the status first.
float NavPath::Length() const {
    float total = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) total += Distance(corners[i - 1], corners[i]);
    return total;
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
NavMesh::~NavMesh() = default;

// The version goes up even when the mesh was already empty.
void NavMesh::Clear() {
    impl_->Release();
    ++impl_->version;
}

bool NavMesh::IsBuilt() const { return impl_->mesh != nullptr; }
int NavMesh::PolygonCount() const { return impl_->polygonCount; }
std::uint64_t NavMesh::Version() const { return impl_->version; }

std::optional<Vec3> NavMesh::FindNearestPoint(Vec3 position, Vec3 searchExtents) const {
    if (!impl_->query) return std::nullopt;
    dtPolyRef ref = 0;
    Vec3 nearest;
    if (!navdetail::FindNearest(*impl_->query, impl_->filter, position, searchExtents, ref, nearest)) {
        return std::nullopt;
    }
    return nearest;
}

// The early returns hand back the default NavPath: Failed, with no corners.
NavPath NavMesh::FindPath(Vec3 start, Vec3 end) const {
    NavPath result;
    if (!impl_->query) return result;
    const dtNavMeshQuery& q = *impl_->query;
    const dtQueryFilter& filter = impl_->filter;

    dtPolyRef startRef = 0, endRef = 0;
    Vec3 startPos, endPos;
    if (!navdetail::FindNearest(q, filter, start, kNavSearchExtents, startRef, startPos)) return result;
    if (!navdetail::FindNearest(q, filter, end, kNavSearchExtents, endRef, endPos)) return result;

    constexpr int kMaxPolys = 1024;
    dtPolyRef polys[kMaxPolys];
    int polyCount = 0;
    dtStatus status =
        q.findPath(startRef, endRef, DtVec(startPos), DtVec(endPos), &filter, polys, &polyCount, kMaxPolys);
    if (dtStatusFailed(status) || polyCount == 0) return result;

    // When the end cannot be reached, Detour still returns the polygons leading closest to it, so
    // success alone does not mean the path is complete.
    bool complete = polys[polyCount - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
    if (polys[polyCount - 1] != endRef) {
        // Aim at the reachable point closest to the wanted end.
        float closest[3];
        if (dtStatusFailed(q.closestPointOnPoly(polys[polyCount - 1], DtVec(end), closest, nullptr))) return result;
        endPos = FromDt(closest);
    }

    constexpr int kMaxCorners = 1024;
    float corners[kMaxCorners * 3];
    int cornerCount = 0;
    status = q.findStraightPath(DtVec(startPos), DtVec(endPos), polys, polyCount, corners, nullptr, nullptr,
                                &cornerCount, kMaxCorners);
    if (dtStatusFailed(status) || cornerCount == 0) return result;

    // Detour writes corners as packed x, y, z triples, so corner 2 starts at float 6.
    result.corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) result.corners.push_back(FromDt(&corners[i * 3]));
    result.status = complete ? PathStatus::Complete : PathStatus::Partial;
    return result;
}

bool NavMesh::IsReachable(Vec3 from, Vec3 to) const { return FindPath(from, to).status == PathStatus::Complete; }

float NavMesh::PathLength(Vec3 from, Vec3 to) const {
    NavPath path = FindPath(from, to);
    // Infinity keeps a partial path from looking like a short route when lengths are compared.
    if (path.status != PathStatus::Complete) return std::numeric_limits<float>::infinity();
    return path.Length();
}

}  // namespace engine
