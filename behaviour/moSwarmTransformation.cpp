/*
 * Steers one flock member with two states: a step works on the next state, and a swap makes it
 * current. The steering either chases the leader alone or adds up the pull of the leader, the
 * neighbours' influence and the push of obstacles. It reads the manager and member 0 without a
 * check, so both must exist before a step. The local matrix is then built from the last movement.
 */
#include "behaviour/moSwarmTransformation.h"

#include "behaviour/moSwarmManager.h"
#include "core/moGlobals.h"

#include <algorithm>

namespace {
bool isZero(const moVec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
moVec3 normalized(moVec3 v) {
    v.normalize();
    return v;
}
} // namespace

void moSwarmTransformation::setPosition(const moVec3& position) {
    stateA_.position = position;
    stateB_.position = position;
}

void moSwarmTransformation::setVelocity(const moVec3& velocity) {
    // Velocities are stored as distances per step, scaled down here: an argument of 2 becomes 0.2.
    const moVec3 v = velocity * 0.1f;
    stateA_.velocity = v;
    stateB_.velocity = v;
}

void moSwarmTransformation::setPursuit(bool pursuit) {
    pursuit_ = pursuit;
    // Switching pursuit off leaves these three values as they are.
    if (pursuit) {
        maximumForce = 24.0f;
        desiredSpeed = 1.0f;
        mass = 2.0f;
    }
}

void moSwarmTransformation::step() {
    // A frame of 0.1 s counts as 0.025 s, so a hitch does not cause a large jump in velocity.
    const float dt = std::min(frameTime, 0.025f);
    // Saved before the move because updateLocal takes the heading from the difference.
    previousPosition = next_->position;
    computeSteering(dt);
    next_->acceleration = next_->force / mass;
    next_->velocity = next_->velocity + next_->acceleration * dt;
    const float speed = next_->velocity.length();
    // At speed 0.1 and a minimum of 0.2 the velocity is doubled. A member at rest stays at rest,
    // as it has no direction to scale.
    if (speed > 0.0f && speed < minimumSpeed)
        next_->velocity = next_->velocity * (minimumSpeed / speed);
    next_->position = next_->position + next_->velocity;
}

void moSwarmTransformation::swap() {
    std::swap(current_, next_);
    // The next step adds to these two values, so they must carry over. Force and acceleration are
    // computed afresh.
    next_->position = current_->position;
    next_->velocity = current_->velocity;
    // The members have moved, so the list and the offsets in it no longer hold.
    neighbours_.clear();
    neighboursValid_ = false;
}

void moSwarmTransformation::computeSteering(float dt) {
    next_->force.set(0.0f, 0.0f, 0.0f);
    moSwarmTransformation* leader = manager_->getMember(0);
    if (pursuit_) {
        // Aims at where the leader will be after dt; in pursuit neighbours and obstacles have no
        // influence.
        seek(leader->getPosition() + leader->getVelocity() * dt);
        return;
    }
    if (!neighboursValid_) {
        manager_->findNeighbours(getPosition(), 15.0f, neighbours_);
        neighboursValid_ = true;
    }
    seek(leader->getPosition());
    separation(15.0f);
    cohesion(15.0f);
    alignment(15.0f);
    // After an obstacle hit the force stays as it is, without being scaled. Otherwise only the
    // direction of the sum counts, and its length becomes maximumForce.
    if (avoidObstacles() || isZero(next_->force))
        return;
    next_->force = normalized(next_->force) * maximumForce;
}

void moSwarmTransformation::seek(const moVec3& target) {
    const moVec3 d = target - getPosition();
    if (isZero(d))
        return;
    // The steering is the wanted velocity minus the present one, so a member already moving as
    // wanted gets no force.
    const moVec3 steer = normalized(d) * desiredSpeed - getVelocity();
    if (!isZero(steer))
        next_->force = next_->force + normalized(steer) * maximumForce;
}

void moSwarmTransformation::separation(float radius) {
    moVec3 sum;
    for (const moSwarmTransformation* m : neighbours_) {
        if (m == this)
            continue;
        const float distance = m->offset.length();
        // The offset points from the neighbour to this member, so the push leads away. Within a
        // radius of 15, a distance of 3 weighs (15 - 3) / 15 = 0.8 and a distance of 15 weighs
        // nothing.
        sum = sum + normalized(m->offset) * ((radius - distance) / radius * maximumForce);
    }
    if (!isZero(sum))
        next_->force = next_->force + normalized(sum) * (1.1f * maximumForce);
}

void moSwarmTransformation::cohesion(float) {
    moVec3 sum;
    for (const moSwarmTransformation* m : neighbours_) {
        if (m != this)
            sum = sum + m->getPosition();
    }
    // The search normally finds this member too, at distance 0, hence the division by n - 1.
    const auto n = neighbours_.size();
    if (n > 1)
        sum = sum / static_cast<float>(n - 1);
    if (n >= 1)
        seek(sum); // without other neighbours: the origin
}

void moSwarmTransformation::alignment(float radius) {
    moVec3 sum;
    for (const moSwarmTransformation* m : neighbours_) {
        // Nearer neighbours count more: at distance 5 of 15 the weight is 2 / 3.
        if (m != this)
            sum = sum + m->getVelocity() * ((radius - m->offset.length()) / radius);
    }
    const auto n = neighbours_.size();
    if (n > 1) {
        const moVec3 steer = sum / static_cast<float>(n - 1) - getVelocity();
        if (!isZero(steer))
            next_->force = next_->force + normalized(steer) * maximumForce;
    }
}

bool moSwarmTransformation::avoidObstacles() {
    bool hit = false;
    for (unsigned i = 0; i < manager_->getObstacleCount(); ++i) {
        const SwarmObstacle& obstacle = manager_->getObstacle(i);
        const moVec3 off = getPosition() - obstacle.position;
        const float d = off.length();
        if (d < obstacle.outerRadius) {
            hit = true;
            const moVec3 u = normalized(off);
            // With radii 10 and 4, a distance of 5 adds 0.5 of obstacleForce, while a distance of
            // 2 sets 1 and adds 0.8. The replacement also drops the pushes of obstacles with a
            // lower index, so their order matters.
            if (d < obstacle.innerRadius)
                next_->force = u * obstacleForce; // replaces everything gathered so far
            next_->force = next_->force +
                           u * (obstacleForce * (obstacle.outerRadius - d) / obstacle.outerRadius);
        }
    }
    return hit;
}

bool moSwarmTransformation::updateLocal() {
    local_.setIdentity();
    moVec3 forward = next_->position - previousPosition;
    if (!isZero(forward))
        forward.normalize();
    // Moving along (0, 0, 1) gives side (1, 0, 0) and up (0, 1, 0), the unrotated axes.
    const moVec3 side = normalized(moVec3(0.0f, 1.0f, 0.0f).cross(forward));
    const moVec3 up = normalized(forward.cross(side));
    float(&m)[4][4] = local_.matrix.m;
    // The axes are stored as rows and the position in row 3, the row-vector layout Direct3D uses.
    const moVec3 rows[3] = {side, up, forward};
    for (int r = 0; r < 3; ++r) {
        m[r][0] = rows[r].x;
        m[r][1] = rows[r].y;
        m[r][2] = rows[r].z;
        m[r][3] = 0.0f;
    }
    const moVec3 p = getPosition();
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
    m[3][3] = 1.0f;
    return true;
}
