/*
 * Runs a Bullet world behind the layer's own types. createActor turns shape descriptions into
 * bodies and createJoint ties two bodies with a six-axis constraint; both enter the result in the
 * Bullet world and in a list in impl_, and the world deletes it on release or in its destructor.
 * simulate hands the sums gathered by the actors to Bullet before each fixed step. Constraints
 * refer to bodies without owning them, so the order of release matters throughout.
 */
#include "physics/moBulletInternals.h"

#include <algorithm>
#include <cmath>

namespace {

// Two bodies' restitution and friction combine as their average (Bullet
// multiplies them), so that 0.5 and 0.5 give 0.5.
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

// Packs a colour as opaque 0xAARRGGBB, clamping and rounding each channel: (1, 0, 0) gives
// 0xffff0000, and a channel of 0.5 becomes 128.
std::uint32_t argb(const btVector3& c) {
    auto channel = [](btScalar v) {
        return static_cast<std::uint32_t>(std::clamp(v, btScalar(0), btScalar(1)) * 255 + 0.5);
    };
    return 0xff000000u | channel(c.x()) << 16 | channel(c.y()) << 8 | channel(c.z());
}

bool finite(const moPhysicsVec& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The comparison is exact. A pose that is off by rounding counts as different, which only costs
// createActor its single-shape shortcut.
bool isIdentity(const moPhysicsPose& p) {
    const moPhysicsPose identity;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (p.m[r][c] != identity.m[r][c])
                return false;
        }
    }
    return p.t.x == 0 && p.t.y == 0 && p.t.z == 0;
}

bool finite(const moPhysicsPose& p) {
    for (const auto& row : p.m) {
        for (float v : row) {
            if (!std::isfinite(v))
                return false;
        }
    }
    return finite(p.t);
}

} // namespace

// Both sides use column vectors and take the matrix row by row, so nothing is transposed here or
// in moFromBullet.
btTransform moToBullet(const moPhysicsPose& pose) {
    const btMatrix3x3 basis(pose.m[0][0], pose.m[0][1], pose.m[0][2], pose.m[1][0], pose.m[1][1],
                            pose.m[1][2], pose.m[2][0], pose.m[2][1], pose.m[2][2]);
    return btTransform(basis, moToBullet(pose.t));
}

moPhysicsPose moFromBullet(const btTransform& transform) {
    moPhysicsPose pose;
    const btMatrix3x3& basis = transform.getBasis();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            pose.m[r][c] = static_cast<float>(basis[r][c]);
    }
    pose.t = moFromBullet(transform.getOrigin());
    return pose;
}

// Lines are collected rather than drawn; they pile up until getDebugRenderable clears them.
void moBulletDebugDrawer::drawLine(const btVector3& from, const btVector3& to,
                                   const btVector3& color) {
    renderable.lines.push_back({moFromBullet(from), moFromBullet(to), argb(color)});
}

void moBulletDebugDrawer::drawContactPoint(const btVector3& point, const btVector3&, btScalar, int,
                                           const btVector3& color) {
    renderable.points.push_back({moFromBullet(point), argb(color)});
}

// Without an output stream the report is dropped. The file and line passed on are those of this
// function for every caller, so the message itself has to name the operation that failed.
void moPhysicsWorld::Impl::report(int code, const char* message) const {
    if (output != nullptr)
        output->reportError(code, message, __FILE__, __LINE__);
}

moPhysicsWorld::moPhysicsWorld(const moSceneDesc& desc, moPhysicsOutputStream* output)
    : impl_(std::make_unique<Impl>()) {
    impl_->output = output;
    // Kept here as well as in Bullet, because clearBodyFlag needs it to give a body its gravity
    // back.
    impl_->gravity = moToBullet(desc.gravity);
    impl_->world.setGravity(impl_->gravity);
    impl_->world.setDebugDrawer(&impl_->debugDrawer);
    // The octopi hang heavy heads (about 335 kg) on arms of locked joints
    // between 4 kg capsules; 40 solver iterations keep those joints within
    // about 0.08 at rest (10, Bullet's default, leaves 0.3 and never settles).
    impl_->world.getSolverInfo().m_numIterations = 40;
    // These hooks are global in Bullet, so they apply to every Bullet world in the process, not
    // just to this one.
    gCalculateCombinedRestitutionCallback = averageRestitution;
    gCalculateCombinedFrictionCallback = averageFriction;
}

