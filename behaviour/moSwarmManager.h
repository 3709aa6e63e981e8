#pragma once

#include "core/moACommand.h"
#include "math/moVec3.h"

#include <array>
#include <vector>

class moSwarmTransformation;

// One cell of the neighbour-search grid.
struct SwarmCell {
    // At most the number of cells (members are no more). The list grows as
    // members come in and keeps its room when they leave: room for every
    // member in every cell would be 8 bytes times the cells squared.
    std::vector<moSwarmTransformation*> members;
    int ix = 0, iy = 0, iz = 0;
};

// A sphere the members keep out of.
struct SwarmObstacle {
    moVec3 position;
    float outerRadius = 0.0f;
    float innerRadius = 0.0f;
};

// A flock in a box centred on the origin: every frame it steps every member
// but the leader (member 0) by the boids rules and re-sorts them into a
// uniform grid for the neighbour search.
class moSwarmManager : public moACommand {
    MO_REGISTERED_CLASS(moSwarmManager, moACommand)

public:
    static constexpr unsigned maxObstacles = 15;

    // Seeds the program's generator from the clock (or the fixed seed).
    moSwarmManager();
    ~moSwarmManager() override = default;
    moSwarmManager(const moSwarmManager&) = delete;
    moSwarmManager& operator=(const moSwarmManager&) = delete;

    // The box, its grid, and memberCount members at random places.
    void init(const moVec3& extent, unsigned nx, unsigned ny, unsigned nz, unsigned memberCount);
    // A new member (owned by the transformation store); null, with a message,
    // when the grid's capacity (one member per cell) is reached.
    moSwarmTransformation* addMember(const moVec3& position, const moVec3& velocity);
    moSwarmTransformation* getMember(unsigned index) const;
    unsigned getMemberCount() const { return static_cast<unsigned>(members_.size()); }
    // The obstacle's index; -1, with a message, beyond 15 obstacles.
    int addObstacle(const moVec3& position, float outerRadius, float innerRadius);
    unsigned getObstacleCount() const { return obstacleCount_; }
    const SwarmObstacle& getObstacle(unsigned i) const { return obstacles_[i]; }

    void start();
    bool isActive() const { return active_; }
    void scatterFromLeader();
    void gatherAtLeader();
    // Members of the 27 cells around p's cell within radius, in table order.
    void findNeighbours(const moVec3& p, float radius, std::vector<moSwarmTransformation*>& out);
    // The cell index of a point (clamped into the box).
    unsigned cellIndexOf(const moVec3& p) const;
    const SwarmCell& getCell(unsigned index) const { return cells_[index]; }
    unsigned getCellCount() const { return static_cast<unsigned>(cells_.size()); }

    void execute() override;

private:
    void sortIntoCell(moSwarmTransformation* member);

    std::vector<moSwarmTransformation*> members_; // capacity: the number of cells
    std::vector<SwarmCell> cells_;
    moVec3 extent_;
    moVec3 cellSize_;
    unsigned nx_ = 0, ny_ = 0, nz_ = 0;
    std::array<std::array<int, 3>, 27> neighbourOffsets_{};
    bool active_ = false;
    std::array<SwarmObstacle, maxObstacles> obstacles_{};
    unsigned obstacleCount_ = 0;
};
