#pragma once

#include "core/moACommand.h"
#include "math/moVec3.h"
#include "scene/moNode.h"

#include <vector>

class moScene;
class moPhysicsActor;
class moPhysicsJoint;
class moPhysXTransformation;
class moOctopus;

// While the octopus's physics is active, keeps its transformations updating.
class moCmdOctopus : public moACommand {
public:
    explicit moCmdOctopus(moOctopus* target) : target_(target) {}
    void execute() override;

private:
    moOctopus* target_;
};

// A creature of rigid bodies: a sphere for the head and arms of capsules
// joined by locked spherical joints, each body followed by a transformation.
class moOctopus : public moNode {
    MO_REGISTERED_CLASS(moOctopus, moNode)

public:
    struct Segment {
        moPhysicsActor* actor = nullptr;
        Segment* previous = nullptr;
        Segment* next = nullptr;
        moPhysXTransformation* transformation = nullptr;
        moPhysicsJoint* joint = nullptr; // to the previous segment, or the head
    };

    moOctopus();
    ~moOctopus() override;

    void setArmCount(int count) { armCount_ = count; }
    void setSegmentsPerArm(int count) { segmentsPerArm_ = count; }
    void build(moScene* scene, const moVec3& headPosition);
    // Index 0: the head's, for every arm; 1…: that arm's segments; null beyond.
    moPhysXTransformation* getSegmentTransformation(int arm, int index) const;
    void releasePhysics();

    moPhysicsActor* getHeadActor() const { return headActor_; }
    const std::vector<Segment*>& getArms() const { return arms_; }
    moCmdOctopus* getCommand() { return &command_; }

    bool physicsActive = false;
    float headRadius = 2.0f;
    float capsuleRadius = 0.3f;
    float segmentLength = 1.0f;
    // Shortening of each capsule's collision shape: jointed, touching capsules
    // with collision between them jitter; a small gap keeps them still.
    static constexpr float jointGap = 0.02f;

    // The arm directions of build's walk, as (azimuth, elevation) pairs.
    static std::vector<std::pair<float, float>> armAngles(int armCount);

private:
    void createHead();
    void addArm(float x, float y, float z);
    void addSegment(const moVec3& d, const float (&r)[3][3], Segment* previous, int f);
    moPhysicsActor* createCapsule(const moVec3& position, const float (&r)[3][3]);
    moPhysicsJoint* createSphericalJoint(moPhysicsActor* a, moPhysicsActor* b, const moVec3& anchor,
                                         const moVec3& axis);
    moPhysXTransformation* newTransformation(moPhysicsActor* actor);

    moScene* scene_ = nullptr;
    moPhysXTransformation* headTransformation_ = nullptr;
    int armCount_ = 24;
    int segmentsPerArm_ = 4;
    moVec3 headPosition_;
    moPhysicsActor* headActor_ = nullptr;
    std::vector<Segment*> arms_;
    moCmdOctopus command_{this};
};
