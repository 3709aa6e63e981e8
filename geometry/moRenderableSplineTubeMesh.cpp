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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
        const float big = std::numeric_limits<float>::max();
        centres_ = {{big, big, big}, {-big, -big, -big}};
        sideReach_ = upReach_ = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < sliceCount_; ++i) {
            spline_->evaluateFrame(frame, u);
            const dx::Matrix& m = frame.matrix;
            const float centre[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
            float* low[3] = {&centres_.min.x, &centres_.min.y, &centres_.min.z};
            float* high[3] = {&centres_.max.x, &centres_.max.y, &centres_.max.z};
            float* side[3] = {&sideReach_.x, &sideReach_.y, &sideReach_.z};
            float* up[3] = {&upReach_.x, &upReach_.y, &upReach_.z};
            for (int k = 0; k < 3; ++k) {
                *low[k] = std::min(*low[k], centre[k]);
                *high[k] = std::max(*high[k], centre[k]);
                *side[k] = std::max(*side[k], std::abs(m.m[0][k]));
                *up[k] = std::max(*up[k], std::abs(m.m[1][k]));
            }
            // Texel j of row i holds row j of the frame.
            std::memcpy(rows + static_cast<std::size_t>(i) * locked.Pitch, frame.matrix.m,
                        sizeof frame.matrix.m);
            u += step;
        }
        frameTexture_->UnlockRect(0);
        baked_ = true;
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

bool moRenderableSplineTubeMesh::getLocalBounds(moViewBox& box) const {
    if (!baked_ || mesh_ == nullptr || frameTexture_ == nullptr)
        return false;
    // A vertex lands at centre + x * side + y * up, all three mixed linearly
    // between two slices: within the centres' box, widened per axis by what
    // the mesh's largest x and y reach along any slice's side and up.
    const float x = std::max(std::abs(mesh_->boundsMin.x), std::abs(mesh_->boundsMax.x));
    const float y = std::max(std::abs(mesh_->boundsMin.y), std::abs(mesh_->boundsMax.y));
    const dx::Vec3 reach{x * sideReach_.x + y * upReach_.x, x * sideReach_.y + y * upReach_.y,
                         x * sideReach_.z + y * upReach_.z};
    box = {{centres_.min.x - reach.x, centres_.min.y - reach.y, centres_.min.z - reach.z},
           {centres_.max.x + reach.x, centres_.max.y + reach.y, centres_.max.z + reach.z}};
    return true;
}
