#include "geometry/moRenderableSplineTubeMesh.h"

#include "core/moDebugLog.h"
#include "core/moFramework.h"
#include "geometry/moMesh.h"
#include "math/moMatrix.h"
#include "math/moSpline.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "scene/moScene.h"

#include <cstring>
#include <string>

void moCmdCalculateTube::execute() {
    target_->calculate();
}

moRenderableSplineTubeMesh::moRenderableSplineTubeMesh() {
    setVertexFragment("splineAlignment", "moVSSplineTubeAlignment");
}

moRenderableSplineTubeMesh::~moRenderableSplineTubeMesh() {
    moSafeRelease(frameTexture_);
}

void moRenderableSplineTubeMesh::setSliceCount(int count) {
    if (count < 2)
        debugLog(
            "moRenderableSplineTubeMesh::setSliceCount - a tube needs at least 2 slices, got " +
            std::to_string(count));
    sliceCount_ = count;
    textureStale_ = true;
}

void moRenderableSplineTubeMesh::prepareFrameTexture() {
    if (!textureStale_)
        return;
    moSafeRelease(frameTexture_);
    textureStale_ = false;
    moDevice* device = moActiveDevice();
    if (device == nullptr || sliceCount_ < 2)
        return;
    device->CreateTexture(4, sliceCount_, 1, D3DUSAGE_DYNAMIC, D3DFMT_A32B32G32R32F,
                          D3DPOOL_DEFAULT, &frameTexture_);
}

void moRenderableSplineTubeMesh::calculate() {
    prepareFrameTexture();
    D3DLOCKED_RECT locked{};
    if (frameTexture_ != nullptr && spline_ != nullptr &&
        frameTexture_->LockRect(0, &locked, D3DLOCK_DISCARD) == D3D_OK) {
        const float step = 1.0f / static_cast<float>(sliceCount_ - 1);
        float u = 0.0f;
        moMatrix frame;
        auto* rows = static_cast<std::uint8_t*>(locked.pBits);
        for (int i = 0; i < sliceCount_; ++i) {
            spline_->evaluateFrame(frame, u);
            // Texel j of row i holds row j of the frame.
            std::memcpy(rows + static_cast<std::size_t>(i) * locked.Pitch, frame.matrix.m,
                        sizeof frame.matrix.m);
            u += step;
        }
        frameTexture_->UnlockRect(0);
    }
    if (calculating_)
        moScene::getCurrentScene()->getUpdateQueue()->addCommand(&calculateCommand_, true);
}

void moRenderableSplineTubeMesh::startCalculating() {
    calculating_ = true;
    moScene::getCurrentScene()->getUpdateQueue()->addCommand(&calculateCommand_, true);
}

void moRenderableSplineTubeMesh::render() {
    moDevice* device = moActiveDevice();
    if (device == nullptr || mesh_ == nullptr || frameTexture_ == nullptr)
        return;
    device->SetTexture(D3DVERTEXTEXTURESAMPLER0, frameTexture_);
    const float zMin = mesh_->boundsMin.z;
    const float zDimension = mesh_->boundsMax.z - zMin;
    // A mesh with no length along z (a single ring) cannot follow the
    // spline: the vertex stage puts all of it at the first frame.
    if (!(zDimension > 0.0f) && !flatMeshReported_) {
        flatMeshReported_ = true;
        debugLog("moRenderableSplineTubeMesh " + getName() +
                 ": the mesh has no length along z; it is drawn at the spline's first frame");
    }
    if (moConstantTable* vs = getVertexConstants()) {
        moMatrix worldViewProjection;
        computeWorldViewProj(worldViewProjection);
        vs->SetMatrix("worldViewProjMat", &worldViewProjection.matrix);
        vs->SetFloat("zMin", zMin);
        vs->SetFloat("zDimension", zDimension);
        vs->SetInt("nbSlices", sliceCount_);
    }
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    mesh_->draw();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}
