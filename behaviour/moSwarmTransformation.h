#pragma once

#include "math/moVec3.h"
#include "scene/moATransformation.h"

#include <vector>

class moSwarmManager;
struct SwarmCell;

// One double-buffered state of a swarm member. Velocity is in units per step.
struct SwarmState {
    moVec3 position;
    moVec3 velocity;
    moVec3 force;
    moVec3 acceleration;
};

// One member of a swarm: steers by the boids rules each step and faces the
// way it moved. Member 0 is the leader, placed from outside.
class moSwarmTransformation : public moATransformation {
    MO_REGISTERED_CLASS(moSwarmTransformation, moATransformation)

public:
    moSwarmTransformation() = default;
    ~moSwarmTransformation() override = default;

    void setPosition(const moVec3& position); // both states
    void setVelocity(const moVec3& velocity); // both states, times 0.1
    // Pursuit seeks where the leader will be; it also sets maximum force 24,
    // desired speed 1 and mass 2 (not restored when switched off).
    void setPursuit(bool pursuit);
    moVec3 getPosition() const { return current_->position; }
    moVec3 getVelocity() const { return current_->velocity; }
    // Rows: side, up, forward (the way the last step moved), position.
    bool updateLocal() override;

    // One step of the flock rules into the next state.
    void step();
    // The next state becomes current; the new next state starts as a copy.
    void swap();

    SwarmState& currentState() { return *current_; }
    SwarmState& nextState() { return *next_; }
    const std::vector<moSwarmTransformation*>& getNeighbours() const { return neighbours_; }

    float mass = 12.0f;
    float desiredSpeed = 40.0f;
    float maximumForce = 12.0f;
    float obstacleForce = 60.0f;
    float minimumSpeed = 0.3f;
    // Written by a neighbour search: the searcher's position minus this one's.
    moVec3 offset;
    moVec3 previousPosition;

private:
    friend class moSwarmManager;

    void computeSteering(float dt);
    void seek(const moVec3& target);
    void separation(float radius);
    void cohesion(float radius);
    void alignment(float radius);
    bool avoidObstacles();

    SwarmState stateA_;
    SwarmState stateB_;
    SwarmState* current_ = &stateA_;
    SwarmState* next_ = &stateB_;
    moSwarmManager* manager_ = nullptr;
    SwarmCell* cell_ = nullptr;
    std::vector<moSwarmTransformation*> neighbours_; // capacity reserved by the manager
    bool neighboursValid_ = false;
    bool pursuit_ = false;
};
