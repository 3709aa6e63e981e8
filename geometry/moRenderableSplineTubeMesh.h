#pragma once

#include "core/moACommand.h"
#include "geometry/moRenderableMesh.h"

#include <array>

class moSpline;
class moDeviceTexture;
class moRenderableSplineTubeMesh;

// Bakes the frames of a tube's spline (the tube's calculate).
class moCmdCalculateTube : public moACommand {
public:
    explicit moCmdCalculateTube(moRenderableSplineTubeMesh* target) : target_(target) {}
    void execute() override;

private:
    moRenderableSplineTubeMesh* target_;
};

// A straight tube mesh along its local z axis, bent on the GPU along a
// spline: the spline's frames (side, up, forward, position rows) are baked
// into a 4 x slice-count float texture, which the node's own vertex fragment
// reads to place every vertex. Drawn with reversed culling, so that its
// inside faces show.
class moRenderableSplineTubeMesh : public moRenderableMesh {
    MO_REGISTERED_CLASS(moRenderableSplineTubeMesh, moRenderableMesh)

public:
    moRenderableSplineTubeMesh();
    ~moRenderableSplineTubeMesh() override;
    moRenderableSplineTubeMesh(const moRenderableSplineTubeMesh&) = delete;
    moRenderableSplineTubeMesh& operator=(const moRenderableSplineTubeMesh&) = delete;

    void setSpline(moSpline* spline) { spline_ = spline; }
    moSpline* getSpline() const { return spline_; }
    // At least 2; a smaller count is refused (nothing is baked or drawn).
    void setSliceCount(int count);
    int getSliceCount() const { return sliceCount_; }
    // Creates the frame texture if it is stale (the first step of calculate).
    void prepareFrameTexture();
    // Bakes the frames at u = i / (slices - 1); re-queues itself while calculating.
    void calculate();
    void startCalculating();
    void stopCalculating() { calculating_ = false; }
    bool isCalculating() const { return calculating_; }

    void render() override;
    // Round the frames last baked: every slice's centre, widened by the
    // mesh's reach along the slices' side and up axes; false before a bake.
    bool getLocalBounds(moViewBox& box) const override;

    moDeviceTexture* getFrameTexture() const { return frameTexture_; }
    moCmdCalculateTube* getCalculateCommand() { return &calculateCommand_; }

private:
    bool textureStale_ = true;
    moSpline* spline_ = nullptr;
    int sliceCount_ = 0;
    moDeviceTexture* frameTexture_ = nullptr;
    moCmdCalculateTube calculateCommand_{this};
    bool calculating_ = false;
    bool flatMeshReported_ = false;
    // Of the baked frames: the box of the centres, and per axis the largest
    // share of a side or up axis (what one unit across the tube can reach).
    bool baked_ = false;
    std::array<float, 3> low_{}, high_{};
    std::array<float, 3> sideReach_{}, upReach_{};
};