// Both loops walk a copy of the list, because the release calls erase from the original. Joints go
// first, while the bodies their constraints refer to still exist. Actor and joint pointers that
// callers still hold are dangling afterwards.
moPhysicsWorld::~moPhysicsWorld() {
    // Everything still in the world goes with it.
    for (moPhysicsJoint* joint : std::vector<moPhysicsJoint*>(impl_->joints))
        releaseJoint(joint);
    for (moPhysicsActor* actor : std::vector<moPhysicsActor*>(impl_->actors))
        releaseActor(actor);
}

void moPhysicsWorld::setDefaultMaterial(float restitution, float staticFriction,
                                        float dynamicFriction) {
    // Stored for bodies that createActor makes later; the loop below brings the existing ones into
    // line.
    impl_->restitution = restitution;
    // One friction coefficient in Bullet; static and dynamic are equal here.
    impl_->friction = (staticFriction + dynamicFriction) * 0.5f;
    for (moPhysicsActor* actor : impl_->actors) {
        actor->impl_->body->setRestitution(impl_->restitution);
        actor->impl_->body->setFriction(impl_->friction);
    }
}

void moPhysicsWorld::setTiming(float, int) {
    // Stepping is always fixed at 1/60 s (see simulate).
}

moPhysicsActor* moPhysicsWorld::createActor(const moActorDesc& desc) {
    // Written as !(density > 0) so that NaN is refused too. The density is not looked at for a
    // static actor.
    if (desc.shapes.empty() || !finite(desc.globalPose) ||
        (desc.hasBody && !(desc.density > 0.0f && std::isfinite(desc.density)))) {
        impl_->report(moPhysicsInvalidParameter,
                      "createActor: the description needs shapes, a finite pose and, with a "
                      "body, a positive density");
        return nullptr;
    }
    auto a = std::make_unique<moPhysicsActor::Impl>();
    // refilter and clearBodyFlag reach the world through this plain pointer, so an actor must not
    // outlive its world.
    a->world = impl_.get();
    // The shapes' volumes are simply added, so where two shapes overlap the shared part counts
    // twice towards the mass.
    btScalar volume = 0;
    auto compound = std::make_unique<btCompoundShape>();
    for (const moShapeDesc& s : desc.shapes) {
        std::unique_ptr<btCollisionShape> shape;
        switch (s.type) {
        case moShapeType::box:
            // Leaving shape null on a bad size, NaN included, leads to the error report after the
            // switch.
            if (!(s.dimensions.x > 0 && s.dimensions.y > 0 && s.dimensions.z > 0))
                break;
            shape = std::make_unique<btBoxShape>(moToBullet(s.dimensions));
            // Dimensions are half-extents, hence the 8: (1, 2, 3) is a box of 2 by 4 by 6, with a
            // volume of 48.
            volume += 8 * s.dimensions.x * s.dimensions.y * s.dimensions.z;
            break;
        case moShapeType::sphere:
            if (!(s.radius > 0))
                break;
            shape = std::make_unique<btSphereShape>(s.radius);
            volume += btScalar(4.0 / 3.0 * SIMD_PI) * s.radius * s.radius * s.radius;
            break;
        case moShapeType::capsule:
            if (!(s.radius > 0 && s.height >= 0))
                break;
            shape = std::make_unique<btCapsuleShape>(s.radius, s.height);
            // A cylinder plus two half spheres: radius 1 and height 2 give about 6.28 + 4.19 =
            // 10.47.
            volume += SIMD_PI * s.radius * s.radius * s.height +
                      btScalar(4.0 / 3.0 * SIMD_PI) * s.radius * s.radius * s.radius;
            break;
        }
        // Nothing has entered the world yet, so returning here only frees what was built so far.
        if (!shape || !finite(s.localPose)) {
            impl_->report(moPhysicsInvalidParameter, "createActor: a shape has no valid size");
            return nullptr;
        }
        // The compound stores a raw pointer; a->children owns the shape and has to live as long as
        // the compound does.
        compound->addChildShape(moToBullet(s.localPose), shape.get());
        a->children.push_back(std::move(shape));
    }
    // A box with half-extents of 0.5 has volume 1, so density 2 gives mass 2. Mass 0 makes the
    // body static in Bullet. Bullet works out a compound's inertia from its bounding box, so even
    // a lone sphere gets the inertia of a box.
    a->mass = desc.hasBody ? desc.density * volume : 0;
    if (a->mass > 0)
        compound->calculateLocalInertia(a->mass, a->inertia);
    // One shape at the actor's origin collides as itself: the compound around
    // it would only add a second pass to every contact test. The mass
    // properties stay those of the compound either way.
    const bool single = desc.shapes.size() == 1 && isIdentity(desc.shapes[0].localPose);
    // In the single case the shape moves out of children, leaving a null entry there, and the
    // unused compound is freed on return.
    if (single)
        a->shape = std::move(a->children.front());
    else
        a->shape = std::move(compound);
    a->motionState = std::make_unique<btDefaultMotionState>(moToBullet(desc.globalPose));
    // The body takes its starting pose from the motion state. It keeps raw pointers to that and to
    // the shape, both of which the actor's Impl owns.
    btRigidBody::btRigidBodyConstructionInfo info(a->mass, a->motionState.get(), a->shape.get(),
                                                  a->inertia);
    info.m_restitution = impl_->restitution;
    info.m_friction = impl_->friction;
    a->body = std::make_unique<btRigidBody>(info);
    // Bullet picks the collision filter here, by whether the body is static, and gives a dynamic
    // body the world's gravity.
    impl_->world.addRigidBody(a->body.get());
    // The constructor is private, so make_unique cannot be used. The returned pointer does not
    // pass ownership: releaseActor or the world's destructor deletes the actor.
    auto* actor = new moPhysicsActor(std::move(a));
    actor->impl_->body->setUserPointer(actor);
    impl_->actors.push_back(actor);
    return actor;
}

