// The demo's two physics parts: the tunnel (a floor slab, nineteen capsule
// walls and floating blood cells) and the hollow shell of kinematic cubes
// that the script lets fall.
#include "demo/moDemoScene.h"

#include "core/moResourceManagers.h"
#include "demo/moTunnelCapsules.h"
#include "geometry/moBoxNode.h"
#include "geometry/moRenderableMesh.h"
#include "math/dxmath.h"
#include "math/moMatrix.h"
#include "math/moVec3.h"
#include "physics/moPhysXScene.h"
#include "physics/moPhysXTransformation.h"
#include "physics/moPhysicsActor.h"
#include "physics/moPhysicsTypes.h"
#include "scene/moScene.h"

#include <cmath>
#include <numbers>

namespace {

// Density and hasBody keep their defaults here, unlike the cells and cubes, which set both to get
// a moving body. The extents are halves: {50, 1, 50} makes a slab 100 by 2 by 100.
moActorDesc staticBox(moPhysicsVec halfExtents, moPhysicsVec position) {
    moActorDesc desc;
    moShapeDesc box;
    box.type = moShapeType::box;
    box.dimensions = halfExtents;
    desc.shapes.push_back(box);
    desc.globalPose.t = position;
    return desc;
}

// Static capsule c of the tunnel wall: rotated about z by its angle, which is
// taken as a 32-bit float of radians.
moActorDesc tunnelCapsule(const moTunnelCapsule& c) {
    moActorDesc desc;
    moShapeDesc capsule;
    capsule.type = moShapeType::capsule;
    capsule.radius = static_cast<float>(c.radius);
    capsule.height = static_cast<float>(c.height);
    desc.shapes.push_back(capsule);
    // Degrees become radians in double and are rounded once: 90 gives about 1.5708.
    const auto theta = static_cast<float>(c.degrees * std::numbers::pi / 180.0);
    const float cs = std::cos(theta), sn = std::sin(theta);
    // Column-vector form: at 90 degrees cs is about 0 and sn is 1, so the capsule's local x axis
    // points along world y. The remaining elements keep the descriptor's default values.
    desc.globalPose.m[0][0] = cs;
    desc.globalPose.m[0][1] = -sn;
    desc.globalPose.m[1][0] = sn;
    desc.globalPose.m[1][1] = cs;
    desc.globalPose.t = {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)};
    return desc;
}

} // namespace

// The index is not checked; it must lie within tunnelCapsules.
moActorDesc moDemoScene::tunnelCapsuleDesc(int index) {
    return tunnelCapsule(tunnelCapsules[static_cast<std::size_t>(index)]);
}

void moDemoScene::buildTunnel() {
    moPhysXScene* physics = physicsScene();
    if (physics == nullptr)
        return;
    // The slab spans x from -50 to 50, y from -1.5 to 0.5 and z from -650 to -550.
    physics->createActor(staticBox({50.0f, 1.0f, 50.0f}, {0.0f, -0.5f, -600.0f}));
    for (const moTunnelCapsule& c : tunnelCapsules)
        physics->createActor(tunnelCapsule(c));

    static constexpr float cells[23][3] = {
        {30, 14, -595},   {35, 7, -604},    {38, 14, -605},    {51, 3, -595},    {57, 8, -593},
        {64, 0, -600},    {60, 0, -610},    {70, -2.6f, -595}, {75, 4, -609},    {83, -5, -590},
        {91, 0, -605},    {93, -11, -592},  {104, -5, -609},   {136, -14, -594}, {132, -15, -606},
        {144, -24, -591}, {155, -17, -602}, {166, -21, -590},  {167, -24, -603}, {161, -27, -592},
        {176, -31, -599}, {172, -28, -587}, {185, -24, -597}};
    for (const auto& p : cells)
        addTunnelBody(moVec3(p[0], p[1], p[2]));
}

// Builds one floating cell: a dynamic sphere actor, a transformation that follows it and a render
// node. The scene's "blutkoerper" node serves as the template that lends its mesh and material.
void moDemoScene::addTunnelBody(const moVec3& position) {
    moPhysXScene* physics = physicsScene();
    moNode* cell = requireNode("blutkoerper");
    if (cell == nullptr || physics == nullptr)
        return;
    // The template itself must not show among its copies; repeating this for each cell changes
    // nothing.
    cell->setEnabled(false);
    moActorDesc desc;
    moShapeDesc sphere;
    sphere.type = moShapeType::sphere;
    sphere.radius = 1.0f;
    desc.shapes.push_back(sphere);
    desc.density = 10.0f;
    desc.hasBody = true;
    desc.globalPose.t = {position.x, position.y, position.z};
    moPhysicsActor* actor = physics->createActor(desc);
    if (actor == nullptr)
        return; // refused (and reported): no cell here
    // Without gravity the cell floats, yet it still reacts to collisions and applied forces.
    actor->raiseBodyFlag(moBodyDisableGravity);

    // Created only after the actor is known to exist, so a refused cell leaves no stray objects in
    // the stores. The stores own both the transformation and the node.
    auto* t = transformationManager.manageNew<moPhysXTransformation>();
    t->setActor(actor);
    auto* node = nodeManager.manageNew<moRenderableMesh>();
    auto* cellMesh = dynamic_cast<moRenderableMesh*>(cell);
    // If the template is not a moRenderableMesh, the cell still gets its body and node, but with
    // no mesh or material.
    node->setMesh(cellMesh != nullptr ? cellMesh->getMesh() : nullptr);
    node->setMaterial(cellMesh != nullptr ? cellMesh->getMaterial() : nullptr);
    node->setTransformation(t);
    tunnelBodies.push_back(t);
    if (moNode* part = requireNode("TunnelScene"))
        part->addChild(node);
}

