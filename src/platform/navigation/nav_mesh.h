// The navigation mesh of one level and the path queries on it.
//
// Build() turns a NavBuildInput into a single-tile Detour mesh; the queries below then answer in
// world units. Every query is safe on an empty mesh (nothing found / PathStatus::Failed).
// Depends on base math and log; Recast/Detour stay inside the .cpp files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/navigation/nav_build_input.h"

namespace engine {

enum class NavBuildStatus { Ok, NoFloor, InvalidInput, Failed };

struct NavBuildResult {
    NavBuildStatus status = NavBuildStatus::Failed;
    std::string message;  // why it failed, or a one-line summary when it worked
    int polygonCount = 0;
    bool Ok() const { return status == NavBuildStatus::Ok; }
};

// Complete: reaches the end. Partial: the end cannot be reached; the path stops at the reachable
// point closest to it. Failed: no path at all (start or end not on the mesh, or no mesh).
enum class PathStatus { Complete, Partial, Failed };

struct NavPath {
    PathStatus status = PathStatus::Failed;
    std::vector<Vec3> corners;  // start, turning points, end (the straight path)
    float Length() const;
};

// How far from a point the mesh is searched for its nearest point (half sizes, metres).
inline constexpr Vec3 kNavSearchExtents{2.0f, 2.0f, 2.0f};

class NavCrowd;

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds the mesh, replacing the previous one (also when this build fails, so a failed
    // level never walks on the last level's mesh). Logs a warning on failure.
    NavBuildResult Build(const NavBuildInput& input);
    void Clear();
    bool IsBuilt() const;
    int PolygonCount() const;
    // Counts builds and clears; crowds use it to notice that the mesh under them changed.
    std::uint64_t Version() const;

    // Nearest point of the mesh within `searchExtents` of `position`.
    std::optional<Vec3> FindNearestPoint(Vec3 position, Vec3 searchExtents = kNavSearchExtents) const;
    // Straight path between the nearest mesh points of `start` and `end`.
    NavPath FindPath(Vec3 start, Vec3 end) const;
    bool IsReachable(Vec3 from, Vec3 to) const;
    // Length of the complete path; +infinity when `to` cannot be reached.
    float PathLength(Vec3 from, Vec3 to) const;

private:
    friend class NavCrowd;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
