// The demo's living parts: the swarm, the sphere grid, the volume head with its
// splines, and the octopi. Each borrows the mesh and material of a template
// node of the scene file, hides the template and adds nodes of its own.
#include "demo/moDemoScene.h"

#include "core/moResourceManagers.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moRenderableSphere.h"
#include "geometry/moRenderableSplineTubeMesh.h"
#include "geometry/moVolume.h"
#include "math/moMatrix.h"
#include "math/moPathSpline.h"
#include "math/moTransformationsSpline.h"
#include "math/moVec3.h"
#include "physics/moOctopus.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "physics/moPhysicsTypes.h"
#include "render/moMaterialVolume.h"
#include "scene/moScene.h"

namespace {

moMatrix identity() {
    moMatrix m;
    m.setIdentity();
    return m;
}

moMatrix translated(const moVec3& v) {
    moMatrix m = identity();
    m.translate(v);
    return m;
}

// A dynamic_cast of null yields null, so a missing template simply results in no mesh; callers
// need no test of their own.
moMesh* meshOf(moNode* node) {
    auto* renderable = dynamic_cast<moRenderableMesh*>(node);
    return renderable != nullptr ? renderable->getMesh() : nullptr;
}

// Casts to the more general renderable type, so the node needs no mesh to lend its material.
moAMaterial* materialOf(moNode* node) {
    auto* renderable = dynamic_cast<moARenderableNode*>(node);
    return renderable != nullptr ? renderable->getMaterial() : nullptr;
}

} // namespace

void moDemoScene::buildSwarm() {
    moScene* scene = moScene::getCurrentScene();
    swarmChef = requireNode("swarmchef");
    if (swarmChef != nullptr && scene != nullptr) {
        // Hidden, yet still in use: followSwarmChef() reads its transformation in every frame to
        // place the leader.
        swarmChef->setEnabled(false);
        swarm.init(moVec3(40.0f, 40.0f, 40.0f), 10, 10, 10, 100);
        // Must agree with the member count handed to init() above, because the loop below asks for
        // that many members.
        swarmSize = 100;
        for (int i = 0; i < swarmSize; ++i) {
            moSwarmTransformation* member = swarm.getMember(static_cast<unsigned>(i));
            auto* node = nodeManager.manageNew<moRenderableMesh>();
            node->setMaterial(materialOf(swarmChef));
            node->setMesh(meshOf(swarmChef));
            // The node shares the member's transformation, so moving the member moves the mesh
            // without any copying per frame.
            node->setTransformation(member);
            scene->getRootNode()->addChild(node);
            node->setName(swarmMemberName(i));
            parallaxHeight.addSource(member);
        }
        // One quad for each source added in the loop; change this number together with swarmSize.
        parallaxHeight.createImpulseQuads(100);
        swarm.start();
    }

    // The trails: one path and one tube per member, made now but idle until
    // the script starts some of them. They take the tube mesh of "spline1".
    const unsigned n = swarm.getMemberCount();
    // Without members there is nothing for a trail to follow, and the vectors stay empty.
    if (n == 0)
        return;
    moNode* tubeTemplate = requireNode("spline1");
    if (tubeTemplate == nullptr)
        return;
    swarmPaths.resize(n);
    swarmTubes.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        auto* path = splineManager.manageNew<moPathSpline>();
        auto* tube = nodeManager.manageNew<moRenderableSplineTubeMesh>();
        // At most 400 points at an interval of 0.02 cover 400 * 0.02 = 8 in the interval's unit,
        // so a trail is short compared with the head splines.
        path->setMaxPoints(400);
        path->setInterval(0.02f);
        // Path i and tube i belong to member i, and the vectors keep that numbering.
        path->setTrackedTransformation(swarm.getMember(i));
        tube->setSpline(path);
        tube->setMaterial(materialOf(swarmChef));
        tube->setSliceCount(300);
        // All trails share this one transformation, so changing it moves them together.
        tube->setTransformation(&swarmTubeTransformation);
        // The shape comes from "spline1" but the material from the swarm's template, so trails
        // look like the members they follow.
        tube->setMesh(meshOf(tubeTemplate));
        tube->prepareFrameTexture();
        swarmPaths[i] = path;
        swarmTubes[i] = tube;
    }
}