void moDemoScene::buildCubes() {
    moPhysXScene* physics = physicsScene();
    moNode* part = requireNode("WuerfelScene");
    if (physics == nullptr || part == nullptr)
        return;
    // The shell: tilted, turned and moved far off to the cube part's place.
    dx::Matrix rx, ry, tr, shell;
    // Matrices here act on row vectors, so the left factor applies first: tilt about x, turn about
    // y, then move. Translating earlier would swing the shell around the origin, far from its
    // place.
    dx::matrixRotationX(&rx, 2.34f);
    dx::matrixRotationY(&ry, 0.213f);
    dx::matrixTranslation(&tr, 470.0f, 103.0f, -1030.0f);
    dx::matrixMultiply(&shell, &rx, &ry);
    // The result overwrites an input, so matrixMultiply has to cope with that; the wall matrices
    // below rely on it too.
    dx::matrixMultiply(&shell, &shell, &tr);

    cubeNode = nodeManager.manageNew<moNode>();
    cubeNode->setName("physicalCubeNode");
    // This transformation is a member of the scene object and not one made by the store.
    cubeNode->setTransformation(&cubeTransformation);
    part->addChild(cubeNode);

    // The ground's top lies at y = -80, which leaves the shell, centred at y = 103, a long way to
    // fall.
    physics->createActor(staticBox({620.0f, 10.0f, 600.0f}, {473.0f, -90.0f, -1038.0f}));

    // One descriptor serves all the cubes; buildCubeWall rewrites just its pose for each.
    moActorDesc cube;
    moShapeDesc box;
    box.type = moShapeType::box;
    box.dimensions = {0.5f, 0.5f, 0.5f};
    cube.shapes.push_back(box);
    cube.density = 5.0f;
    cube.hasBody = true;

    const float halfPi = std::numbers::pi_v<float> * 0.5f;
    struct Wall {
        float y;  // the wall's offset from the shell's middle, before turning
        int axis; // 0 none, 1 about z, 2 about x
        float angle;
        int columns, rows;
    };
    // The two 10 by 10 walls cover the full faces, the 10 by 8 walls fit between them, and the 8
    // by 8 walls close the rest, so no cubes overlap at the edges. That is 2 * 100 + 2 * 80 + 2 *
    // 64 = 488 cubes around a hollow of 8 by 8 by 8.
    const Wall walls[6] = {{-4.5f, 0, 0.0f, 10, 10}, {4.5f, 0, 0.0f, 10, 10},
                           {4.5f, 1, halfPi, 10, 8}, {4.5f, 1, -halfPi, 10, 8},
                           {4.5f, 2, halfPi, 8, 8},  {4.5f, 2, -halfPi, 8, 8}};
    for (const Wall& w : walls) {
        dx::Matrix e, turn, wall;
        // Shifted before it is turned, so the turn carries the wall out to its side: 4.5 up and a
        // quarter turn about z ends at x = -4.5 or 4.5.
        dx::matrixTranslation(&e, 0.0f, w.y, 0.0f);
        if (w.axis == 1)
            dx::matrixMultiply(&e, &e, dx::matrixRotationZ(&turn, w.angle));
        else if (w.axis == 2)
            dx::matrixMultiply(&e, &e, dx::matrixRotationX(&turn, w.angle));
        dx::matrixMultiply(&wall, &e, &shell);
        // The size 1.0 has to agree with the box's half extents of 0.5, or the drawn cubes and
        // their bodies would differ.
        buildCubeWall(cubeNode, cube, moMatrix(wall), 1.0f, w.columns, w.rows);
    }
}

// Rows run along the wall's local x and columns along its local z. The caller's descriptor is used
// as scratch space and comes back with the last cube's pose.
void moDemoScene::buildCubeWall(moNode* parent, moActorDesc& cube, const moMatrix& wall,
                                float cubeSize, int columns, int rows) {
    moPhysXScene* physics = physicsScene();
    if (physics == nullptr || parent == nullptr)
        return;
    const float c = cubeSize;
    const float halfX = c * static_cast<float>(rows) / 2.0f;
    const float halfZ = c * static_cast<float>(columns) / 2.0f;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            dx::Matrix local, g;
            // Centres the grid on the wall's origin: with 10 rows of size 1, halfX is 5 and the
            // centres run from -4.5 to 4.5; with 8 rows, from -3.5 to 3.5.
            dx::matrixTranslation(&local, c * (static_cast<float>(i) + 0.5f) - halfX, 0.0f,
                                  c * (static_cast<float>(j) + 0.5f) - halfZ);
            dx::matrixMultiply(&g, &local, &wall.matrix);
            // The engine's row-vector matrix turned into the library's
            // column-vector orientation: its transpose.
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    cube.globalPose.m[r][k] = g.m[k][r];
            // A row-vector matrix holds its translation in the fourth row, which the 3 by 3 loop
            // above leaves out.
            cube.globalPose.t = {g.m[3][0], g.m[3][1], g.m[3][2]};
            moPhysicsActor* actor = physics->createActor(cube);
            if (actor == nullptr)
                continue; // refused (and reported): a gap in the wall
            auto* t = transformationManager.manageNew<moPhysXTransformation>();
            t->setActor(actor);
            // Event 46 goes through this list to release the cubes.
            cubeBodies.push_back(t);
            // Held in place until the script lets the shell fall.
            actor->raiseBodyFlag(moBodyKinematic);
            auto* node = nodeManager.manageNew<moBoxNode>();
            node->setSize(c, c, c);
            node->setMaterial(&redMaterial);
            node->setTransformation(t);
            parent->addChild(node);
        }
    }
}
