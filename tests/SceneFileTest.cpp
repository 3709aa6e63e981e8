// The demo's scene file as the content tool builds it, imported as the
// program imports it: every node the demo looks up is there, of its kind.
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "import/moCmdLoadFBXScene.h"
#include "import/moFbxMaterials.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialMicroscopy.h"
#include "render/moMaterialNo.h"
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
#include "tools/scene/Tunnel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>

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
    // The scene file as the content tool writes it, imported into `scene`.
    void buildAndLoad(moScene& scene, const char* folder) {
        const fs::path file = scratchDirectory(folder) / "demoscene.fbx";
        const std::string command =
            std::string(MORROWLIGHT_BUILD_SCENE) + " --out " + file.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
        moCmdLoadFBXScene load;
        load.setFileName(file.string());
        load.setScene(&scene);
        load.execute();
    }
    RecordingFramework framework;
    fs::path previous;
};

struct Box {
    moVec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};

// The world box of a static mesh node: its mesh bounds through the local
// matrices of the node and its parents (as the first update computes them).
Box worldBox(moNode* node) {
    Box box;
    auto* renderable = dynamic_cast<moRenderableMesh*>(node);
    if (renderable == nullptr || renderable->getMesh() == nullptr)
        return box;
    const moMesh& mesh = *renderable->getMesh();
    for (int corner = 0; corner < 8; ++corner) {
        moVec3 p{(corner & 1) ? mesh.boundsMax.x : mesh.boundsMin.x,
                 (corner & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
                 (corner & 4) ? mesh.boundsMax.z : mesh.boundsMin.z};
        for (moNode* n = node; n != nullptr; n = n->getParent()) {
            if (n->getTransformation() != nullptr) {
                moVec3 q;
                n->getTransformation()->getLocalMatrix()->transformPoint(q, p);
                p = q;
            }
        }
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
    return box;
}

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
        {"blutkoerper", [](moAMaterial* m) { return moIsKindOf<moMaterialMicroscopy>(m); }},
        {"saeule1", [](moAMaterial* m) { return moIsKindOf<moMaterialParallax>(m); }},
        {"octopuscenter", [](moAMaterial* m) { return moIsKindOf<moMaterialTexture>(m); }},
        {"octopusarm", [](moAMaterial* m) { return moIsKindOf<moMaterialTexture>(m); }},
        {"sky1", [](moAMaterial* m) { return moIsKindOf<moMaterialTexture>(m); }},
        {"swarmchef", [](moAMaterial* m) { return moIsKindOf<moMaterialTexture>(m); }},
        {"spline1", [](moAMaterial* m) { return moIsKindOf<moMaterialNo>(m); }},
        {"spline2", [](moAMaterial* m) { return moIsKindOf<moMaterialNo>(m); }},
        {"spline3", [](moAMaterial* m) { return moIsKindOf<moMaterialNo>(m); }},
    };
    for (const auto& [name, fits] : meshes)
        EXPECT_TRUE(fits(material(name))) << name;
    // The demo sets the octopus floor's ambient factor through its material;
    // no other mesh may share it.
    int sharing = 0;
    std::function<void(moNode*)> count = [&](moNode* node) {
        auto* mesh = dynamic_cast<moRenderableMesh*>(node);
        if (mesh != nullptr && node->getName() != "boden2" &&
            mesh->getMaterial() == material("boden2"))
            ++sharing;
        for (moNode* child : node->getChildren())
            count(child);
    };
    count(root);
    EXPECT_EQ(sharing, 0);
    // Moving nodes, and one that moves in steps.
    for (const char* name :
         {"swarmchef", "spline1", "spline2", "spline3", "tonbalken0", "tonring0"})
        EXPECT_NE(
            dynamic_cast<moAnimatedTransformation*>(root->findNode(name)->getTransformation()),
            nullptr)
            << name;
    // The parts lie where the program builds around them. A floor "under" a
    // region covers its x and z range and lies below it.
    struct Under {
        const char* floor;
        float minX, maxX, minZ, maxZ, above;
    };
    const Under floors[] = {
        {"kugelboden", -21, 9, -151, -113.5f, 11.5f},  // the nine spheres
        {"boden2", -20, 0, -620, -580, 10},            // the five octopus heads
        {"buehne", -5, 5, -405, -395, 12.1f},          // the volume head
        {"wuerfelboden", 465, 475, -1035, -1025, 103}, // the cube shell
        {"parallaxboden", -100, 100, -100, 100, 1},    // the swarm's dents
        {"stroemungsboden", 350, 550, -700, -500, 1},  // the fluid's cells
    };
    for (const Under& u : floors) {
        const Box box = worldBox(root->findNode(u.floor));
        EXPECT_TRUE(box.min.x <= u.minX && box.max.x >= u.maxX && box.min.z <= u.minZ &&
                    box.max.z >= u.maxZ && box.max.y < u.above)
            << u.floor << " spans x " << box.min.x << ".." << box.max.x << ", z " << box.min.z
            << ".." << box.max.z << ", top y " << box.max.y;
    }
    // The height maps cover these two floors exactly: the swarm's x/z -100..100
    // and the fluid's x 350..550, z -700..-500.
    for (const auto& [name, x0, x1, z0, z1] :
         {std::tuple{"parallaxboden", -100.0f, 100.0f, -100.0f, 100.0f},
          std::tuple{"stroemungsboden", 350.0f, 550.0f, -700.0f, -500.0f}}) {
        const Box box = worldBox(root->findNode(name));
        EXPECT_NEAR(box.min.x, x0, 0.01f) << name;
        EXPECT_NEAR(box.max.x, x1, 0.01f) << name;
        EXPECT_NEAR(box.min.z, z0, 0.01f) << name;
        EXPECT_NEAR(box.max.z, z1, 0.01f) << name;
    }
    // The vein wall encloses the tunnel's colliders and cells, and not much more.
    const Box vein = worldBox(root->findNode("aderwand"));
    EXPECT_TRUE(vein.min.x <= 30 && vein.max.x >= 200 && vein.min.y <= -87 && vein.max.y >= 62 &&
                vein.min.z <= -666 && vein.max.z >= -530)
        << vein.min.x << " " << vein.max.x << " " << vein.min.y << " " << vein.max.y;
    EXPECT_TRUE(vein.min.x > -50 && vein.max.x < 320 && vein.min.z > -760 && vein.max.z < -440)
        << vein.min.x << " " << vein.max.x << " " << vein.min.z << " " << vein.max.z;
    // The title wall stands at the far end of the parallax floor.
    const Box wall = worldBox(root->findNode("parallaxwand"));
    EXPECT_NEAR(wall.min.z, 100.0f, 0.01f);
    EXPECT_NEAR(wall.max.z, 100.0f, 0.01f);
    EXPECT_GT(wall.min.y, 0.0f);

    // The animations last the whole demo: frames at 29 per second.
    EXPECT_GE(scene.animationLength / scene.animationRate, 257.0f);
    EXPECT_EQ(parallaxMaterials.size(), 3u);
}