void moDemoScene::buildSpheres() {
    moScene* scene = moScene::getCurrentScene();
    if (scene == nullptr)
        return;
    redMaterial.setTexture("media/textures/red.jpg");
    auto* grid = transformationManager.manageNew<moStaticTransformation>();
    // Places the whole grid through the group node. The same height and depth appear again in the
    // obstacle call below and must change with it.
    grid->setLocalMatrix(translated(moVec3(0.0f, 11.5f, -130.0f)));
    auto* group = nodeManager.manageNew<moNode>();
    group->setTransformation(grid);
    group->setName("spheres");
    scene->getRootNode()->addChild(group);

    spheres.assign(9, nullptr);
    sphereTransformations.assign(9, nullptr);
    for (int r = 0; r < 3; ++r) {
        // Rows stand at x = -21, -6 and 9.
        const float x = -21.0f + 15.0f * static_cast<float>(r);
        for (int c = 0; c < 3; ++c) {
            // Columns stand at z = -21, -6 and 9. The middle row is shifted by half a spacing to
            // -13.5, 1.5 and 16.5, which staggers the grid.
            const float z = -21.0f + 15.0f * static_cast<float>(c) + (r == 1 ? 7.5f : 0.0f);
            const auto i = static_cast<std::size_t>(3 * r + c);
            auto* sphere = nodeManager.manageNew<moRenderableSphere>();
            spheres[i] = sphere;
            // Index 4 is the centre of the middle row and 3 its first sphere. These two get marble
            // materials; the other seven share the red one.
            if (i == 4) {
                marbleA.setFresnelFactor(0.1f);
                sphere->setMaterial(&marbleA);
            } else if (i == 3) {
                marbleB.setBaseColor(moVec4(0.7f, 0.7f, 1.0f, 1.0f));
                marbleB.setFresnelFactor(1.0f);
                marbleB.setRefractionIndex(1.05f);
                sphere->setMaterial(&marbleB);
            } else {
                sphere->setMaterial(&redMaterial);
            }
            sphere->setRadius(3.0f);
            auto* place = transformationManager.manageNew<moStaticTransformation>();
            // Relative to the group, so the height stays 0 here.
            place->getLocalMatrix()->translate(x, 0.0f, z);
            sphereTransformations[i] = place;
            sphere->setTransformation(place);
            group->addChild(sphere);
            // Obstacles are given in world coordinates, since the swarm knows nothing of the
            // group's transformation. Sphere 4 with local x = -6, z = 1.5 becomes (-6, 11.5,
            // -128.5).
            swarm.addObstacle(moVec3(x, 11.5f, z - 130.0f), 5.0f, 3.5f);
        }
    }
}

void moDemoScene::buildVolumeHead() {
    auto* place = transformationManager.manageNew<moStaticTransformation>();
    place->setLocalMatrix(translated(moVec3(0.0f, 12.1f, -400.0f)));
    auto* head = nodeManager.manageNew<moVolume>();
    // Kept as a member because decaySlime() finds the material through it.
    volumeHead = head;
    head->setTransformation(place);
    head->setSize(moVec3(7.0f, 7.0f, 7.0f));
    head->setName("volumeHead");
    if (auto* material = dynamic_cast<moMaterialVolume*>(head->getMaterial())) {
        // The starting point for decaySlime(): falling from 0.5 to its lower bound of 0.007 takes
        // about 3.9 seconds of decay, as ln(0.5 / 0.007) / 1.1 is roughly 3.88.
        material->setSlimeFactor(0.5f);
        material->setSlimeX(0.0f);
    }
    if (moNode* part = requireNode("VolumeScene"))
        part->addChild(head);
}

void moDemoScene::buildHeadSplines() {
    addHeadSpline("spline1");
    addHeadSpline("spline2");
    addHeadSpline("spline3");
}

void moDemoScene::addHeadSpline(const std::string& nodeName) {
    moNode* source = requireNode(nodeName);
    auto* tube = nodeManager.manageNew<moRenderableSplineTubeMesh>();
    tube->setSliceCount(300);
    if (source == nullptr)
        return;
    // Hides the template only. Its transformation stays in use as the one the path tracks, and its
    // mesh and material go to the tube.
    source->setEnabled(false);
    auto* path = splineManager.manageNew<moPathSpline>();
    path->setTrackedTransformation(source->getTransformation());
    // Up to 20000 points at 0.005 cover 100 in the interval's unit, against 8 for a swarm trail.
    path->setMaxPoints(20000);
    path->setInterval(0.005f);
    tube->setSpline(path);
    tube->setMesh(meshOf(source));
    tube->setMaterial(materialOf(source));
    tube->prepareFrameTexture();
    auto* place = transformationManager.manageNew<moStdTransformation>();
    // The identity adds no placement of its own, so the tube is drawn where the path's points lie.
    place->setLocalMatrix(identity());
    tube->setTransformation(place);
    // Tube and path are appended together, so equal indices belong together. A missing source adds
    // neither, and later entries then move up by one.
    headTubes.push_back(tube);
    headPaths.push_back(path);
    if (moNode* part = requireNode("VolumeScene"))
        part->addChild(tube);
}

