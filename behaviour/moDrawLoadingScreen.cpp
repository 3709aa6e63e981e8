#include "behaviour/moDrawLoadingScreen.h"

#include "core/moDebugLog.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "math/dxmath.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moTexture.h"

#include <memory>
#include <vector>

void moDrawLoadingScreen::initialize() {
    texture_ = textureManager.manageObject(new moTexture());
    texture_->loadFromFile("./media/textures/loadScreen.jpg");

    const float h = 1.0f / (2.0f * static_cast<float>(screenWidth));
    const float k = 1.0f / (2.0f * static_cast<float>(screenHeight));
    const float corners[4][4] = {
        {-1, -1, h, 1 - k}, {1, -1, 1 - h, 1 - k}, {1, 1, 1 - h, k}, {-1, 1, h, k}};
    std::vector<moVertex> store(4);
    std::vector<moVertex*> vertices;
    for (int i = 0; i < 4; ++i) {
        moVertex& v = store[static_cast<std::size_t>(i)];
        v.setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        v.position.set(corners[i][0], corners[i][1], 0.0f);
        v.textureCoordinates[0][0] = corners[i][2];
        v.textureCoordinates[0][1] = corners[i][3];
        vertices.push_back(&v);
    }
    quad_ = meshManager.manageObject(new moMesh());
    quad_->createMesh(vertices, {0, 3, 1, 1, 3, 2});

    moShaderFactory* factory = moShaderFactory::getInstance();
    vertexFragment_ = factory->getFragment("noTransformationVS", "moVSNoTransformation");
    pixelFragment_ = factory->getFragment("psFadeTexture", "moPSSimpleColor");
    factory->linkVertexShader(&vertexFragment_, 1, &vertexShader_, &vertexConstants_, false);
    factory->linkPixelShader(&pixelFragment_, 1, &pixelShader_, &pixelConstants_, false);
}

void moDrawLoadingScreen::execute() {
    if (texture_ == nullptr)
        initialize();
    debugLog("********************************************************");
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
        device->SetVertexShader(vertexShader_);
        device->SetPixelShader(pixelShader_);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        if (pixelConstants_ != nullptr) {
            const std::uint32_t stage = pixelConstants_->GetSamplerIndex("tex");
            if (stage != moConstantTable::noSampler)
                device->SetTexture(stage, texture_->getTexture());
            pixelConstants_->SetFloat("alpha", alpha_);
        }
        device->SetRenderState(D3DRS_LIGHTING, 0);
        quad_->draw();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        device->EndScene();
        if (frameCounter_ == 0)
            device->Present();
    }
    if (frameCounter_ == 0)
        setPriority(10);
    if (frameCounter_ > 2)
        time_ += frameTime;
    if (time_ < duration_)
        moManager::getInstance()->addCommand(this, frameCounter_ != 0);
    ++frameCounter_;
}
