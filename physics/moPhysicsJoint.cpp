/*
 * Wraps a Bullet constraint and works out where it holds each of its bodies.
 */
#include "physics/moBulletInternals.h"

moPhysicsJoint::moPhysicsJoint(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
moPhysicsJoint::~moPhysicsJoint() = default;

moPhysicsVec moPhysicsJoint::getGlobalAnchor(int body) const {
    const btGeneric6DofSpring2Constraint& c = *impl_->constraint;
    // The body's pose times the joint frame in that body's space; an index other than 0 means body
    // B.
    const btTransform t = body == 0 ? c.getRigidBodyA().getWorldTransform() * c.getFrameOffsetA()
                                    : c.getRigidBodyB().getWorldTransform() * c.getFrameOffsetB();
    return moFromBullet(t.getOrigin());
}
