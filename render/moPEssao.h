#pragma once

#include "math/moVec4.h"
#include "render/moAPostEffect.h"

class moTexture;

// Screen-space ambient occlusion: darkens the source where the depth image
// shows nearby surfaces closing in on a pixel (creases, corners, contact
// areas). 32 points of a sphere, mirrored by a random normal per pixel, are
// tested against the depth image; occluders much nearer than the sample
// radius (a foreground object in front of the background) do not count.
class moPEssao : public moAPostEffect {
    MO_REGISTERED_CLASS(moPEssao, moAPostEffect)

public:
    static constexpr int pointCount = 32;

    moPEssao();
    void handleEvent(moManagerEvent* event) override;
    void apply() override;

    void setNormalDepthTexture(moTexture* texture) { normalDepth_ = texture; }
    moTexture* getRandomNormalTexture() const { return randomNormals_; }
    const moVec4& getSpherePoint(int i) const { return spherePoints_[i]; }

private:
    void makeSpherePoints();

    moTexture* randomNormals_ = nullptr;
    moTexture* normalDepth_ = nullptr;
    moVec4 spherePoints_[pointCount];
};
