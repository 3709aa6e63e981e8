#include "core/moEvent.h"
#include "core/moGlobals.h"
#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "render/device/moDeviceSurface.h"
#include "render/moAMaterial.h"
#include "render/moCubeMapSchema.h"
#include "render/moMaterialDepthMotion.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialMicroscopy.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moMaterialNormalMicroscopy.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialTexture.h"
#include "render/moMaterialVolume.h"
#include "render/moScreenQuads.h"
#include "render/moSingleMaterialSchema.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moScene.h"
#include "scene/moStdTransformation.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingFramework.h"
#include "support/SceneFrames.h"

#include <algorithm>

namespace {

// Records what it is asked to draw; draws the letterbox-free full screen
// quad in white with the fixed-function stand-in.
class RecordingMaterial : public moAMaterial {
public:
    moFragmentHandle getFirstVertexFragment() override { return nullptr; }
    moFragmentHandle getSecondVertexFragment() override { return nullptr; }
    moFragmentHandle getFirstPixelFragment() override { return nullptr; }
    moFragmentHandle getSecondPixelFragment() override { return nullptr; }
    moFragmentHandle getFinalFragment() override { return nullptr; }
    void execute() override {
        ++executions;
        if (getNodeList() == nullptr)
            return;
        for (moARenderableNode* node : *getNodeList())
            drawn.push_back(node);
        if (moDevice* device = moActiveDevice()) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetRenderState(D3DRS_LIGHTING, 0);
            device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
            moScreenQuads::full()->draw();
        }
    }
    int executions = 0;
    std::vector<moARenderableNode*> drawn;
};

class Leaf : public moRenderableMesh {};

class SchemaTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
        saved = {screenWidth, screenHeight};
        screenWidth = width;
        screenHeight = height;
        camera.setTransformation(&view);
        view.update();
        frame(); // the current scene
    }
    void TearDown() override {
        // What the tests left in the stores goes while the device lives.
        meshManager.cleanUpMemory();
        textureManager.cleanUpMemory();
        screenWidth = saved.first;
        screenHeight = saved.second;
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }
    void frame() { runProgramFrame(scene); }
    void add(Leaf& node, moAMaterial* material) {
        scene.getRootNode()->addChild(&node);
        if (material != nullptr)
            node.setMaterial(material);
    }
    void use(moASchema& schema, int level) {
        schema.setPassLevel(level);
        schema.setCamera(&camera);
        schema.setCulling(&culling);
        scene.addUpdateCommand(&schema, false);
    }

    moScene scene;
    moCamera camera;
    moLookAtTransformation view;
    moNoFrustumCulling culling;
    RecordingFramework framework;
    std::pair<int, int> saved;
};

} // namespace

TEST_F(SchemaTest, BatchesPerMaterialInVisibleOrderWithExclusions) {
    RecordingMaterial a, b;
    Leaf n1, n2, n3, excluded;
    add(n1, &a);
    add(n2, &b);
    add(n3, &a);
    add(excluded, &a);
    moStandardSchema main, other;
    main.addExcludedNode(&excluded);
    EXPECT_TRUE(main.isExcluded(&excluded));
    use(main, 0);
    use(other, 1); // another pass sees the excluded node
    frame();
    EXPECT_EQ(a.executions, 2); // once in each schema
    EXPECT_EQ(b.executions, 2);
    // The pass queued later draws first (render commands run in reverse).
    EXPECT_EQ(a.drawn, (std::vector<moARenderableNode*>{&n1, &n3, &excluded, &n1, &n3}));
    EXPECT_FALSE(a.queued);
    EXPECT_EQ(a.getNodeList(), nullptr);
    frame(); // the level-0 schema re-queues itself, the level-1 one does not
    EXPECT_EQ(a.executions, 3);
}

TEST_F(SchemaTest, CubeMapFacesLeaveOutTheNodesTheCubeMapExcludes) {
    // What each of the six face passes draws: the node the cube map belongs
    // to is left out of all of them, the other one drawn in all six.
    RecordingMaterial material;
    Leaf self, other;
    add(self, &material);
    add(other, &material);
    moStdTransformation centre;
    self.setTransformation(&centre);
    centre.update();
    moCubeMapSchema cube;
    cube.setCenterTransformation(&centre);
    cube.addExcludedNode(&self);
    use(cube, 0);
    frame();
    EXPECT_EQ(material.executions, 6);
    EXPECT_EQ(std::count(material.drawn.begin(), material.drawn.end(), &other), 6);
    EXPECT_EQ(std::count(material.drawn.begin(), material.drawn.end(), &self), 0);
    // Clearing the cube map's list lets the faces draw it again.
    cube.clearExcludedNodes();
    material.drawn.clear();
    cube.execute();
    cube.executeQueue();
    EXPECT_EQ(std::count(material.drawn.begin(), material.drawn.end(), &self), 6);
}

