/*
 * Draws spheres by sending a cube with the constants that the sphere's vertex and pixel fragments
 * need. The cube is built once, kept in the mesh manager under a fixed key and shared, so a
 * sphere's own size lives only in its radius. render hands that radius to both stages, and
 * getLocalBounds applies it to the cube's box.
 */
#include "geometry/moRenderableSphere.h"

#include "core/moDebugLog.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "math/moVec4.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDeviceTypes.h"
#include "render/moASchema.h"
#include "scene/moATransformation.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

#include <cmath>
#include <memory>

namespace {

constexpr const char* proxyKey = "sphereProxy";

// The cube is built when the key is not found, so a device has to be active when the first sphere
// is constructed. Eight vertices are enough here because the format carries no normals.
moMesh* sharedProxy() {
    if (moMesh* existing = meshManager.getManagedObject(proxyKey))
        return existing;
    static constexpr float corners[8][5] = {{-1, 1, -1, 0, 0},  {1, 1, -1, 1, 0}, {1, -1, -1, 1, 1},
                                            {-1, -1, -1, 0, 1}, {-1, 1, 1, 0, 0}, {1, 1, 1, 1, 0},
                                            {1, -1, 1, 1, 1},   {-1, -1, 1, 0, 1}};
    std::vector<std::unique_ptr<moVertex>> store;
    std::vector<moVertex*> vertices;
    for (const auto& c : corners) {
        store.push_back(std::make_unique<moVertex>());
        store.back()->setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        store.back()->position.set(c[0], c[1], c[2]);
        store.back()->textureCoordinates[0][0] = c[3];
        store.back()->textureCoordinates[0][1] = c[4];
        vertices.push_back(store.back().get());
    }
    auto* mesh = new moMesh();
    mesh->createMesh(vertices, {0, 1, 3, 1, 2, 3, 4, 7, 5, 5, 7, 6, 4, 0, 3, 4, 3, 7,
                                2, 7, 3, 6, 7, 2, 5, 6, 2, 1, 5, 2, 4, 5, 1, 0, 4, 1});
    return meshManager.__newManagedObject(proxyKey, mesh);
}

} // namespace

// Assigns mesh_ directly because setMesh refuses every mesh.
moRenderableSphere::moRenderableSphere() {
    mesh_ = sharedProxy();
    setVertexFragment("sphereBox", "moVSRenderableSphere");
    setPixelFragment("psSphere", "moPSRenderableSphere");
}

void moRenderableSphere::setMesh(moMesh*) {
    debugLog("moRenderableSphere::setMesh - Cannot set mesh at moRenderableSphere!");
}

// Needs a current scene with a schema, and a camera as soon as there are pixel constants. Each
// stage's constants are set only if that stage has a table, and all of them before the draw that
// uses them.
void moRenderableSphere::render() {
    moCamera* camera = moScene::getCurrentScene()->getSchema()->getCamera();
    const dx::Matrix& world = getWorldMatrix()->matrix;
    if (moConstantTable* vs = getVertexConstants()) {
        moMatrix worldViewProjection;
        computeWorldViewProj(worldViewProjection);
        vs->SetFloat("sphereRadius", radius_);
        vs->SetMatrix("worldViewProjMat", &worldViewProjection.matrix);
        vs->SetMatrix("worldMat", &world);
    }
    if (moConstantTable* ps = getPixelConstants()) {
        moVec4 eye, centre;
        // With w = 1 the origin picks up the translation, so this yields the camera's position in
        // the world; the next line does the same for the sphere's centre.
        camera->getTransformation()->transformToWorld(eye, moVec4(0, 0, 0, 1));
        getWorldMatrix()->transformVec4(centre, moVec4(0, 0, 0, 1));
        const dx::Vec4 eyeValue = eye.value(), centreValue = centre.value();
        dx::Matrix viewProjectionT;
        dx::matrixTranspose(&viewProjectionT, &camera->getViewProjectionMatrix()->matrix);
        ps->SetVector("cameraPos", &eyeValue);
        ps->SetFloat("sphereRadius", radius_);
        ps->SetVector("spherePos", &centreValue);
        ps->SetMatrix("worldMat", &world);
        ps->SetMatrix("viewProjMatT", &viewProjectionT);
        // The value is half the reciprocal of the depth range: near 1 and far 101 give 0.005.
        ps->SetFloat(
            "invFarMinusNear",
            static_cast<float>(0.5 / (static_cast<double>(camera->getFar()) - camera->getNear())));
    }
    if (mesh_ != nullptr)
        mesh_->draw();
}

bool moRenderableSphere::getLocalBounds(moViewBox& box) const {
    if (!moRenderableMesh::getLocalBounds(box))
        return false;
    // A negative radius would swap the box's minimum and maximum; with the absolute value, a
    // radius of -3 still gives -3 to 3 on each axis.
    const float r = std::abs(radius_);
    box = {{box.min.x * r, box.min.y * r, box.min.z * r},
           {box.max.x * r, box.max.y * r, box.max.z * r}};
    return true;
}
