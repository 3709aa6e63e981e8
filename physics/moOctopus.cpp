/*
 * Builds a head sphere and arms of capsules, each arm a linked list of segments running outward
 * from the head. build stores the scene and position, makes the head and then the arms, because
 * each arm's first joint needs the head's actor. The physics scene is looked up again for each
 * operation; without one, actors and joints stay null while segments and transformations are still
 * made. releasePhysics drops the bodies but keeps the segments, which the destructor frees.
 */
#include "physics/moOctopus.h"

#include "core/moResourceManagers.h"
#include "math/moMatrix.h"
#include "physics/moPhysXManager.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"

#include <cmath>

namespace {

constexpr float pi = 3.1415927f;

// Asks only for an existing manager, so a lookup during teardown doesn't create a new one.
moPhysXScene* physicsSceneOf(moScene* scene) {
    moPhysXManager* manager = moPhysXManager::existingInstance();
    return manager != nullptr ? manager->findPhysicsScene(scene) : nullptr;
}

moPhysicsVec toPhysics(const moVec3& v) {
    return moPhysicsVec{v.x, v.y, v.z};
}

} // namespace

void moCmdOctopus::execute() {
    const bool active = target_->physicsActive;
    auto apply = [active](moPhysXTransformation* t) {
        if (t == nullptr)
            return;
        if (active)
            t->startContinuousUpdate();
        else
            t->stopContinuousUpdate();
    };
    // Index 0 gives the head for any arm number, so this works even before an arm exists.
    apply(target_->getSegmentTransformation(0, 0));
    for (moOctopus::Segment* s : target_->getArms()) {
        for (; s != nullptr; s = s->next)
            apply(s->transformation);
    }
}

moOctopus::moOctopus() {
    // Made here rather than in build, so the head's transformation can be asked for before there
    // is a body.
    headTransformation_ = new moPhysXTransformation();
    transformationManager.manageObject(headTransformation_);
}

moOctopus::~moOctopus() {
    moPhysXScene* physics = physicsSceneOf(scene_);
    if (physics != nullptr && headActor_ != nullptr)
        physics->releaseActor(headActor_);
    for (Segment* first : arms_) {
        for (Segment* s = first; s != nullptr;) {
            // Read before the delete below, since the link lives in the segment being freed.
            Segment* next = s->next;
            if (physics != nullptr) {
                if (s->joint != nullptr)
                    physics->releaseJoint(s->joint);
                if (s->actor != nullptr)
                    physics->releaseActor(s->actor);
            }
            delete s;
            s = next;
        }
    }
}

// Walks a grid of directions that grows finer as arms are added. The first four lie at elevation 0
// and azimuths 0°, 90°, 180° and 270°. After that an odd i adds the direction above and keeps the
// azimuth, and an even i adds the one below and turns onward: entry 4 is (0°, -45°), entries 5 and
// 6 are (90°, 45°) and (90°, -45°).
std::vector<std::pair<float, float>> moOctopus::armAngles(int armCount) {
    std::vector<std::pair<float, float>> angles;
    float a = 0, b = 0;
    const float baseA = pi / 2, baseB = pi / 4;
    float stepA = pi / 2, stepB = pi / 4;
    float divA = 1, divB = 1;
    for (int i = 0; i < armCount; ++i) {
        if (i % 2 == 1 || b == 0) {
            angles.emplace_back(a, b);
            if (b == 0)
                a += stepA;
        } else {
            angles.emplace_back(a, -b);
            a += stepA;
        }
        // A full turn moves to the next elevation and back to the grid's first azimuth: 0 on the
        // first grid, half a step on the finer ones.
        if (a >= 2 * pi) {
            b += stepB;
            a = divA == 1 ? 0 : baseA / divA;
        }
        // Reaching 90° of elevation halves the starting angles. After entry 10, azimuths start at
        // 45° in steps of 90°, and elevations at 22.5° in steps of 45°.
        if (b >= pi / 2) {
            divA *= 2;
            divB *= 2;
            a = baseA / divA;
            stepA = 2 * a;
            b = baseB / divB;
            stepB = 2 * b;
        }
    }
    return angles;
}

void moOctopus::build(moScene* scene, const moVec3& headPosition) {
    scene_ = scene;
    headPosition_ = headPosition;
    createHead();
    for (const auto& [a, b] : armAngles(armCount_))
        addArm(0, a, b);
}

void moOctopus::createHead() {
    moPhysXScene* physics = physicsSceneOf(scene_);
    moActorDesc desc;
    moShapeDesc sphere;
    sphere.type = moShapeType::sphere;
    sphere.radius = headRadius;
    desc.shapes.push_back(sphere);
    desc.density = 10;
    desc.hasBody = true;
    desc.globalPose.t = toPhysics(headPosition_);
    headActor_ = physics != nullptr ? physics->createActor(desc) : nullptr;
    headTransformation_->setActor(headActor_);
}

moPhysicsActor* moOctopus::createCapsule(const moVec3& position, const float (&r)[3][3]) {
    moPhysXScene* physics = physicsSceneOf(scene_);
    moActorDesc desc;
    moShapeDesc capsule;
    capsule.type = moShapeType::capsule;
    capsule.radius = capsuleRadius;
    // Only the shape is shortened, to 0.98 at the default sizes; the spacing of segments still
    // uses the full segmentLength.
    capsule.height = segmentLength - jointGap;
    // +90° about z: the capsule's axis along the actor's x axis.
    capsule.localPose.m[0][0] = 0;
    capsule.localPose.m[0][1] = -1;
    capsule.localPose.m[1][0] = 1;
    capsule.localPose.m[1][1] = 0;
    desc.shapes.push_back(capsule);
    desc.density = 10;
    desc.hasBody = true;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            desc.globalPose.m[i][j] = r[i][j];
    }
    desc.globalPose.t = toPhysics(position);
    return physics != nullptr ? physics->createActor(desc) : nullptr;
}

