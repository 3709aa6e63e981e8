/*
 * Supplies the quad and the device set-up for drawing into a height map. A pass runs as begin(),
 * then setTexture() and the caller's draws, then end(). begin() stores the earlier target, the
 * drawing flag and the stage of "tex" in the struct, and the other two calls rely on them, so one
 * object can serve only one open pass at a time.
 */
#include "render/moOverlayPass.h"

#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "render/device/moConstantTable.h"
#include "render/device/moDevice.h"
#include "render/device/moDeviceSurface.h"
#include "render/device/moDeviceTexture.h"
#include "render/device/moDeviceTypes.h"

#include <vector>

moMesh* moCreateOverlayQuad(const float (&textureCoordinates)[4][2], float halfSize) {
    static constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // The vertices live on this function's stack, so the pointers collected here are valid only
    // until it returns.
    moVertex store[4];
    std::vector<moVertex*> vertices;
    for (int i = 0; i < 4; ++i) {
        store[i].setFVF(D3DFVF_XYZ | D3DFVF_TEX1);
        store[i].position.set(halfSize * corners[i][0], halfSize * corners[i][1], 0.0f);
        store[i].textureCoordinates[0][0] = textureCoordinates[i][0];
        store[i].textureCoordinates[0][1] = textureCoordinates[i][1];
        vertices.push_back(&store[i]);
    }
    moMesh* quad = meshManager.manageObject(new moMesh());
    // Both triangles share the edge from corner 1 to corner 3 and run clockwise with y up, so
    // culling counter-clockwise faces keeps them.
    quad->createMesh(vertices, {0, 3, 1, 1, 3, 2});
    return quad;
}

void moHeightMapPass::begin(moDevice* device, const moShaderPair& shaders, moDeviceSurface* target,
                            bool runsAgainNextFrame) {
    moDeviceShader* vertex = shaders.vertexShader;
    moDeviceShader* pixel = shaders.pixelShader;
    moConstantTable* pixelConstants = shaders.pixelConstants;
    wasDrawing = device->isDrawing();
    // Drawing is switched off only if it was off already and the pass runs again; with wasDrawing
    // false and runsAgainNextFrame false it is switched on until end().
    device->setDrawing(wasDrawing || !runsAgainNextFrame);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    // Must come before SetRenderTarget below, or the pass would remember its own map as the target
    // to go back to.
    device->GetRenderTarget(0, &kept);
    device->SetVertexShader(vertex);
    device->SetPixelShader(pixel);
    device->SetRenderTarget(0, target);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    textureStage = pixelConstants != nullptr ? pixelConstants->GetSamplerIndex("tex")
                                             : moConstantTable::noSampler;
    if (textureStage != moConstantTable::noSampler) {
        // Point sampling hands the shader single texels, with no blending of neighbours or mip
        // levels.
        device->SetSamplerState(textureStage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(textureStage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(textureStage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
}

// Relies on the stage found by begin(); it may be called again between draws to change the
// texture.
void moHeightMapPass::setTexture(moDevice* device, moDeviceTexture* texture) const {
    if (textureStage != moConstantTable::noSampler)
        device->SetTexture(textureStage, texture);
}

void moHeightMapPass::end(moDevice* device) {
    // These states are set to fixed values; only the target and the drawing flag come back from
    // what begin() stored.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderTarget(0, kept);
    // Releases the reference that GetRenderTarget gave to begin(), after the device has the
    // surface bound again.
    moSafeRelease(kept);
    device->setDrawing(wasDrawing);
}
