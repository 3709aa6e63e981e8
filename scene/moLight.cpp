/*
 * Holds the light's shader fragments, its shadow pass and the per-node values that lit shaders
 * read. The light's camera carries the transformation, which gives both the light's position and
 * the view for the shadow map. setCastShadows wires camera, culling and depth material into the
 * shadow schema and queues it, and setShaderParameters then hands the resulting depth image and
 * matrices to each lit node's tables.
 */
#include "scene/moLight.h"

#include "core/moFramework.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceTexture.h"
#include "render/moAMaterial.h"
#include "render/moShaderFactory.h"
#include "render/moTexture.h"
#include "scene/moARenderableNode.h"
#include "scene/moATransformation.h"
#include "scene/moScene.h"

moLight::moLight() {
    depthMaterial_.setSize(shadowMapSize, shadowMapSize);
}

// Position and shadow view both come from the camera, so the transformation goes there.
void moLight::setTransformation(moATransformation* t) {
    camera_.setTransformation(t);
}

// Looked up on first use and kept; while the result is null, each call tries again.
moFragmentHandle moLight::getVertexFragment() {
    if (vertexFragment_ == nullptr)
        vertexFragment_ = moShaderFactory::getInstance()->getFragment("stdLightVS", "moVSStdLight");
    return vertexFragment_;
}

moFragmentHandle moLight::getPixelFragment() {
    if (pixelFragment_ == nullptr)
        pixelFragment_ = moShaderFactory::getInstance()->getFragment("stdLightPS", "moPSStdLight");
    return pixelFragment_;
}

// The camera's own origin taken to world space is the light's position. The camera must have a
// transformation by now.
moVec3 moLight::getPosition() {
    moVec3 position;
    camera_.getTransformation()->transformPointToWorld(position, moVec3(0.0f, 0.0f, 0.0f));
    return position;
}

void moLight::setShaderParameters(moARenderableNode* node, moConstantTable* vs,
                                  moConstantTable* ps) {
    moDevice* device = moActiveDevice();
    if (device != nullptr && ps != nullptr) {
        const std::uint32_t s = ps->GetSamplerIndex("lightDepthTex");
        if (s != moConstantTable::noSampler) {
            moTexture* depth = depthMaterial_.getTarget();
            // A missing depth target clears the sampler, so no texture from an earlier draw is
            // left bound there.
            device->SetTexture(s, depth != nullptr ? depth->getTexture() : nullptr);
            device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
            device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            // Border addressing makes lookups outside the shadow map return the border colour
            // instead of repeating the image.
            device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
            device->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
        }
    }
    if (vs == nullptr && ps == nullptr)
        return;
    dx::Matrix world;
    if (node != nullptr && node->getWorldMatrix() != nullptr)
        world = node->getWorldMatrix()->matrix;
    else
        dx::matrixIdentity(&world);
    dx::Matrix side, viewSide, viewSideProjection, lightWorldViewProj, sideWorldViewProj;
    // The shift sits between view and projection, so it moves points along the light's own x axis.
    // With the default offset of 3, a point at x = 5 in the light's view lands at x = 2 in the
    // side view.
    dx::matrixTranslation(&side, -sideOffset_, 0, 0);
    // This product is the one stored by the camera's last setup, while the side view is built from
    // the current view matrix. The two match only if setup has run since the light last moved.
    dx::matrixMultiply(&lightWorldViewProj, &world, &camera_.getViewProjectionMatrix()->matrix);
    dx::matrixMultiply(&viewSide, &camera_.getViewMatrix()->matrix, &side);
    dx::matrixMultiply(&viewSideProjection, &viewSide, &camera_.getProjectionMatrix()->matrix);
    dx::matrixMultiply(&sideWorldViewProj, &world, &viewSideProjection);
    const float depthScale = moAMaterial::halfInverseDepthRange(&camera_);
    if (vs != nullptr) {
        vs->SetMatrix("lightWorldViewProjMat", &lightWorldViewProj);
        vs->SetMatrix("sideWorldViewProjMat", &sideWorldViewProj);
        vs->SetFloat("invFarMinusNear", depthScale);
    }
    // A node with a pixel stage of its own may find its surface there (the
    // ray-cast sphere): it places that surface in the light's views itself.
    if (ps != nullptr && node != nullptr && node->hasPixelFragment()) {
        // These two leave out the world matrix, so the pixel stage has to apply them to positions
        // in world space.
        ps->SetMatrix("lightViewProjMat", &camera_.getViewProjectionMatrix()->matrix);
        ps->SetMatrix("sideViewProjMat", &viewSideProjection);
        ps->SetFloat("lightInvFarMinusNear", depthScale);
    }
}

void moLight::setCastShadows(bool on) {
    castShadows_ = on;
    if (!on)
        return;
    // The schema is given pointers to members of this light, so the light must outlive its use of
    // them.
    shadowSchema_.setPassLevel(0);
    shadowSchema_.setProfileOwner(typeid(moLight));
    shadowSchema_.setCamera(&camera_);
    shadowSchema_.setCulling(&culling_);
    shadowSchema_.setMaterial(&depthMaterial_);
    shadowSchema_.setRenderTarget(depthMaterial_.getTargetSurface(), true);
    shadowSchema_.setClearColor(0xFF000000u);
    // Without a current scene the schema is configured but not queued, and the pass does not start
    // from this call.
    if (moScene* scene = moScene::getCurrentScene())
        scene->addUpdateCommand(&shadowSchema_, false);
}
