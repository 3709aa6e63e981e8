#pragma once

#include <cstdint>
#include <vector>

// The rigid-body layer's value types. Poses use column vectors and
// right-handed rotations; the 3 x 3 orientation is stored row by row.

struct moPhysicsVec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct moPhysicsPose {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // orientation, row by row
    moPhysicsVec t;                                    // position
};

enum class moShapeType { box, sphere, capsule };

struct moShapeDesc {
    moShapeType type = moShapeType::box;
    moPhysicsVec dimensions; // box: half-extents
    float radius = 1.0f;     // sphere and capsule
    float height = 1.0f;     // capsule: the cylindrical part, along the shape's y axis
    moPhysicsPose localPose;
};

struct moActorDesc {
    moPhysicsPose globalPose;
    float density = 0.0f;
    bool hasBody = false; // without a body the actor is static
    std::vector<moShapeDesc> shapes;
};

struct moSceneDesc {
    moPhysicsVec gravity;
};

// Body flags, by their values in the original library.
enum : std::uint32_t {
    moBodyDisableGravity = 1u << 0,
    moBodyKinematic = 1u << 7, // 128
};

struct moJointLimit {
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct moSpringDesc {
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;
};

enum : std::uint32_t {
    moJointCollisionEnabled = 1u << 0,
    moJointVisualization = 1u << 1,
};
enum : std::uint32_t {
    moSphericalTwistLimitEnabled = 1u << 0,
    moSphericalSwingLimitEnabled = 1u << 1,
    moSphericalTwistSpringEnabled = 1u << 2,
    moSphericalSwingSpringEnabled = 1u << 3,
    moSphericalJointSpringEnabled = 1u << 4,
};

class moPhysicsActor;

struct moSphericalJointDesc {
    moPhysicsActor* actors[2] = {nullptr, nullptr};
    moPhysicsVec globalAnchor;
    moPhysicsVec globalAxis{1.0f, 0.0f, 0.0f};
    std::uint32_t jointFlags = moJointVisualization;
    std::uint32_t flags = 0;
    moJointLimit twistLimitLow;
    moJointLimit twistLimitHigh;
    moJointLimit swingLimit;
    moSpringDesc twistSpring;
    moSpringDesc swingSpring;
};

// Debug geometry of one step.
struct moDebugPoint {
    moPhysicsVec p;
    std::uint32_t color;
};
struct moDebugLine {
    moPhysicsVec p0, p1;
    std::uint32_t color;
};
struct moDebugTriangle {
    moPhysicsVec p0, p1, p2;
    std::uint32_t color;
};
struct moDebugRenderable {
    std::vector<moDebugPoint> points;
    std::vector<moDebugLine> lines;
    std::vector<moDebugTriangle> triangles;
};

// Where the layer reports problems (the engine's output stream).
struct moPhysicsOutputStream {
    virtual void reportError(int code, const char* message, const char* file, int line) = 0;
    // Answers whether to continue.
    virtual bool reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
    virtual ~moPhysicsOutputStream() = default;
};

// Error codes, as the original library numbered them.
enum : int {
    moPhysicsInvalidParameter = 1,
    moPhysicsInvalidOperation = 2,
    moPhysicsInternalError = 4,
    moPhysicsInfo = 205,
    moPhysicsWarning = 206,
};
