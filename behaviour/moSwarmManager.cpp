/*
 * Keeps a flock, the grid used for its neighbour search, and the obstacles. The grid must be set
 * up by init before members are added, because its cell count limits their number. Each run steps
 * the followers, swaps their states and sorts them into the emptied cells, so the next run
 * searches by the new positions. While active, it then queues itself again and schedules the
 * members' updates.
 */
#include "behaviour/moSwarmManager.h"

#include "behaviour/moSwarmTransformation.h"
#include "core/moDebugLog.h"
#include "core/moGlobals.h"
#include "core/moRandom.h"
#include "core/moResourceManagers.h"
#include "scene/moScene.h"

#include <algorithm>
#include <cmath>

moSwarmManager::moSwarmManager() {
    moSeedRandomFromClock();
    int n = 0;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            // The last index runs fastest: entry 0 is {-1, -1, -1}, entry 13 is {0, 0, 0}, the
            // home cell itself, and entry 26 is {1, 1, 1}. This order also fixes the order of the
            // neighbours found.
            for (int k = -1; k <= 1; ++k)
                neighbourOffsets_[static_cast<std::size_t>(n++)] = {i, j, k};
        }
    }
}

void moSwarmManager::init(const moVec3& extent, unsigned nx, unsigned ny, unsigned nz,
                          unsigned memberCount) {
    extent_ = extent;
    // A count of 0 becomes 1, so there is at least one cell and the divisions below have no zero
    // divisor.
    nx_ = std::max(nx, 1u);
    ny_ = std::max(ny, 1u);
    nz_ = std::max(nz, 1u);
    cellSize_.set(extent.x / static_cast<float>(nx_), extent.y / static_cast<float>(ny_),
                  extent.z / static_cast<float>(nz_));
    const std::size_t capacity = std::size_t{nx_} * ny_ * nz_;
    // Members keep pointers to their cells, so this vector must not be resized while they are in
    // use.
    cells_.assign(capacity, SwarmCell{});
    for (unsigned ix = 0; ix < nx_; ++ix) {
        for (unsigned iy = 0; iy < ny_; ++iy) {
            for (unsigned iz = 0; iz < nz_; ++iz) {
                // With ny = 4 and nz = 5, cell (1, 2, 3) lies at (1 * 4 + 2) * 5 + 3 = 33.
                // cellIndexOf and findNeighbours rely on the same layout.
                SwarmCell& cell = cells_[(std::size_t{ix} * ny_ + iy) * nz_ + iz];
                cell.ix = static_cast<int>(ix);
                cell.iy = static_cast<int>(iy);
                cell.iz = static_cast<int>(iz);
            }
        }
    }
    // Only drops the pointers; the transformation store owns the members.
    members_.clear();
    members_.reserve(capacity);
    constexpr float pi = 3.1415927f;
    for (unsigned i = 0; i < memberCount; ++i) {
        // The first draw of each triple goes to z.
        const float r1 = moRandomUnit(), r2 = moRandomUnit(), r3 = moRandomUnit();
        const float r4 = moRandomUnit(), r5 = moRandomUnit(), r6 = moRandomUnit();
        // Subtracting 0.5 centres the places on the origin: a draw of 0.75 with an extent of 100
        // gives 25. The velocities are centred likewise, and setVelocity scales them by a further
        // 0.1.
        const moVec3 position((r3 - 0.5f) * extent.x, (r2 - 0.5f) * extent.y,
                              (r1 - 0.5f) * extent.z);
        const moVec3 velocity((r6 - 0.5f) * pi, (r5 - 0.5f) * pi, (r4 - 0.5f) * pi);
        // A member count above the number of cells ends here with a partly filled request: a grid
        // of 10 by 10 by 10 takes 1000 members.
        if (addMember(position, velocity) == nullptr)
            break;
    }
}

moSwarmTransformation* moSwarmManager::addMember(const moVec3& position, const moVec3& velocity) {
    if (members_.size() >= cells_.size()) {
        debugLog("moSwarmManager::addMember: no room for more members than grid cells");
        return nullptr;
    }
    auto* member = new moSwarmTransformation();
    transformationManager.manageObject(member);
    member->setPosition(position);
    member->setVelocity(velocity);
    member->manager_ = this;
    // Members cannot outnumber cells, so this room is enough for a search that finds the whole
    // flock.
    member->neighbours_.reserve(cells_.size());
    // Must follow setPosition, since the cell is chosen from the position.
    sortIntoCell(member);
    members_.push_back(member);
    return member;
}

moSwarmTransformation* moSwarmManager::getMember(unsigned index) const {
    return index < members_.size() ? members_[index] : nullptr;
}

int moSwarmManager::addObstacle(const moVec3& position, float outerRadius, float innerRadius) {
    if (obstacleCount_ >= maxObstacles) {
        debugLog("moSwarmManager::addObstacle: no room for more than 15 obstacles");
        return -1;
    }
    obstacles_[obstacleCount_] = SwarmObstacle{position, outerRadius, innerRadius};
    return static_cast<int>(obstacleCount_++);
}

