// Internal to the navigation piece, included by its .cpp files only: the Detour objects behind
// NavMesh, which NavCrowd shares, and small conversions between engine and Detour vectors.
#pragma once

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>

#include "platform/navigation/nav_mesh.h"

namespace engine {

struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;  // for NavMesh's own queries
    dtQueryFilter filter;
    int polygonCount = 0;
    std::uint64_t version = 0;

    Impl() = default;
    ~Impl() { Release(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    void Release();
};

namespace navdetail {

// Every walkable polygon carries this flag; the query filters include it.
constexpr unsigned short kWalkFlag = 1;
// Nodes of a full A* search. A 60 x 60 m level has well under a thousand polygons.
constexpr int kSearchNodes = 4096;

struct DtVec {
    float v[3];
    explicit DtVec(Vec3 p) : v{p.x, p.y, p.z} {}
    operator const float*() const { return v; }
};

inline Vec3 FromDt(const float* p) { return {p[0], p[1], p[2]}; }
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline float Distance2D(Vec3 a, Vec3 b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z)); }
inline float Distance2D(const float* a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Nearest polygon and point within `extents`; false when nothing is there.
bool FindNearest(const dtNavMeshQuery& query, const dtQueryFilter& filter, Vec3 position, Vec3 extents, dtPolyRef& ref,
                 Vec3& nearest);

}  // namespace navdetail
}  // namespace engine