moPhysicsJoint* moOctopus::createSphericalJoint(moPhysicsActor* a, moPhysicsActor* b,
                                                const moVec3& anchor, const moVec3& axis) {
    moPhysXScene* physics = physicsSceneOf(scene_);
    if (physics == nullptr || a == nullptr || b == nullptr)
        return physics != nullptr ? physics->createJoint({}) : nullptr;
    moSphericalJointDesc desc;
    desc.actors[0] = a;
    desc.actors[1] = b;
    desc.globalAnchor = toPhysics(anchor);
    desc.globalAxis = toPhysics(axis);
    desc.jointFlags = moJointVisualization | moJointCollisionEnabled;
    // With the twist and swing limits switched on, zero limits leave no rotation free, so an arm
    // keeps the straight line it was built in.
    desc.twistLimitLow.value = 0;
    desc.twistLimitHigh.value = 0;
    desc.swingLimit.value = 0;
    desc.flags =
        moSphericalTwistLimitEnabled | moSphericalSwingLimitEnabled | moSphericalTwistSpringEnabled;
    desc.swingSpring = moSpringDesc{10.0f, 0.8f, 0.0f}; // its switch stays off
    return physics->createJoint(desc);
}

moPhysXTransformation* moOctopus::newTransformation(moPhysicsActor* actor) {
    auto* t = new moPhysXTransformation();
    // The manager is given the transformation, so the destructor here deletes only the segments.
    transformationManager.manageObject(t);
    t->setActor(actor);
    return t;
}

void moOctopus::addArm(float x, float y, float z) {
    // R = Rx(x)·Ry(y)·Rz(z) in column-vector convention: the transpose of the
    // row-vector matrix built with the negated angles.
    moMatrix m;
    m.setIdentity();
    m.rotateX(-x);
    m.rotateY(-y);
    m.rotateZ(-z);
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = m.matrix.m[i][j];
    }
    // This column is where the rotation takes the x axis, along which the capsule lies, so it is
    // the arm's outward direction.
    const moVec3 d(r[0][0], r[1][0], r[2][0]); // the first column
    auto* first = new Segment();
    arms_.push_back(first);
    // At the default sizes the centre is 2 + 0.5 + 0.3 = 2.8 from the head's centre, and the joint
    // sits on the head's surface at 2.
    first->actor =
        createCapsule(headPosition_ + d * (headRadius + segmentLength / 2 + capsuleRadius), r);
    first->joint =
        createSphericalJoint(headActor_, first->actor, headPosition_ + d * headRadius, d);
    first->transformation = newTransformation(first->actor);
    addSegment(d, r, first, 2);
}

// Adds segment number f, counted from 1 at the head, then calls itself for the next until f
// reaches segmentsPerArm_.
void moOctopus::addSegment(const moVec3& d, const float (&r)[3][3], Segment* previous, int f) {
    auto* segment = new Segment();
    segment->previous = previous;
    previous->next = segment;
    // Distance from the head's centre to the joint before this segment. For f = 2 at the default
    // sizes it is 2 + 1 * 1.6 = 3.6, which puts the capsule's centre at 4.4.
    const float g = headRadius + static_cast<float>(f - 1) * (segmentLength + 2 * capsuleRadius);
    segment->actor = createCapsule(headPosition_ + d * (g + segmentLength / 2 + capsuleRadius), r);
    segment->joint = createSphericalJoint(previous->actor, segment->actor, headPosition_ + d * g,
                                          moVec3(1, 0, 0));
    segment->transformation = newTransformation(segment->actor);
    if (f < segmentsPerArm_)
        addSegment(d, r, segment, f + 1);
}

moPhysXTransformation* moOctopus::getSegmentTransformation(int arm, int index) const {
    if (index == 0)
        return headTransformation_;
    if (arm < 0 || arm >= static_cast<int>(arms_.size()) || index > segmentsPerArm_ || index < 0)
        return nullptr;
    Segment* s = arms_[static_cast<std::size_t>(arm)];
    // Segment 1 is the list's first, so index 3 takes two steps.
    for (int i = 1; i < index && s != nullptr; ++i)
        s = s->next;
    return s != nullptr ? s->transformation : nullptr;
}

void moOctopus::releasePhysics() {
    physicsActive = false;
    moPhysXScene* physics = physicsSceneOf(scene_);
    if (physics != nullptr && headActor_ != nullptr)
        physics->releaseActor(headActor_);
    // Cleared so that neither a second call nor the destructor releases the same actor again.
    headActor_ = nullptr;
    headTransformation_->setActor(nullptr);
    headTransformation_->stopContinuousUpdate();
    for (Segment* first : arms_) {
        for (Segment* s = first; s != nullptr; s = s->next) {
            if (physics != nullptr) {
                if (s->joint != nullptr)
                    physics->releaseJoint(s->joint);
                if (s->actor != nullptr)
                    physics->releaseActor(s->actor);
            }
            s->actor = nullptr;
            s->joint = nullptr;
            // The transformation outlives the body, so it must let go of the released actor.
            s->transformation->setActor(nullptr);
            s->transformation->stopContinuousUpdate();
        }
    }
}
