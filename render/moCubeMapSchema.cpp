/*
 * Draws the surroundings of a point into the six faces of a cube texture. execute aims one camera
 * per face and runs each face's update, with queue_ set as that face's queue, then queues this
 * schema's own command. executeQueue later runs queue_ with one depth buffer shared by the faces.
 * The faces also share this schema's culling and exclusions.
 */
#include "render/moCubeMapSchema.h"

#include "core/moFrameProfile.h"

#include "core/moFramework.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/device/moDeviceSurface.h"
#include "scene/moAFrustumCulling.h"
#include "scene/moScene.h"

moCubeMapSchema::moCubeMapSchema() {
    // 1.5707964 is π/2: a 90 degree view with aspect 1, so the six views meet at their edges and
    // together cover every direction.
    dx::matrixPerspectiveFovLH(&projection_.matrix, 1.5707964f, 1.0f, 0.001f, 10000.0f);
    for (std::size_t i = 0; i < 6; ++i) {
        cameras_[i].setProjectionMatrix(projection_);
        transformations_[i].inverted = true;
        faces_[i].setCamera(&cameras_[i]);
        faces_[i].setQueue(&queue_);
        faces_[i].shareExclusionsOf(this);
    }
    // The faces are told not to save their target, so this schema saves and restores it once
    // around them all.
    saveTarget_ = true;
}

moCubeMapSchema::~moCubeMapSchema() {
    for (moDeviceSurface*& s : surfaces_)
        moSafeRelease(s);
    moSafeRelease(faceDepth_);
}

void moCubeMapSchema::setCubeTexture(moDeviceCubeTexture* cube) {
    cube_ = cube;
    for (std::size_t i = 0; i < 6; ++i) {
        moSafeRelease(surfaces_[i]);
        if (cube_ != nullptr)
            cube_->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(i), 0, &surfaces_[i]);
        // The face only borrows the surface; the reference stays in surfaces_ until the next cube
        // texture or the destructor.
        faces_[i].setRenderTarget(surfaces_[i], false);
    }
}

void moCubeMapSchema::setCulling(moAFrustumCulling* culling) {
    moASchema::setCulling(culling);
    for (moStandardSchema& face : faces_)
        face.setCulling(culling);
}

void moCubeMapSchema::execute() {
    // Looking from the origin along +X, −X, +Y, −Y, +Z, −Z (the cube-face order).
    static const dx::Vec3 directions[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                           {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // The ±Y faces need an up vector along Z: (0, 1, 0) would be parallel to their direction, and
    // the cross product that builds the view would be zero.
    static const dx::Vec3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1},
                                    {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    const dx::Vec3 origin{0, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        dx::Matrix faceView;
        dx::matrixLookAtLH(&faceView, &origin, &directions[i], &ups[i]);
        moMatrix& local = *transformations_[i].getLocalMatrix();
        // A world point is first brought into the centre's space, then seen from the origin. With
        // an unrotated centre at (5, 0, 0), the point (7, 0, 0) becomes (2, 0, 0), two units along
        // the +X view.
        if (centre_ != nullptr)
            dx::matrixMultiply(&local.matrix, &centre_->getInverseMatrix()->matrix, &faceView);
        else
            local.matrix = faceView;
        transformations_[i].update();
        cameras_[i].setTransformation(&transformations_[i]);
        faces_[i].setPassLevel(passLevel_ + 1);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        // The one culling object serves all faces in turn, so it must hold this face's camera
        // before the face updates.
        if (culling_ != nullptr)
            culling_->setCamera(&cameras_[i]);
        faces_[i].execute();
    }
    queueCommand(&executeCommand_);
}

void moCubeMapSchema::executeQueue() {
    const moFrameProfile::Scope section(*this);
    moDevice* device = moActiveDevice();
    moDeviceSurface* keptDepth = nullptr;
    if (device != nullptr && surfaces_[0] != nullptr) {
        if (faceDepth_ == nullptr)
            device->CreateDepthStencilSurface(surfaces_[0]->getWidth(), surfaces_[0]->getHeight(),
                                              D3DFMT_D24S8, 0, 0, true, &faceDepth_);
        // Keeps the bound depth surface, with a reference, to be restored and released after the
        // faces are drawn.
        device->GetDepthStencilSurface(&keptDepth);
        device->SetDepthStencilSurface(faceDepth_);
    }
    moScene::getCurrentScene()->setSchema(this);
    beginTarget(false);
    queue_.execute();
    queue_.clearCurrent();
    queue_.swapQueues();
    endTarget(false);
    // Not null only if the device was there above, so the device needs no second check.
    if (keptDepth != nullptr) {
        device->SetDepthStencilSurface(keptDepth);
        keptDepth->Release();
    }
}