void moPhysicsWorld::releaseActor(moPhysicsActor* actor) {
    if (actor == nullptr)
        return;
    btRigidBody* body = actor->impl_->body.get();
    // Joints on the body stop acting; releasing them later only frees them.
    for (moPhysicsJoint* joint : impl_->joints) {
        moPhysicsJoint::Impl& j = *joint->impl_;
        // A joint may already be detached because its other body was released earlier; its
        // constraint must not be removed twice.
        if (j.attached &&
            (&j.constraint->getRigidBodyA() == body || &j.constraint->getRigidBodyB() == body)) {
            // Bullet also takes the constraint off its bodies' lists, so this has to happen while
            // both bodies exist. The joint object itself stays in the list, but its constraint
            // soon refers to a deleted body: from then on it may only be released, not asked for
            // its anchors.
            impl_->world.removeConstraint(j.constraint.get());
            j.attached = false;
        }
    }
    impl_->world.removeRigidBody(body);
    impl_->actors.erase(std::remove(impl_->actors.begin(), impl_->actors.end(), actor),
                        impl_->actors.end());
    delete actor;
}

moPhysicsJoint* moPhysicsWorld::createJoint(const moSphericalJointDesc& desc) {
    if (desc.actors[0] == nullptr || desc.actors[1] == nullptr || !finite(desc.globalAnchor) ||
        !finite(desc.globalAxis)) {
        impl_->report(moPhysicsInvalidParameter, "createJoint: the description needs two actors");
        return nullptr;
    }
    btRigidBody& a = *desc.actors[0]->impl_->body;
    btRigidBody& b = *desc.actors[1]->impl_->body;
    // The joint frame: origin at the anchor, x along the axis (the twist axis).
    btVector3 x = moToBullet(desc.globalAxis);
    // A zero axis cannot be normalized, so it falls back to x, the description's default.
    if (x.length2() == 0)
        x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y, z;
    // Fills y and z with unit vectors at right angles to x and to each other: (1, 0, 0) gives (0,
    // 1, 0) and (0, 0, 1).
    btPlaneSpace1(x, y, z);
    // The constructor takes rows, so this order makes x, y and z the columns of the matrix.
    const btTransform joint(
        btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()),
        moToBullet(desc.globalAnchor));
    auto j = std::make_unique<moPhysicsJoint::Impl>();
    j->world = impl_.get();
    // Expresses the one world frame in each body's own space, so the bodies' poses at this moment
    // become the joint's zero position. An unrotated body at (0, 5, 0) with the anchor at (0, 3,
    // 0) gets the offset (0, -2, 0). Actors must therefore be in place before they are joined.
    j->constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
        a, b, a.getWorldTransform().inverse() * joint, b.getWorldTransform().inverse() * joint);
    btGeneric6DofSpring2Constraint& c = *j->constraint;
    // A spherical joint keeps the anchors together.
    c.setLinearLowerLimit(btVector3(0, 0, 0));
    // Equal lower and upper limits lock an axis, here all three linear ones.
    c.setLinearUpperLimit(btVector3(0, 0, 0));
    // Twist about x and swing about y and z, limited when asked; otherwise free
    // (lower above upper).
    const bool twist = (desc.flags & moSphericalTwistLimitEnabled) != 0;
    const bool swing = (desc.flags & moSphericalSwingLimitEnabled) != 0;
    // Swing is symmetric, in radians: a limit of 0.5 allows -0.5 to 0.5 about y and about z. Twist
    // takes its two ends as given, so a low end above the high one would leave it free.
    c.setAngularLowerLimit(btVector3(twist ? desc.twistLimitLow.value : 1,
                                     swing ? -desc.swingLimit.value : 1,
                                     swing ? -desc.swingLimit.value : 1));
    c.setAngularUpperLimit(btVector3(twist ? desc.twistLimitHigh.value : -1,
                                     swing ? desc.swingLimit.value : -1,
                                     swing ? desc.swingLimit.value : -1));
    // The share of a limit's error that the solver tries to correct in each step, on linear and
    // angular axes alike: anchors 0.1 apart are aimed at 0.02 after one step.
    for (int axis = 0; axis < 6; ++axis)
        c.setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
    auto spring = [&c](int axis, const moSpringDesc& s) {
        // Either value alone is enough, so a damper without a spring still slows the axis.
        if (s.spring <= 0 && s.damper <= 0)
            return;
        c.enableSpring(axis, true);
        c.setStiffness(axis, s.spring);
        c.setDamping(axis, s.damper);
        c.setEquilibriumPoint(axis, s.targetValue);
    };
    // Bullet numbers the axes 0 to 2 for movement and 3 to 5 for rotation about x, y and z, so 3
    // is the twist and 4 and 5 share the swing settings.
    if ((desc.flags & moSphericalTwistSpringEnabled) != 0)
        spring(3, desc.twistSpring);
    if ((desc.flags & moSphericalSwingSpringEnabled) != 0) {
        spring(4, desc.swingSpring);
        spring(5, desc.swingSpring);
    }
    // The second argument disables collisions between the two bodies, so they pass through each
    // other unless moJointCollisionEnabled is set.
    impl_->world.addConstraint(&c, (desc.jointFlags & moJointCollisionEnabled) == 0);
    auto* created = new moPhysicsJoint(std::move(j));
    impl_->joints.push_back(created);
    return created;
}

