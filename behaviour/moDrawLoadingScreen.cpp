/*
 * Draws a textured quad whose alpha falls from 1 to 0, as a command that queues itself again until
 * the fade time is used up. The first run loads the image and builds the quad and shaders. The
 * clock stands still for the first three runs and only then starts the fade.
 */
#include "behaviour/moDrawLoadingScreen.h"

#include "core/moDebugLog.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "math/dxmath.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moOverlayPass.h"
#include "render/moTexture.h"

void moDrawLoadingScreen::initialize() {
    texture_ = textureManager.manageObject(new moTexture());
    texture_->loadFromFile("./media/textures/loadScreen.jpg");

    // Insets the texture coordinates by half a pixel's share of the window, for example 1 / 1600 =
    // 0.000625 at a width of 800. This is worked out once, from the screen size at the first run.
    const float h = 1.0f / (2.0f * static_cast<float>(screenWidth));
    const float k = 1.0f / (2.0f * static_cast<float>(screenHeight));
    const float coordinates[4][2] = {{h, 1 - k}, {1 - h, 1 - k}, {1 - h, k}, {h, k}};
    quad_ = moCreateOverlayQuad(coordinates);
    shaders_.link("noTransformationVS", "moVSNoTransformation", "psFadeTexture", "moPSSimpleColor");
}

void moDrawLoadingScreen::execute() {
    // The texture pointer doubles as the mark that the setup has been done.
    if (texture_ == nullptr)
        initialize();
    debugLog("********************************************************");
    // Half a second into a two-second fade gives (2 - 0.5) / 2 = 0.75. It is taken before the
    // clock advances, so the first runs draw at full alpha.
    alpha_ = (duration_ - time_) / duration_;
    if (moDevice* device = currentDevice) {
        device->BeginScene();
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ZENABLE, 1);
        dx::Matrix identity;
        dx::matrixIdentity(&identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTransform(D3DTS_PROJECTION, &identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetVertexShader(shaders_.vertexShader);
        device->SetPixelShader(shaders_.pixelShader);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        if (moConstantTable* constants = shaders_.pixelConstants) {
            const std::uint32_t stage = constants->GetSamplerIndex("tex");
            // A shader without a sampler of this name gets no texture, instead of one set on an
            // invalid stage.
            if (stage != moConstantTable::noSampler)
                device->SetTexture(stage, texture_->getTexture());
            constants->SetFloat("alpha", alpha_);
        }
        device->SetRenderState(D3DRS_LIGHTING, 0);
        quad_->draw();
        // Blending is put back to off with ONE and ZERO, so that later draws do not inherit the
        // fade's blending.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        device->EndScene();
        if (frameCounter_ == 0)
            device->Present();
    }
    if (frameCounter_ == 0)
        setPriority(10);
    // Runs 0 to 2 do not count: a single frame time of 3 s among them would otherwise use up the
    // whole fade.
    if (frameCounter_ > 2)
        time_ += frameTime;
    // Once the clock reaches the duration the command is not queued again, which also keeps its
    // own requeues from drawing a negative alpha.
    if (time_ < duration_)
        moManager::getInstance()->addCommand(this, frameCounter_ != 0);
    ++frameCounter_;
}
