/*
 * Holds the Bullet objects behind the physics world, actors and joints, and converts between the
 * layer's plain types and Bullet's. The world's Impl holds the simulation by value and lists its
 * actors and joints by plain pointer. Each actor or joint Impl points back to that world and owns
 * its own Bullet objects.
 */
#pragma once

// Bullet behind the rigid-body layer (only the layer's own sources include this).

#include "physics/moPhysicsActor.h"
#include "physics/moPhysicsJoint.h"
#include "physics/moPhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

btTransform moToBullet(const moPhysicsPose& pose);
moPhysicsPose moFromBullet(const btTransform& transform);
inline btVector3 moToBullet(const moPhysicsVec& v) {
    return btVector3(v.x, v.y, v.z);
}
inline moPhysicsVec moFromBullet(const btVector3& v) {
    // btScalar is double when Bullet is built for double precision, hence the casts.
    return moPhysicsVec{static_cast<float>(v.x()), static_cast<float>(v.y()),
                        static_cast<float>(v.z())};
}

// Collects the debug geometry Bullet draws.
class moBulletDebugDrawer : public btIDebugDraw {
public:
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3& point, const btVector3& normal, btScalar distance,
                          int lifeTime, const btVector3& color) override;
    // btIDebugDraw declares this pure virtual, so it needs a body even though warnings are
    // dropped.
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { mode_ = mode; }
    int getDebugMode() const override { return mode_; }

    moDebugRenderable renderable;

private:
    int mode_ = DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawContactPoints;
};

struct moPhysicsWorld::Impl {
    moPhysicsOutputStream* output = nullptr;
    // Order matters: members are destroyed in reverse, so the world goes before the dispatcher,
    // broadphase, solver and configuration it points to.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btVector3 gravity{0, 0, 0};
    float restitution = 0.0f;
    float friction = 0.5f;
    std::vector<moPhysicsActor*> actors;
    std::vector<moPhysicsJoint*> joints;
    moBulletDebugDrawer debugDrawer;

    void report(int code, const char* message) const;
};

struct moPhysicsActor::Impl {
    moPhysicsWorld::Impl* world = nullptr;
    // Bullet's body keeps plain pointers to its shape and motion state, so both are declared
    // before it and outlive it.
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::unique_ptr<btDefaultMotionState> motionState;
    std::unique_ptr<btRigidBody> body;
    btScalar mass = 0;
    btVector3 inertia{0, 0, 0};
    std::uint32_t flags = 0;
    btVector3 pendingForce{0, 0, 0};
    btVector3 pendingTorque{0, 0, 0};
    bool hasPending = false;
};

struct moPhysicsJoint::Impl {
    moPhysicsWorld::Impl* world = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    bool attached = true; // false once one of its actors was released
};