void moPhysicsWorld::releaseJoint(moPhysicsJoint* joint) {
    if (joint == nullptr)
        return;
    // After releaseActor has detached the joint, a body of its constraint is gone and
    // removeConstraint would touch freed memory.
    if (joint->impl_->attached)
        impl_->world.removeConstraint(joint->impl_->constraint.get());
    impl_->joints.erase(std::remove(impl_->joints.begin(), impl_->joints.end(), joint),
                        impl_->joints.end());
    delete joint;
}

void moPhysicsWorld::simulate(float elapsed) {
    // Rounding, not truncation, keeps a float slightly under n/60 from losing a step. The
    // remainder is not carried over: 0.02 s is 1.2 steps and runs 1, and 0.005 s runs none.
    // Negative times run none either.
    const int steps = std::max(0, static_cast<int>(std::lround(elapsed / stepLength)));
    for (int s = 0; s < steps; ++s) {
        for (moPhysicsActor* actor : impl_->actors) {
            moPhysicsActor::Impl& a = *actor->impl_;
            if (!a.hasPending)
                continue;
            // Bullet clears applied forces at the end of stepSimulation, so the sums have to be
            // applied again before every step.
            a.body->applyCentralForce(a.pendingForce);
            a.body->applyTorque(a.pendingTorque);
        }
        // With 0 as the maximum number of sub-steps, Bullet takes one step of exactly the given
        // length and keeps no leftover time of its own.
        impl_->world.stepSimulation(stepLength, 0, stepLength);
        ++steps_;
    }
    for (moPhysicsActor* actor : impl_->actors) {
        moPhysicsActor::Impl& a = *actor->impl_;
        // Emptied only after the last step, so that the sums act through the whole call; a call
        // that runs no steps drops them as well.
        a.pendingForce.setZero();
        a.pendingTorque.setZero();
        a.hasPending = false;
        const btVector3& origin = a.body->getWorldTransform().getOrigin();
        if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) ||
            !std::isfinite(origin.z())) {
            impl_->report(moPhysicsInternalError, "the simulation produced a non-finite pose");
            return;
        }
    }
}

bool moPhysicsWorld::fetchResults(bool) {
    return true;
}

// The drawer only appends, so the old geometry is cleared first. The returned pointer belongs to
// the world, and its contents change with the next call.
const moDebugRenderable* moPhysicsWorld::getDebugRenderable() {
    impl_->debugDrawer.renderable.points.clear();
    impl_->debugDrawer.renderable.lines.clear();
    impl_->debugDrawer.renderable.triangles.clear();
    impl_->world.debugDrawWorld();
    return &impl_->debugDrawer.renderable;
}

int moPhysicsWorld::getActorCount() const {
    return static_cast<int>(impl_->actors.size());
}

btDiscreteDynamicsWorld& moPhysicsWorld::native() {
    return impl_->world;
}
