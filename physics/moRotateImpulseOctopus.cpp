/*
 * Turns a kinematic actor a little on each run while its three speeds die away to 0. setSpeeds
 * records the speeds with their signs, start queues the command with the current scene, and
 * execute moves the actor and queues itself again while running. Speeds should be changed through
 * setSpeeds, because the decay relies on the recorded signs.
 */
#include "physics/moRotateImpulseOctopus.h"

#include "core/moGlobals.h"
#include "physics/moPhysicsActor.h"
#include "scene/moScene.h"

#include <cmath>

namespace {

using Mat3 = float[3][3];

void multiply(const Mat3& a, const Mat3& b, Mat3& out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
}

// Right-handed rotations for column vectors.
void rotation(int axis, float angle, Mat3& out) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The two axes that the turn mixes, in cyclic order: axis 1 gives i = 2 and j = 0, which puts
    // -s at [2][0].
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k)
            out[r][k] = r == k ? 1.0f : 0.0f;
    }
    out[i][i] = c;
    out[i][j] = -s;
    out[j][i] = s;
    out[j][j] = c;
}

// Moves a speed towards 0 without crossing it.
float decayed(float speed, bool positive, float amount) {
    // The recorded sign sets the direction, so a speed that has reached 0 stays there: 0 - 0.1 is
    // below 0 and returns 0.
    if (positive) {
        speed -= amount;
        return speed < 0.0f ? 0.0f : speed;
    }
    speed += amount;
    return speed > 0.0f ? 0.0f : speed;
}

} // namespace

void moRotateImpulseOctopus::setSpeeds(float x, float y, float z) {
    speedX = x;
    speedY = y;
    speedZ = z;
    positive_[0] = x >= 0;
    positive_[1] = y >= 0;
    positive_[2] = z >= 0;
}

void moRotateImpulseOctopus::start() {
    running_ = true;
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(this, true);
}

void moRotateImpulseOctopus::execute() {
    // While the actor is not kinematic the speeds neither act nor decay, but the command stays
    // queued below.
    if (actor != nullptr && actor->readBodyFlag(moBodyKinematic)) {
        moPhysicsPose pose = actor->getGlobalPose();
        lastAngles_[0] = speedX * frameTime;
        lastAngles_[1] = speedY * frameTime;
        lastAngles_[2] = speedZ * frameTime;
        // In the body's own frame: M' = M · Rx · Ry · Rz.
        Mat3 m, r, t;
        for (int axis = 0; axis < 3; ++axis) {
            rotation(axis, lastAngles_[axis], r);
            // multiply writes its output while still reading its inputs, so the product goes
            // through copies.
            std::copy(&pose.m[0][0], &pose.m[0][0] + 9, &m[0][0]);
            multiply(m, r, t);
            std::copy(&t[0][0], &t[0][0] + 9, &pose.m[0][0]);
        }
        actor->moveGlobalPose(pose);
        const float amount = decay * frameTime;
        speedX = decayed(speedX, positive_[0], amount);
        speedY = decayed(speedY, positive_[1], amount);
        speedZ = decayed(speedZ, positive_[2], amount);
    }
    if (running_)
        if (moScene* scene = moScene::getCurrentScene())
            scene->addUpdateCommand(this, true);
}
