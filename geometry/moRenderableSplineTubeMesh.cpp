/*
 * Bends a straight tube mesh along a spline by baking the spline's frames into a texture that the
 * vertex stage reads. startCalculating queues a command whose execution calls calculate, which
 * bakes and then queues the command again until stopCalculating clears the flag. render needs a
 * texture from an earlier calculate. The bake also records how far the frames extend, from which
 * getLocalBounds derives its box.
 */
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

// Only marks the texture as stale. The next calculate recreates it, so a bake has to follow before
// the texture matches the new count.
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
    // Four texels of four floats hold one 4 x 4 frame, 64 bytes per slice. The dynamic usage is
    // what permits the discarding lock in calculate.
    device->CreateTexture(4, sliceCount_, 1, D3DUSAGE_DYNAMIC, D3DFMT_A32B32G32R32F,
                          D3DPOOL_DEFAULT, &frameTexture_);
}

void moRenderableSplineTubeMesh::calculate() {
    prepareFrameTexture();
    D3DLOCKED_RECT locked{};
    if (frameTexture_ != nullptr && spline_ != nullptr &&
        frameTexture_->LockRect(0, &locked, D3DLOCK_DISCARD) == D3D_OK) {
        // A texture exists only for two or more slices, so the divisor is at least 1. Five slices
        // give a step of 0.25 and u = 0, 0.25, 0.5, 0.75, 1, with both ends of the spline
        // included.
        const float step = 1.0f / static_cast<float>(sliceCount_ - 1);
        float u = 0.0f;
        moMatrix frame;
        auto* rows = static_cast<std::uint8_t*>(locked.pBits);
        // Starting from the opposite extremes lets the first slice set both limits. Resetting at
        // every bake keeps the box from holding on to earlier shapes of the spline.
        low_.fill(std::numeric_limits<float>::max());
        high_.fill(-std::numeric_limits<float>::max());
        sideReach_.fill(0.0f);
        upReach_.fill(0.0f);
        for (int i = 0; i < sliceCount_; ++i) {
            spline_->evaluateFrame(frame, u);
            // Rows: side, up, forward, centre.
            const dx::Matrix& m = frame.matrix;
            for (std::size_t k = 0; k < 3; ++k) {
                low_[k] = std::min(low_[k], m.m[3][k]);
                high_[k] = std::max(high_[k], m.m[3][k]);
                sideReach_[k] = std::max(sideReach_[k], std::abs(m.m[0][k]));
                upReach_[k] = std::max(upReach_[k], std::abs(m.m[1][k]));
            }
            // Texel j of row i holds row j of the frame.
            std::memcpy(rows + static_cast<std::size_t>(i) * locked.Pitch, frame.matrix.m,
                        sizeof frame.matrix.m);
            u += step;
        }
        frameTexture_->UnlockRect(0);
        baked_ = true;
    }
    // Stands outside the bake, so a run that found no spline or could not lock the texture is
    // still followed by another. A run after stopCalculating is the last, as it no longer queues
    // itself.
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
    // The mesh's bounds always include the origin: a tube from z = 2 to z = 10 gives zMin 0 and
    // zDimension 10, not 2 and 8.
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
    // Culling is device state shared with whatever is drawn next, so it is set back to
    // counter-clockwise right after the draw.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    mesh_->draw();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

bool moRenderableSplineTubeMesh::getLocalBounds(moViewBox& box) const {
    // baked_ stays true after the first bake, so the texture is checked as well: a slice count
    // below 2 drops it at the next calculate, and the box goes with it.
    if (!baked_ || mesh_ == nullptr || frameTexture_ == nullptr)
        return false;
    // A vertex lands at centre + x * side + y * up, all three mixed linearly
    // between two slices: within the centres' box, widened per axis by what
    // the mesh's largest x and y reach along any slice's side and up.
    const float x = std::max(std::abs(mesh_->boundsMin.x), std::abs(mesh_->boundsMax.x));
    const float y = std::max(std::abs(mesh_->boundsMin.y), std::abs(mesh_->boundsMax.y));
    // With x = y = 2, a side share of 0.6 and an up share of 0.8 on one axis, the reach is 1.2 +
    // 1.6 = 2.8, so centres from 0 to 10 give a box from -2.8 to 12.8.
    std::array<float, 3> reach{};
    for (std::size_t k = 0; k < 3; ++k)
        reach[k] = x * sideReach_[k] + y * upReach_[k];
    box = {{low_[0] - reach[0], low_[1] - reach[1], low_[2] - reach[2]},
           {high_[0] + reach[0], high_[1] + reach[1], high_[2] + reach[2]}};
    return true;
}