unsigned moSwarmManager::cellIndexOf(const moVec3& p) const {
    const float half[3] = {extent_.x * 0.5f, extent_.y * 0.5f, extent_.z * 0.5f};
    const float point[3] = {p.x, p.y, p.z};
    const float size[3] = {extent_.x, extent_.y, extent_.z};
    const unsigned n[3] = {nx_, ny_, nz_};
    unsigned index[3];
    for (int a = 0; a < 3; ++a) {
        // With an extent of 100 and 10 cells, 25 gives 75 / 100 * 10 = 7.5 and so cell 7. The
        // upper edge 50 gives 10, which the second clamp brings back to 9. Extents must not be
        // negative, as std::clamp needs its lower bound first.
        const float clamped = std::clamp(point[a], -half[a], half[a]);
        const float q = size[a] != 0.0f ? (clamped + half[a]) / size[a] : 0.0f;
        const int i = static_cast<int>(static_cast<float>(n[a]) * q);
        index[a] = static_cast<unsigned>(std::clamp(i, 0, static_cast<int>(n[a]) - 1));
    }
    return index[0] * ny_ * nz_ + index[1] * nz_ + index[2];
}

void moSwarmManager::sortIntoCell(moSwarmTransformation* member) {
    SwarmCell& cell = cells_[cellIndexOf(member->getPosition())];
    cell.members.push_back(member);
    member->cell_ = &cell;
}

void moSwarmManager::findNeighbours(const moVec3& p, float radius,
                                    std::vector<moSwarmTransformation*>& out) {
    // A point outside the box starts from the nearest edge cell. Only adjacent cells are searched,
    // so the result is complete only if cells are at least radius wide along each axis.
    const SwarmCell& home = cells_[cellIndexOf(p)];
    for (const auto& [dx, dy, dz] : neighbourOffsets_) {
        const int x = home.ix + dx, y = home.iy + dy, z = home.iz + dz;
        if (x < 0 || y < 0 || z < 0 || x >= static_cast<int>(nx_) || y >= static_cast<int>(ny_) ||
            z >= static_cast<int>(nz_))
            continue;
        const SwarmCell& cell =
            cells_[(static_cast<std::size_t>(x) * ny_ + static_cast<std::size_t>(y)) * nz_ +
                   static_cast<std::size_t>(z)];
        for (moSwarmTransformation* m : cell.members) {
            const moVec3 off = p - m->getPosition();
            if (off.length() <= radius) {
                // The offset is stored in the found member and overwritten by the next search that
                // finds it. A caller must use the offsets before another search runs.
                m->offset = off;
                out.push_back(m);
            }
        }
    }
}

void moSwarmManager::start() {
    // A second start while active must not queue the command twice, or the flock would be stepped
    // twice per frame.
    if (!active_) {
        if (moScene* scene = moScene::getCurrentScene())
            scene->addUpdateCommand(this, true);
    }
    active_ = true;
}

void moSwarmManager::scatterFromLeader() {
    if (members_.empty())
        return;
    const moVec3 leader = members_[0]->getPosition();
    const float dt = std::min(frameTime, 0.025f);
    for (moSwarmTransformation* m : members_) {
        m->setPosition(leader);
        const float rx = moRandomUnit(), ry = moRandomUnit(), rz = moRandomUnit();
        // Step adds the velocity to the position without a time factor, so it is a distance per
        // step. That is why dt is multiplied in here: at 0.02 s an axis gets at most 70 * 0.02 =
        // 1.4.
        const moVec3 v =
            moVec3((2 * rx - 1) * 70.0f, (2 * ry - 1) * 70.0f, (2 * rz - 1) * 70.0f) * dt;
        m->currentState().velocity = v;
        m->nextState().velocity = v;
    }
}

void moSwarmManager::gatherAtLeader() {
    if (members_.empty())
        return;
    const moVec3 leader = members_[0]->getPosition();
    // The grid keeps the old cells until the next execute sorts the members again.
    for (moSwarmTransformation* m : members_)
        m->setPosition(leader);
}

void moSwarmManager::execute() {
    const std::size_t count = members_.size();
    for (std::size_t i = 1; i < count; ++i)
        members_[i]->step();
    // A separate pass, so that no member's states are swapped while others still compute their
    // step.
    for (std::size_t i = 1; i < count; ++i)
        members_[i]->swap();
    for (SwarmCell& cell : cells_)
        cell.members.clear();
    // Starts at 1 like the loops above, so after the first run the leader is in no cell and does
    // not count as a neighbour. Followers still reach it through getMember(0).
    for (std::size_t i = 1; i < count; ++i)
        sortIntoCell(members_[i]);
    if (active_) {
        moScene* scene = moScene::getCurrentScene();
        if (scene != nullptr)
            scene->addUpdateCommand(this, true);
        for (moSwarmTransformation* m : members_)
            m->scheduleUpdate(scene, true);
    }
}
