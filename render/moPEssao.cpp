/*
 * Prepares the random data and device state for an ambient occlusion shader. The image of random
 * normals is made once, on the initialize event, while the sphere points are drawn anew in every
 * apply(). Each apply() then sends the camera's constants and the points, binds the depth image
 * with its own sampler settings, draws, and puts three of those settings back. The depth image
 * comes from outside through setNormalDepthTexture.
 */
#include "render/moPEssao.h"

#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moRandom.h"
#include "math/moVec3.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moAMaterial.h"
#include "render/moASchema.h"
#include "render/moTexture.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"

#include <cmath>
#include <cstdint>

moPEssao::moPEssao() {
    prepareTarget_ = false;
    setVertexFragment("vsSSAO", "moVSSSAO");
    setPixelFragment("psSSAO", "moPSSSAO");
}

void moPEssao::handleEvent(moManagerEvent* event) {
    moAPostEffect::handleEvent(event);
    // The image is made only once; later initialize events find randomNormals_ set and leave.
    if (event->getEventId() != EV_INITIALIZE || randomNormals_ != nullptr)
        return;
    // Seeding comes before the first random number is taken, so the image and the points differ
    // from run to run.
    moSeedRandomFromClock();
    // A texture in the default pool can be locked only if it is dynamic, and the pixels are
    // written through a lock below.
    randomNormals_ = createScreenTexture(D3DFMT_A8R8G8B8, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
    int pitch = 0;
    if (auto* bytes = static_cast<std::uint8_t*>(randomNormals_->lock(&pitch))) {
        // The pitch is in bytes and may be larger than a row of pixels. With a pitch of 4096 a row
        // is 1024 texels apart, so the pixel x = 5, y = 2 is at index 2053, whatever the screen
        // width.
        const int perRow = pitch / 4;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                // In this order (the arguments of one call have none).
                const float vx = moRandomUnit();
                const float vy = moRandomUnit();
                const float vz = moRandomUnit();
                moVec3 v(vx, vy, vz);
                v.normalize();
                // Packs x into red, y into green and z into blue, and leaves alpha at 0. The
                // vector (0.6, 0, 0.8) becomes 153, 0 and 204, which is 0x009900CC.
                const std::uint32_t texel = static_cast<std::uint32_t>(255.0f * v.x) << 16 |
                                            static_cast<std::uint32_t>(255.0f * v.y) << 8 |
                                            static_cast<std::uint32_t>(255.0f * v.z);
                reinterpret_cast<std::uint32_t*>(bytes)[y * perRow + x] = texel;
            }
        }
        randomNormals_->unlock();
    }
    makeSpherePoints();
}

void moPEssao::makeSpherePoints() {
    for (int i = 0; i < pointCount; ++i) {
        // Maps a random number from 0..1 to -1..1, so 0.25 becomes -0.5 and points fall on all
        // sides of the centre.
        const float px = 2.0f * moRandomUnit() - 1.0f;
        const float py = 2.0f * moRandomUnit() - 1.0f;
        const float pz = 2.0f * moRandomUnit() - 1.0f;
        moVec3 p(px, py, pz);
        p.normalize();
        // Point i ends up at distance 1 / (i + 1) from the centre: 1 for the first, 0.5 for the
        // second, 1/32 for the last. The samples are therefore dense close to the pixel and sparse
        // further out.
        p = p * (1.0f / static_cast<float>(i + 1));
        spherePoints_[i] = moVec4(p.x, p.y, p.z, 0.0f);
    }
}

void moPEssao::apply() {
    makeSpherePoints();
    clearTarget();
    moDevice* device = moActiveDevice();
    moScene* scene = moScene::getCurrentScene();
    // A missing scene, schema or camera is allowed: the constants that depend on the camera are
    // then not written, and the effect still draws.
    moCamera* camera = scene != nullptr && scene->getSchema() != nullptr
                           ? scene->getSchema()->getCamera()
                           : nullptr;
    if (moConstantTable* vs = getVertexConstants(); vs != nullptr && camera != nullptr) {
        dx::Matrix inverse;
        dx::matrixInverse(&inverse, nullptr, &camera->getProjectionMatrix()->matrix);
        vs->SetMatrix("invProjMat", &inverse);
    }
    moConstantTable* ps = getPixelConstants();
    // The depth image's scale, as the normal-depth pass writes it: the
    // effect measures its radius in scene units with it.
    if (ps != nullptr && camera != nullptr)
        ps->SetFloat("invFarMinusNear", moAMaterial::halfInverseDepthRange(camera));
    // Stays at noSampler unless the shader has the depth sampler, and so also tells the end of the
    // method whether there is anything to restore.
    std::uint32_t depthStage = moConstantTable::noSampler;
    std::uint32_t kept[3] = {};
    if (ps != nullptr) {
        dx::Vec4 points[pointCount];
        for (int i = 0; i < pointCount; ++i)
            points[i] = spherePoints_[i].value();
        ps->SetVectorArray("spherePoints", points, pointCount);
        bindTexture("randNormalTex",
                    randomNormals_ != nullptr ? randomNormals_->getTexture() : nullptr);
        depthStage = bindTexture("normalDepthTex",
                                 normalDepth_ != nullptr ? normalDepth_->getTexture() : nullptr);
        if (depthStage != moConstantTable::noSampler) {
            // Read before they are changed. The magnification and minification filters are not
            // saved and stay linear after the pass.
            device->GetSamplerState(depthStage, D3DSAMP_MIPFILTER, &kept[0]);
            device->GetSamplerState(depthStage, D3DSAMP_ADDRESSU, &kept[1]);
            device->GetSamplerState(depthStage, D3DSAMP_ADDRESSV, &kept[2]);
            device->SetSamplerState(depthStage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(depthStage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            // With no mip filter only the full-size level of the depth image is read.
            device->SetSamplerState(depthStage, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            // Samples that fall outside the screen get the border colour, instead of depths
            // wrapped round from the opposite edge.
            device->SetSamplerState(depthStage, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
            device->SetSamplerState(depthStage, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        }
        bindTexture("sourceTex", getSourceTexture());
    }
    drawAndRequeue();
    // Has to follow the draw, which still needs the border addressing; other users of this stage
    // then find the earlier modes.
    if (depthStage != moConstantTable::noSampler) {
        device->SetSamplerState(depthStage, D3DSAMP_MIPFILTER, kept[0]);
        device->SetSamplerState(depthStage, D3DSAMP_ADDRESSU, kept[1]);
        device->SetSamplerState(depthStage, D3DSAMP_ADDRESSV, kept[2]);
    }
}