TEST_F(SchemaTest, StencilKeepsThePassInsideTheLetterboxBand) {
    RecordingMaterial white;
    Leaf node;
    add(node, &white);
    for (const bool stencil : {true, false}) {
        moStandardSchema main;
        main.setUseStencil(stencil);
        main.setClearColor(0xff0000ffu);
        use(main, 1);
        frame();
        const auto rgba = device->readBackBuffer();
        for (int y = 0; y < height; ++y) {
            const bool band = y >= 2 && y <= 13;
            const int red = rgba[static_cast<std::size_t>((y * width + 16) * 4)];
            EXPECT_EQ(red, stencil && !band ? 0 : 255) << "row " << y << " stencil " << stencil;
        }
    }
}

TEST_F(SchemaTest, SingleMaterialPassesSkipOneRequeueAndKeepTheirTarget) {
    RecordingMaterial depth, own;
    Leaf node;
    add(node, &own);
    moSingleMaterialSchema pass;
    pass.setMaterial(&depth);
    moDeviceTexture* texture = nullptr;
    device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                          &texture);
    moDeviceSurface* surface = nullptr;
    texture->GetSurfaceLevel(0, &surface);
    pass.setRenderTarget(surface, false);
    use(pass, 0);
    frame();
    EXPECT_EQ(depth.executions, 1);
    EXPECT_EQ(own.executions, 0);
    EXPECT_EQ(depth.drawn, (std::vector<moARenderableNode*>{&node}));
    // Not saved: the target stays bound after the pass.
    moDeviceSurface* bound = nullptr;
    device->GetRenderTarget(0, &bound);
    EXPECT_EQ(bound, surface);
    bound->Release();
    pass.setSkipRequeue();
    frame(); // runs, but does not re-queue
    frame();
    EXPECT_EQ(depth.executions, 2);
    moDeviceSurface* backBuffer = nullptr;
    device->GetRenderTarget(0, &backBuffer);
    backBuffer->Release();
    surface->Release();
    texture->Release();
}

TEST_F(SchemaTest, DiagnosticsAsSpecified) {
    LogCapture log;
    Leaf bare;
    scene.getRootNode()->addChild(&bare);
    moStandardSchema main;
    main.setCamera(&camera);
    main.setCulling(&culling);
    scene.addUpdateCommand(&main, false); // pass level never set
    frame();
    EXPECT_EQ(log.count("moStandardSchema::execute - RenderPassLevel not set correctly!!!"), 1);
    EXPECT_EQ(log.count("moStandardSchema NO material applied to node!"), 1);

    RecordingMaterial recording;
    recording.moAMaterial::render(); // no node list
    EXPECT_EQ(log.count("moAMaterial NodeList is NULL!!!"), 1);

    // Every material without a node list names itself, or the base.
    moMaterialTexture texture;
    moMaterialMicroscopy microscopy;
    moMaterialNormalMicroscopy normalMicroscopy;
    moMaterialParallax parallax;
    moMaterialMarble marble;
    moMaterialNormalDepth normalDepth;
    moMaterialDepthMotion depthMotion;
    moMaterialVolume volume;
    const std::pair<moAMaterial*, const char*> silent[] = {
        {&texture, "moAMaterial NodeList is NULL!!!"},
        {&microscopy, "moMaterialMicroscopy NodeList is NULL!!!"},
        {&normalMicroscopy, "moMaterialNormalMicroscopy NodeList is NULL!!!"},
        {&parallax, "moMaterialParallax NodeList is NULL!!!"},
        {&marble, "moAMaterial NodeList is NULL!!!"},
        {&normalDepth, "moAMaterial NodeList is NULL!!!"},
        {&depthMotion, "moAMaterial NodeList is NULL!!!"},
        {&volume, "moAMaterial NodeList is NULL!!!"}};
    for (auto [material, text] : silent) {
        log.lines.clear();
        material->render();
        EXPECT_EQ(log.lines, std::vector<std::string>{text}) << material->getType()->getName();
    }

    // The depth materials announce their render targets.
    log.lines.clear();
    moManager::getInstance()->initialize();
    EXPECT_EQ(log.count("moMaterialNormalDepth::EV_INITIALIZE"), 1);
    EXPECT_EQ(log.count("moMaterialDepthMotion::EV_INITIALIZE"), 1);
}
