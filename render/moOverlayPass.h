#pragma once

#include "render/moShaderPair.h"

#include <cstdint>

class moConstantTable;
class moDevice;
class moDeviceShader;
class moDeviceSurface;
class moDeviceTexture;
class moMesh;

// The quads the overlay commands draw: clip-space corners (-h, -h), (h, -h),
// (h, h), (-h, h) (h = halfSize) with the texture coordinates given per
// corner, triangles (0, 3, 1) and (1, 3, 2), handed to meshManager.
moMesh* moCreateOverlayQuad(const float (&textureCoordinates)[4][2], float halfSize = 1.0f);

// A pass of the overlay commands into a height map: depth off, the two
// shaders, the map bound as render target 0, alpha blending on, the map
// cleared to transparent black, point sampling on the pixel shader's "tex".
// Every pass clears and draws the whole map, and the map keeps that image
// until its next pass, however many frames later. So in a frame run without
// being shown, a pass that runs again in the next frame is left undrawn (the
// next one replaces its image before anything reads it), while the last pass
// of a run draws even there: the map must hold it for the frames shown later.
struct moHeightMapPass {
    moDeviceSurface* kept = nullptr;          // render target 0 before the pass
    bool wasDrawing = true;                   // whether the device drew before the pass
    std::uint32_t textureStage = 0xffffffffu; // the stage of "tex", if the shader has one

    // `runsAgainNextFrame`: the caller has queued (or will queue) the same
    // pass for the next frame.
    void begin(moDevice* device, const moShaderPair& shaders, moDeviceSurface* target,
               bool runsAgainNextFrame);
    // Sets "tex" (nothing when the shader lacks it).
    void setTexture(moDevice* device, moDeviceTexture* texture) const;
    // Depth and blending back as they were, the kept target bound again.
    void end(moDevice* device);
};
