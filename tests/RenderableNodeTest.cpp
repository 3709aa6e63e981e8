/*
 * Checks how a renderable node gets its linked shader when a material is set, and how it computes
 * its world-view-projection matrix. The fixture writes small effect files into a scratch directory
 * and makes that the current directory, so the fragment names used by node and material resolve to
 * known source. It also runs one frame on its scene, which makes it the current scene that the
 * tests then change. One test tells a new link from a reused one by the factory's vertex cache
 * size and the address of the constant table; the other compares the node's matrix with a product
 * computed directly.
 */
#include "render/moAMaterial.h"
#include "render/moASchema.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moLookAtTransformation.h"
#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"
#include "support/SceneFrames.h"
#include "support/ScratchDirectory.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Set-up writes this one source under four file names, so a fragment is found whichever of those
// files a lookup names.
const char* effects = R"(
#fragment matVS
uniform mat4 worldViewProjMat;
void matVS(inout VSState s) { s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat); }
#fragment matPS
void matPS(inout PSState s) { s.outColor[0] = vec4(1.0); }
#fragment nodeVS
void nodeVS(inout VSState s) { s.outPosition.x += 0.0; }
#fragment nodePS
void nodePS(inout PSState s) { s.outColor[0].g = 0.5; }
#fragment stdLightVS
void stdLightVS(inout VSState s) { s.value[0] = s.worldPosition; }
#fragment stdLightPS
void stdLightPS(inout PSState s) { s.outColor[0].b = 0.25; }
#fragment psFinalFragment
void psFinalFragment(inout PSState s) { s.outColor[0].a = 1.0; }
)";

// All instances offer the same fragments, so two materials differ only in identity and settings.
// The test uses that to show that shaders are shared by fragment list and not by material object.
class TestMaterial : public moAMaterial {
public:
    moFragmentHandle getFirstVertexFragment() override { return fragment("matVS"); }
    moFragmentHandle getSecondVertexFragment() override { return nullptr; }
    moFragmentHandle getFirstPixelFragment() override { return fragment("matPS"); }
    moFragmentHandle getSecondPixelFragment() override { return nullptr; }
    moFragmentHandle getFinalFragment() override { return fragment("psFinalFragment"); }
    void execute() override {}

private:
    static moFragmentHandle fragment(const char* name) {
        return moShaderFactory::getInstance()->getFragment(name, "moTestMaterial");
    }
};

class TestNode : public moARenderableNode {
public:
    void render() override { ++renders; }
    int renders = 0;
};

class TestSchema : public moASchema {
public:
    void execute() override {}
};

class RenderableNodeTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
        // The old directory must be read before current_path changes it below, or tear-down could
        // not return to it.
        previous_ = fs::current_path();
        dir_ = scratchDirectory("renderable");
        fs::create_directories(dir_ / "effects");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before anything loads them.
        for (const char* file : {"moTestMaterial", "moTestNode", "moVSStdLight", "moPSStdLight"})
            std::ofstream(dir_ / "effects" / (std::string(file) + ".fx")) << effects;
        fs::current_path(dir_);
        runSceneFrame(scene); // the current scene
    }
    void TearDown() override {
        // Shaders are released first, while framework and device are still in place. The current
        // directory is left before it is removed, since some platforms refuse to delete a
        // directory in use.
        moShaderFactory::getInstance()->releaseAll();
        setFramework(nullptr);
        fs::current_path(previous_);
        fs::remove_all(dir_);
        DeviceFixture::TearDown();
    }

    moScene scene;
    RecordingFramework framework;

private:
    fs::path previous_, dir_;
};

} // namespace

TEST_F(RenderableNodeTest, SetMaterialLinksOncePerMaterialAndLighting) {
    moShaderFactory* factory = moShaderFactory::getInstance();
    TestMaterial material, other;
    // This alone does not light the material: the scene's lighting is still off, so the first link
    // gives the unlit variant.
    material.setUsesLight(true);
    TestNode node;
    node.setVertexFragment("nodeVS", "moTestNode");
    node.setPixelFragment("nodePS", "moTestNode");
    ASSERT_TRUE(node.hasVertexFragment());
    // The factory is shared, so the checks count from this value and not from zero.
    const std::size_t vertexBefore = factory->getVertexCacheSize();

    node.setMaterial(&material);
    node.setMaterial(&material);
    EXPECT_EQ(factory->getVertexCacheSize(), vertexBefore + 1);
    ASSERT_NE(node.getVertexConstants(), nullptr);
    EXPECT_EQ(node.getMaterial(), &material);
    EXPECT_TRUE(node.getVertexConstants()->hasConstant("worldViewProjMat"));
    const moConstantTable* unlitTable = node.getVertexConstants();

    // Lighting on: a second, lit variant with the light's fragments.
    moLight light;
    scene.light = &light;
    scene.lightingEnabled = true;
    EXPECT_TRUE(material.isLit());
    // The material pointer is the same as before, so the node has to notice the changed lighting,
    // not just a changed material.
    node.setMaterial(&material);
    EXPECT_EQ(factory->getVertexCacheSize(), vertexBefore + 2);
    EXPECT_NE(node.getVertexConstants(), unlitTable);
    scene.lightingEnabled = false;
    node.setMaterial(&material); // back to the cached unlit one
    EXPECT_EQ(node.getVertexConstants(), unlitTable);
    EXPECT_EQ(factory->getVertexCacheSize(), vertexBefore + 2);

    // Another material with the same fragments gets the factory's shader for
    // that list; a node without fragments of its own asks for nothing.
    node.setMaterial(&other);
    EXPECT_EQ(node.getVertexConstants(), unlitTable);
    EXPECT_EQ(factory->getVertexCacheSize(), vertexBefore + 2);
    TestNode plain;
    plain.setMaterial(&material);
    EXPECT_EQ(factory->getVertexCacheSize(), vertexBefore + 2);
    EXPECT_EQ(plain.getVertexConstants(), nullptr);
    // The streamed text is evaluated only when the check fails, so boxes[0] is never read from an
    // empty list.
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    // The light is a local and ends before the fixture's scene, which must not keep a pointer to
    // it.
    scene.light = nullptr;
}

TEST_F(RenderableNodeTest, WorldViewProjectionUsesTheSchemaCamera) {
    moCamera camera;
    moLookAtTransformation view;
    view.eye.set(0, 0, -5);
    view.update();
    camera.setTransformation(&view);
    // The view-projection matrix comes from the camera's transformation, so that has to be updated
    // and attached before setup runs.
    camera.setup();
    TestSchema schema;
    schema.setCamera(&camera);
    scene.setSchema(&schema);
    TestNode node;
    moStdTransformation placement;
    moMatrix m;
    m.setIdentity();
    m.translate(1, 2, 3);
    placement.setLocalMatrix(m);
    placement.update();
    node.setTransformation(&placement);
    moMatrix out;
    node.computeWorldViewProj(out);
    dx::Matrix expected;
    // World stands on the left because points are row vectors. Row 4 of the placement is (1, 2, 3,
    // 1), so row 4 of the result is 1 x row 1 + 2 x row 2 + 3 x row 3 + row 4 of the
    // view-projection matrix.
    dx::matrixMultiply(&expected, &placement.getMatrix()->matrix,
                       &camera.getViewProjectionMatrix()->matrix);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(out.matrix.m[r][c], expected.m[r][c]);
    }
    // The schema, too, is a local that the scene outlives.
    scene.setSchema(nullptr);

    node.getRenderCommand()->execute();
    EXPECT_EQ(node.renders, 1);
}
