// The demo's scene file as the content tool builds it, imported as the
// program imports it: every node the demo looks up is there, of its kind.
#include "core/moResourceManagers.h"
#include "geometry/moRenderableMesh.h"
#include "import/moCmdLoadFBXScene.h"
#include "import/moFbxMaterials.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialNormalMicroscopy.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialTexture.h"
#include "scene/moAnimatedLookAtTransformation.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moScene.h"
#include "support/DeviceFixture.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/ScratchDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

class SceneFileTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
        previous = fs::current_path();
        fs::current_path(MORROWLIGHT_SOURCE_DIR); // media/textures
    }
    void TearDown() override {
        releaseManagedObjects();
        fs::current_path(previous);
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }
    RecordingFramework framework;
    fs::path previous;
};

} // namespace

TEST_F(SceneFileTest, EveryNodeTheDemoLooksUpIsThereOfItsKind) {
    const fs::path file = scratchDirectory("scene") / "demoscene.fbx";
    const std::string command = std::string(MORROWLIGHT_BUILD_SCENE) + " --out " + file.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    moScene scene;
    moCmdLoadFBXScene load;
    load.setFileName(file.string());
    load.setScene(&scene);
    load.execute();
    moNode* root = scene.getRootNode();

    for (const char* group : {"ParallaxScene", "SphereScene", "VolumeScene", "OctopusScene",
                              "TunnelScene", "StroemungsScene", "WuerfelScene", "EndeScene"})
        EXPECT_NE(root->findNode(group), nullptr) << group;
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "Kamera" + std::to_string(i);
        moNode* camera = root->findNode(name);
        ASSERT_TRUE(camera != nullptr && moIsKindOf<moCamera>(camera)) << name;
        auto* look = dynamic_cast<moAnimatedLookAtTransformation*>(camera->getTransformation());
        ASSERT_NE(look, nullptr) << name;
        // The target gives its position through its own translation curves:
        // it must carry exactly an animated transformation.
        moNode* target = root->findNode(look->getTargetName());
        ASSERT_NE(target, nullptr) << name << " looks at nothing";
        ASSERT_NE(target->getTransformation(), nullptr);
        EXPECT_EQ(target->getTransformation()->getType(),
                  getTypeById(moAnimatedTransformation::classId))
            << name << "'s target is not animated";
    }
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(moIsKindOf<moCamera>(root->findNode("Licht" + std::to_string(i)))) << i;
    const auto material = [&](const char* name) -> moAMaterial* {
        auto* mesh = dynamic_cast<moRenderableMesh*>(root->findNode(name));
        return mesh != nullptr ? mesh->getMaterial() : nullptr;
    };
    const std::pair<const char*, std::function<bool(moAMaterial*)>> meshes[] = {
        {"parallaxboden", [](moAMaterial* m) { return moIsKindOf<moMaterialParallax>(m); }},
        {"parallaxwand", [](moAMaterial* m) { return moIsKindOf<moMaterialParallax>(m); }},
        {"boden2", [](moAMaterial* m) { return moIsKindOf<moMaterialTexture>(m); }},
        {"stroemungsboden", [](moAMaterial* m) { return moIsKindOf<moMaterialTexture>(m); }},
        {"aderwand", [](moAMaterial* m) { return moIsKindOf<moMaterialNormalMicroscopy>(m); }},
        {"marmor", [](moAMaterial* m) { return moIsKindOf<moMaterialMarble>(m); }},
        {"blutkoerper", [](moAMaterial* m) { return m != nullptr; }},
        {"octopuscenter", [](moAMaterial* m) { return m != nullptr; }},
        {"octopusarm", [](moAMaterial* m) { return m != nullptr; }},
        {"sky1", [](moAMaterial* m) { return m != nullptr; }},
        {"swarmchef", [](moAMaterial* m) { return m != nullptr; }},
        {"spline1", [](moAMaterial* m) { return m != nullptr; }},
        {"spline2", [](moAMaterial* m) { return m != nullptr; }},
        {"spline3", [](moAMaterial* m) { return m != nullptr; }},
    };
    for (const auto& [name, fits] : meshes)
        EXPECT_TRUE(fits(material(name))) << name;
    // Moving nodes, and one that moves in steps.
    for (const char* name : {"swarmchef", "spline1", "spline2", "spline3", "tonbalken0"})
        EXPECT_NE(
            dynamic_cast<moAnimatedTransformation*>(root->findNode(name)->getTransformation()),
            nullptr)
            << name;
    // The animations last the whole demo: frames at 29 per second.
    EXPECT_GE(scene.animationLength / scene.animationRate, 257.0f);
    EXPECT_EQ(parallaxMaterials.size(), 3u);
}