// The content fits what the demo places on it and moves through: the nine
// spheres (radius 3 at y 11.5) rest on their columns, the cube floor lies
// under every cube in sight, and the tunnel's closed tube holds neither the
// octopus floor nor a rock.
TEST_F(SceneFileTest, TheContentFitsWhatTheDemoPlacesOnIt) {
    moScene scene;
    buildAndLoad(scene, "fit");
    moNode* root = scene.getRootNode();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const std::string name = "sockel" + std::to_string(3 * r + c + 1);
            const float x = -21.0f + 15.0f * r, z = -151.0f + 15.0f * c + (r == 1 ? 7.5f : 0.0f);
            const Box column = worldBox(root->findNode(name));
            EXPECT_NEAR(column.max.y, 11.5f - 3.0f, 0.01f) << name << "'s top";
            EXPECT_TRUE(column.min.x < x && column.max.x > x && column.min.z < z &&
                        column.max.z > z)
                << name << " is not under the sphere at " << x << ", " << z;
        }
    }
    // The cubes fall onto the physics slab (top y -80, x -147..1093,
    // z -1638..-438) and can rest anywhere on it; the part's sky dome
    // (radius 300 round (470, 0, -1030)) hides what lies beyond its wall.
    const Box cubeFloor = worldBox(root->findNode("wuerfelboden"));
    EXPECT_NEAR(cubeFloor.max.y, -80.0f, 0.01f);
    const float wall = std::sqrt(300.0f * 300.0f - 80.0f * 80.0f);
    for (int i = 0; i < 64; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / 64.0f;
        const float x = 470.0f + wall * std::cos(a), z = -1030.0f + wall * std::sin(a);
        EXPECT_TRUE(x > cubeFloor.min.x && x < cubeFloor.max.x && z > cubeFloor.min.z &&
                    z < cubeFloor.max.z)
            << "the dome's wall at " << x << ", " << z << " stands on no floor";
    }
    // No point of the octopus floor or of a rock lies inside the tube.
    const moVec3 from(tunnelWallFrom[0], tunnelWallFrom[1], tunnelWallFrom[2]);
    const moVec3 axis(tunnelWallTo[0] - from.x, tunnelWallTo[1] - from.y, tunnelWallTo[2] - from.z);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const auto insideTunnel = [&](const moVec3& p) {
        const moVec3 d(p.x - from.x, p.y - from.y, p.z - from.z);
        const float along = (d.x * axis.x + d.y * axis.y + d.z * axis.z) / length;
        const float off2 = d.x * d.x + d.y * d.y + d.z * d.z - along * along;
        return along > 0.0f && along < length &&
               off2 < static_cast<float>(tunnelWallRadius * tunnelWallRadius);
    };
    std::vector<std::string> names{"boden2"};
    for (int i = 1; i <= 6; ++i)
        names.push_back("fels" + std::to_string(i));
    for (const std::string& name : names) {
        const Box box = worldBox(root->findNode(name));
        ASSERT_LT(box.min.x, box.max.x) << name << " is missing";
        int inside = 0;
        for (int i = 0; i <= 8; ++i) {
            for (int j = 0; j <= 8; ++j) {
                for (int k = 0; k <= 8; ++k) {
                    const moVec3 p(box.min.x + (box.max.x - box.min.x) * i / 8.0f,
                                   box.min.y + (box.max.y - box.min.y) * j / 8.0f,
                                   box.min.z + (box.max.z - box.min.z) * k / 8.0f);
                    inside += insideTunnel(p);
                }
            }
        }
        EXPECT_EQ(inside, 0) << name << " reaches into the tunnel";
    }
}
