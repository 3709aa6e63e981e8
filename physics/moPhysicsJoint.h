#pragma once

#include "physics/moPhysicsTypes.h"

#include <memory>

// A joint between two actors of the rigid-body layer.
class moPhysicsJoint {
public:
    struct Impl; // the library behind it

    ~moPhysicsJoint();
    moPhysicsJoint(const moPhysicsJoint&) = delete;
    moPhysicsJoint& operator=(const moPhysicsJoint&) = delete;

    // Where the joint holds each of its two bodies, in world space; the
    // distance between them is how far the joint is pulled apart.
    moPhysicsVec getGlobalAnchor(int body) const;

private:
    friend class moPhysicsWorld;
    explicit moPhysicsJoint(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
