/*
 * Wraps one Bullet rigid body and translates calls to it. Forces and torques are summed in impl_
 * and reach Bullet only when the world's simulate applies them. The body flags are kept in
 * impl_->flags and mirrored in Bullet's own state, so raiseBodyFlag and clearBodyFlag change both
 * together.
 */
#include "physics/moBulletInternals.h"

moPhysicsActor::moPhysicsActor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
moPhysicsActor::~moPhysicsActor() = default;

moPhysicsPose moPhysicsActor::getGlobalPose() const {
    return moFromBullet(impl_->body->getWorldTransform());
}

void moPhysicsActor::moveGlobalPose(const moPhysicsPose& pose) {
    const btTransform t = moToBullet(pose);
    impl_->motionState->setWorldTransform(t);
    // Bullet reads a kinematic body's pose from the motion state as it steps, and derives its
    // velocity from the change. Until then getGlobalPose still returns the old pose, so of two
    // moves before one step the later wins.
    if (!readBodyFlag(moBodyKinematic))
        impl_->body->setWorldTransform(t);
}

void moPhysicsActor::addForce(const moPhysicsVec& force, bool wake) {
    if (!isDynamic())
        return;
    impl_->pendingForce += moToBullet(force);
    impl_->hasPending = true;
    if (wake)
        impl_->body->activate(true);
}

void moPhysicsActor::addTorque(const moPhysicsVec& torque, bool wake) {
    if (!isDynamic())
        return;
    impl_->pendingTorque += moToBullet(torque);
    impl_->hasPending = true;
    if (wake)
        impl_->body->activate(true);
}

moPhysicsVec moPhysicsActor::getPendingForce() const {
    return moFromBullet(impl_->pendingForce);
}

moPhysicsVec moPhysicsActor::getPendingTorque() const {
    return moFromBullet(impl_->pendingTorque);
}

bool moPhysicsActor::isDynamic() const {
    // This is the mass given at creation, which the kinematic flag leaves in place, so a kinematic
    // actor still counts as dynamic and clearBodyFlag can be used on it.
    return impl_->mass > 0;
}

bool moPhysicsActor::readBodyFlag(std::uint32_t flag) const {
    return (impl_->flags & flag) != 0;
}

void moPhysicsActor::raiseBodyFlag(std::uint32_t flag) {
    if (!isDynamic())
        return;
    btRigidBody& body = *impl_->body;
    // Runs only on the change to kinematic. The motion state takes the body's present pose first,
    // because from now on the body follows it and would jump if the two differed.
    if ((flag & moBodyKinematic) != 0 && !readBodyFlag(moBodyKinematic)) {
        // Moved by the program from now on: no mass, never asleep.
        impl_->motionState->setWorldTransform(body.getWorldTransform());
        body.setMassProps(0, btVector3(0, 0, 0));
        // Kinematic, not static (which no mass would otherwise make it).
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.updateInertiaTensor();
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setActivationState(DISABLE_DEACTIVATION);
        // Must follow the collision flags, since addRigidBody chooses the collision filter by
        // them.
        refilter();
    }
    // The flag keeps the world from setting its gravity again, for instance when the body is
    // re-added; the zero vector removes the gravity already set.
    if ((flag & moBodyDisableGravity) != 0) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    impl_->flags |= flag;
}

// The body goes back into the world, which files it by what it is now: a
// kinematic body, like a static one, no longer meets other kinematic and
// static bodies (as in the original library), a dynamic one meets everything.
void moPhysicsActor::refilter() {
    btDiscreteDynamicsWorld& world = impl_->world->world;
    btRigidBody* body = impl_->body.get();
    world.removeRigidBody(body);
    world.addRigidBody(body);
}

void moPhysicsActor::clearBodyFlag(std::uint32_t flag) {
    if (!isDynamic())
        return;
    btRigidBody& body = *impl_->body;
    if ((flag & moBodyKinematic) != 0 && readBodyFlag(moBodyKinematic)) {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(impl_->mass, impl_->inertia);
        body.updateInertiaTensor();
        // Drops the velocity Bullet derived from the kinematic moves, so the body starts from
        // rest.
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Forced, because setActivationState does not leave DISABLE_DEACTIVATION, which
        // raiseBodyFlag set.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
        refilter();
    }
    impl_->flags &= ~flag;
    // Tested after the change: clearing moBodyKinematic from 129 leaves 1, so gravity stays off.
    if (!readBodyFlag(moBodyDisableGravity)) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(impl_->world->gravity);
    }
}

// The counter is ignored; Bullet's own sleep timer, which activate resets, decides when the body
// may rest again.
void moPhysicsActor::wakeUp(float) {
    impl_->body->activate(true);
}

moPhysicsVec moPhysicsActor::getLinearVelocity() const {
    return moFromBullet(impl_->body->getLinearVelocity());
}