void moDemoScene::buildOctopi() {
    static constexpr std::array<const char*, 5> names = {"Octopus1", "Octopus2", "Octopus3",
                                                         "Octopus4", "Octopus5"};
    static constexpr float heads[5][3] = {{0.0f, 10.0f, -590.0f},
                                          {0.0f, 10.0f, -610.0f},
                                          {-20.0f, 10.0f, -580.0f},
                                          {-20.0f, 10.0f, -600.0f},
                                          {-20.0f, 10.0f, -620.0f}};
    moNode* centre = requireNode("octopuscenter");
    moNode* arm = requireNode("octopusarm");
    // Both templates are hidden before the checks, so they do not show up in the scene even when
    // no octopus can be built.
    if (centre != nullptr)
        centre->setEnabled(false);
    if (arm != nullptr)
        arm->setEnabled(false);
    // Without their templates, their part or a physics scene the octopi
    // cannot be built; the rest of the demo plays without them.
    if (centre == nullptr || arm == nullptr || requireNode("OctopusScene") == nullptr ||
        physicsScene() == nullptr)
        return;
    octopusMaterial = materialOf(centre);
    for (std::size_t k = 0; k < 5; ++k) {
        auto* octopus = nodeManager.manageNew<moOctopus>();
        octopi[k] = octopus;
        octopus->setName(names[k]);
        buildOctopus(octopus, moVec3(heads[k][0], heads[k][1], heads[k][2]), 24, 4, centre, arm);
        // Has to follow buildOctopus(), because the head actor is only asked for once the body has
        // been built.
        rotateImpulses[k].actor = octopus->getHeadActor();
    }
    // The swarm avoids the starting positions: these are fixed points and do not follow a head
    // that moves later.
    for (const auto& head : heads)
        swarm.addObstacle(moVec3(head[0], head[1], head[2]), 5.0f, 3.0f);
}

void moDemoScene::buildOctopus(moOctopus* octopus, const moVec3& headPosition, int armCount,
                               int segmentsPerArm, moNode* centreTemplate, moNode* armTemplate) {
    moScene* scene = moScene::getCurrentScene();
    moNode* part = requireNode("OctopusScene");
    if (scene == nullptr || part == nullptr)
        return;
    // One identity transformation serves all arms of this octopus; their shape comes from the
    // segments' transformations instead.
    auto* armPlace = transformationManager.manageNew<moStdTransformation>();
    armPlace->setLocalMatrix(identity());
    // Both counts are set before build(), which receives only the scene and the head's position.
    octopus->setArmCount(armCount);
    octopus->setSegmentsPerArm(segmentsPerArm);
    octopus->build(scene, headPosition);
    // The head is held by its rotate impulse until the script hands it to
    // the simulation.
    if (moPhysicsActor* head = octopus->getHeadActor())
        head->raiseBodyFlag(moBodyKinematic);

    auto* headNode = nodeManager.manageNew<moRenderableMesh>();
    headNode->setMesh(meshOf(centreTemplate));
    headNode->setMaterial(materialOf(centreTemplate));
    // The head mesh hangs on segment 0 of arm 0, so it moves with that segment.
    headNode->setTransformation(octopus->getSegmentTransformation(0, 0));
    part->addChild(headNode);

    for (int j = 0; j < armCount; ++j) {
        auto* tube = nodeManager.manageNew<moRenderableSplineTubeMesh>();
        auto* spline = splineManager.manageNew<moTransformationsSpline>();
        tube->setMesh(meshOf(armTemplate));
        tube->setMaterial(materialOf(armTemplate));
        tube->setTransformation(armPlace);
        // The upper bound is included: 4 segments per arm give indices 0 to 4 and up to five
        // spline points.
        for (int i = 0; i <= segmentsPerArm; ++i) {
            moPhysXTransformation* t = octopus->getSegmentTransformation(j, i);
            // A missing segment is left out, and the arm's spline then has one point fewer.
            if (t == nullptr)
                continue;
            // The segments hang on no node: their updates are scheduled here
            // and then keep themselves going.
            t->scheduleIn(scene);
            spline->addTransformation(t);
        }
        tube->setSliceCount(20);
        tube->setSpline(spline);
        // Entries are appended arm by arm and octopus by octopus. With 24 arms each and everything
        // built, arm 3 of the octopus at index 2 is entry 2 * 24 + 3 = 51 in both vectors.
        octopusSplines.push_back(spline);
        octopusTubes.push_back(tube);
        part->addChild(tube);
    }
}
