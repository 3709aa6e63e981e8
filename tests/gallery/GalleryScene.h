#pragma once

#include "geometry/moBoxNode.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moRenderableSphere.h"
#include "geometry/moVolume.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialMicroscopy.h"
#include "render/moMaterialNo.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moMaterialNormalMicroscopy.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialTexture.h"
#include "render/moMaterialVolume.h"
#include "render/moSingleMaterialSchema.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "scene/moStdTransformation.h"

#include <filesystem>
#include <memory>
#include <vector>

// A small scene built in code with every material kind on boxes and
// ray-cast spheres, lit by a shadow-casting light, drawn by the main schema
// with the normal-depth and velocity passes beside it. Tests look at its
// picture; the gallery bench times its passes. Needs an active device and
// the working directory at the source tree (effects/).
class GalleryScene {
public:
    struct Options {
        bool shadows = true;
        bool marble = true;      // otherwise the marble objects are plain
        bool normalDepth = true; // the normal-depth pass
        bool velocity = true;    // the velocity pass
    };

    // Textures the scene loads from files are written into `scratch`.
    GalleryScene(const std::filesystem::path& scratch, Options options);
    ~GalleryScene();
    GalleryScene(const GalleryScene&) = delete;
    GalleryScene& operator=(const GalleryScene&) = delete;

    // One frame as the program runs it: clear, the scene's commands, the
    // frame's end.
    void frame();

    moScene scene;
    moCamera camera;
    moLookAtTransformation view, lightView;
    moLight light;
    moNoFrustumCulling culling;
    moStandardSchema main;
    moSingleMaterialSchema depthPass, velocityPass;

    moMaterialNo plain;
    moMaterialTexture checker;
    moMaterialMicroscopy microscopy;
    moMaterialNormalMicroscopy normalMicroscopy;
    moMaterialParallax parallax;
    moMaterialMarble marble;
    moMaterialNormalDepth normalDepth;
    moMaterialDepthMotion depthMotion;

    moBoxNode floor, box, tower, cell, ridged, wall, block;
    moRenderableSphere ball, spore, pearl;
    // A ray-cast ball read from a small data set; its material is the
    // volume material stored under the file's name.
    std::unique_ptr<moVolume> head;

private:
    void place(moARenderableNode& node, float x, float y, float z, float turnY = 0.0f);
    std::vector<std::unique_ptr<moStdTransformation>> places_;
};
