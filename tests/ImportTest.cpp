// Scene files written by the content tools' FBX writer, imported into an
// engine scene: structure, kinds, transformations, curve sampling, meshes
// and the material choice.
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "fbx/FbxScene.h"
#include "fbx/FbxWriter.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moVertex.h"
#include "import/moCmdLoadFBXScene.h"
#include "import/moFbxFile.h"
#include "import/moFbxMaterials.h"
#include "import/moFbxMeshConversion.h"
#include "math/moAnimationCurve.h"
#include "render/device/moDeviceMesh.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialMarble.h"
#include "render/moMaterialMicroscopy.h"
#include "render/moMaterialNo.h"
#include "render/moMaterialNormalMicroscopy.h"
#include "render/moMaterialParallax.h"
#include "render/moMaterialTexture.h"
#include "render/moTexture.h"
#include "scene/moAnimatedLookAtTransformation.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moScene.h"
#include "support/DeviceFixture.h"
#include "support/FbxFixtures.h"
#include "support/LogCapture.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/ScratchDirectory.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace {

// Describes scenes in memory, writes them as binary FBX files and checks what the importer makes
// of them: nodes, curves, meshes, materials and refusals. In the fixture, write turns a
// description into a file and load runs the import command on it into the fixture's scene, where
// nodes are then found by name. Other tests call the curve sampling, the angle and tangent
// conversions, the material choice or the file reader directly. Models refer to parents, materials
// and animated models by index, so the order in which a test adds them matters.
FbxModelData model(const std::string& name, FbxModelData::Kind kind, int parent = -1) {
    FbxModelData m;
    m.name = name;
    m.kind = kind;
    m.parent = parent;
    return m;
}

// Looks at direct children only and returns the first match, or null when there is none. A nested
// node therefore has to be sought under its own parent, and of two nodes with one name the earlier
// is found.
moNode* child(moNode* node, const std::string& name) {
    for (moNode* c : node->getChildren()) {
        if (c->getName() == name)
            return c;
    }
    return nullptr;
}

// Flattens a curve into (time, value) pairs in key order, so one comparison covers the number of
// keys, their order and repeated keys.
std::vector<std::pair<float, float>> keys(const moAnimationCurve* curve) {
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = 0; i < curve->getKeyCount(); ++i)
        out.emplace_back(curve->getKey(i).time, curve->getKey(i).value);
    return out;
}

// Gives each test an empty scene, a scratch folder and a framework that records message boxes, so
// a test can also demand that none appeared.
class ImportTest : public DeviceFixture {
protected:
    // The base fixture creates the device, so it has to run before the framework can be given one.
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
        dir = scratchDirectory("import");
    }
    // Managed objects go while the framework and the device are still there, and the base fixture
    // takes the device down last.
    void TearDown() override {
        releaseManagedObjects();
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }
    // Uses EXPECT because the ASSERT macros need a function that returns void. After a failed
    // write the failure is recorded and the path is still returned.
    std::string write(const FbxSceneData& data, const std::string& name) {
        const std::string path = (dir / name).string();
        std::string error;
        EXPECT_TRUE(writeFbxBinary(path, buildFbxDocument(data), error)) << error;
        return path;
    }
    // Runs the command at once instead of queueing it, so the scene can be examined as soon as
    // this returns. No result comes back: a failed import shows only in the log, the output and
    // the unchanged scene.
    void load(const std::string& path) {
        moCmdLoadFBXScene command;
        command.setFileName(path);
        command.setScene(&scene);
        command.execute();
    }

    RecordingFramework framework;
    std::filesystem::path dir;
    moScene scene;
};

} // namespace

TEST_F(ImportTest, NodesKeepNamesStructureKindsAndTransformations) {
    FbxSceneData data;
    FbxModelData group = model("group", FbxModelData::Kind::null);
    group.translation = {1, 2, 3};
    group.rotation = {0, 90, 0};
    group.scaling = {2, 2, 2};
    // The places in this list serve as indices below: group 0, box 1, camera1 2, sun 3 and still
    // 4.
    data.models.push_back(group);
    FbxModelData box = model("box", FbxModelData::Kind::mesh, 0);
    box.mesh = fbxCube(0.5);
    data.models.push_back(box);
    FbxModelData camera = model("camera1", FbxModelData::Kind::camera);
    camera.lookAtTarget = "box";
    data.models.push_back(camera);
    FbxModelData sun = model("sun", FbxModelData::Kind::light);
    sun.color = {1.0, 0.5, 0.25};
    data.models.push_back(sun);
    FbxModelData still = model("still", FbxModelData::Kind::null);
    data.models.push_back(still);
    // Two takes: the first moves "still" (so it stays animated only there),
    // the last moves the camera and "group".
    FbxTakeData first{"first", 4.8, {}}, last{"last", 4.8, {}};
    FbxModelAnimation moving;
    // Channel c has the value f * 10 + c at frame f, so a mixed-up channel or frame shows in the
    // number. Channels 6 to 8 are the scaling and stay at 1.
    for (int f = 0; f < 10; ++f) {
        moving.frames.push_back(f);
        for (int c = 0; c < 9; ++c)
            moving.values[static_cast<std::size_t>(c)].push_back(c >= 6 ? 1.0f : float(f * 10 + c));
    }
    // Each push_back stores a copy, so the same curves can be given to another model by changing
    // only the index afterwards.
    moving.model = 4;
    first.models.push_back(moving);
    moving.model = 0;
    last.models.push_back(moving);
    moving.model = 2;
    last.models.push_back(moving);
    data.takes = {first, last};

    LogCapture log;
    const std::string path = write(data, "nodes.fbx");
    // The file is opened directly first, to check the order of the takes apart from the import,
    // which depends on which one is last.
    moFbxFile file;
    std::string error;
    ASSERT_TRUE(file.open(path, error)) << error;
    EXPECT_EQ(file.getTakeNames(), (std::vector<std::string>{"first", "last"}));
    load(path);
    EXPECT_EQ(log.count("FBX Scene geladen..."), 1);
    moNode* root = scene.getRootNode();
    // A top-level light is listed twice under the root.
    std::vector<std::string> names;
    for (moNode* c : root->getChildren())
        names.push_back(c->getName());
    // The box is absent here because it hangs under "group", its parent in the file.
    EXPECT_EQ(names, (std::vector<std::string>{"group", "camera1", "sun", "sun", "still"}));
    moNode* groupNode = child(root, "group");
    ASSERT_NE(groupNode, nullptr);
    // A child that is not found gives null, and dynamic_cast of null is null, so the check below
    // catches a missing node as well as one of the wrong type.
    auto* boxNode = dynamic_cast<moRenderableMesh*>(child(groupNode, "box"));
    ASSERT_NE(boxNode, nullptr);
    EXPECT_TRUE(moIsKindOf<moCamera>(child(root, "camera1")));
    auto* light = dynamic_cast<moLight*>(child(root, "sun"));
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->getColor().y, 0.5f);

    // Timeline: 4.8 s → 6 frames, rate 29.
    EXPECT_FLOAT_EQ(scene.animationLength, 6.0f);
    EXPECT_FLOAT_EQ(scene.animationRate, 29.0f);
    // "group" is animated by the last take: keys of indices 0 and 5.
    auto* animated = dynamic_cast<moAnimatedTransformation*>(groupNode->getTransformation());
    ASSERT_NE(animated, nullptr);
    // Six frames sampled at every fifth index leave indices 0 and 5. The x translation is channel
    // 0, so frame 5 has 5 * 10 + 0 = 50.
    EXPECT_EQ(keys(animated->getCurve(moAnimatedTransformation::translateX)),
              (std::vector<std::pair<float, float>>{{0, 0}, {5, 50}}));
    EXPECT_TRUE(animated->getCurve(moAnimatedTransformation::rotateY)->isAngle());
    EXPECT_FLOAT_EQ(animated->getEndFrame(), 6.0f);
    // "still" has keys only in the first take: animated, but its curves from
    // the last take have no keys → (0, default) per fifth index.
    auto* stillTransformation =
        dynamic_cast<moAnimatedTransformation*>(child(root, "still")->getTransformation());
    ASSERT_NE(stillTransformation, nullptr);
    // Indices 0 and 5 each add a key even though the curve is empty. Both get time 0 and the
    // default, which is 1 for a scaling.
    EXPECT_EQ(keys(stillTransformation->getCurve(moAnimatedTransformation::scaleX)),
              (std::vector<std::pair<float, float>>{{0, 1}, {0, 1}}));
    // The camera looks at its target, by name.
    auto* look =
        dynamic_cast<moAnimatedLookAtTransformation*>(child(root, "camera1")->getTransformation());
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->getTargetName(), "box");
    // A node without animation keeps a plain transformation: box.
    EXPECT_EQ(dynamic_cast<moAnimatedTransformation*>(boxNode->getTransformation()), nullptr);
}

TEST_F(ImportTest, StaticNodesGetTheirTrsMatrix) {
    FbxSceneData data;
    FbxModelData group = model("group", FbxModelData::Kind::null);
    group.translation = {1, 2, 3};
    group.rotation = {0, 90, 0};
    group.scaling = {2, 2, 2};
    data.models.push_back(group);
    load(write(data, "trs.fbx"));
    moNode* node = child(scene.getRootNode(), "group");
    ASSERT_NE(node, nullptr);
    // The matrix works on row vectors: row 0 is where the x axis lands, and row 3 holds the
    // translation.
    const dx::Matrix& m = node->getTransformation()->getLocalMatrix()->matrix;
    // x axis scaled by 2 and turned 90° about y: (1,0,0) → (0,0,-2).
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(m.m[0][2], -2.0f, 1e-4f);
    // The translation arrives as written, so scaling and rotation come before it. Moving first
    // would have scaled and turned it as well, from (1, 2, 3) to (6, 4, -2).
    EXPECT_NEAR(m.m[3][0], 1.0f, 1e-4f);
    EXPECT_NEAR(m.m[3][1], 2.0f, 1e-4f);
    EXPECT_NEAR(m.m[3][2], 3.0f, 1e-4f);
}

TEST(ImportSampling, CurveCases) {
    struct Case {
        const char* what;
        std::vector<double> frames;
        std::vector<float> values;
        int frameCount;
        bool hold;
        std::vector<std::pair<float, float>> expected;
    };
    // Without hold, the steps 0, 5, 10 below frameCount index the key list, not the time. With two
    // keys and a count of 11, step 0 takes the first key, and steps 5 and 10 both fall back to the
    // last, (2, 8). With hold, each frame gets a key carrying the value of the latest source key:
    // keys at 0 and 3 give 1 for frames 0 to 2 and 2 for frames 3 and 4.
    const Case cases[] = {
        {"every fifth index",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         6,
         false,
         {{0, 0}, {5, 5}}},
        {"past the last key", {0, 2}, {4, 8}, 11, false, {{0, 4}, {2, 8}, {2, 8}}},
        {"no keys", {}, {}, 11, false, {{0, 7}, {0, 7}, {0, 7}}},
        {"hold per frame", {0, 3}, {1, 2}, 5, true, {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {"hold without keys", {}, {}, 2, true, {{0, 7}, {1, 7}}},
    };
    for (const Case& c : cases) {
        moFbxCurve source{c.frames, c.values};
        moAnimationCurve target;
        // The 7 is the default value, expected only in the cases that have no source keys.
        moCmdLoadFBXScene::sampleCurve(source, &target, c.frameCount, 7.0f, c.hold);
        EXPECT_EQ(keys(&target), c.expected) << c.what;
    }
}

TEST(ImportEuler, QuaternionsBackToDegreesWithContinuity) {
    // A quaternion holds the cosine and sine of half the angle, here 45°, and both are the square
    // root of one half. The scalar part comes first in the array.
    const double h = std::sqrt(0.5);
    const auto e = moFbxFile::toEulerDegrees({h, 0, h, 0}, nullptr); // 90° about y
    EXPECT_NEAR(e[0], 0.0, 1e-9);
    EXPECT_NEAR(e[1], 90.0, 1e-6);
    EXPECT_NEAR(e[2], 0.0, 1e-9);
    // 190° about z after 170°: stays continuous instead of jumping to -170°.
    const double a = 190.0 * 3.141592653589793 / 360.0;
    // The angle a is half of 190° in radians. 190° and -170° are the same turn, but from 170° the
    // first is 20° away and the second 340°, so the previous angles decide which is returned.
    const std::array<double, 3> previous{0, 0, 170};
    const auto turned = moFbxFile::toEulerDegrees({std::cos(a), 0, 0, std::sin(a)}, &previous);
    EXPECT_NEAR(turned[2], 190.0, 1e-6);
}

TEST_F(ImportTest, MeshesShareVerticesPerControlPointAndName) {
    FbxSceneData data;
    data.materials.push_back({"plain", "", "", ""});
    FbxModelData box = model("box", FbxModelData::Kind::mesh);
    box.mesh = fbxCube(0.5);
    box.material = 0;
    data.models.push_back(box);
    FbxModelData sheet = model("sheet", FbxModelData::Kind::mesh);
    sheet.mesh.controlPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Points 0 and 2 are used by both triangles with the same normal and texture coordinates each
    // time, so the six corners need only four vertices.
    sheet.mesh.polygons = {{0, 1, 2}, {0, 2, 3}};
    sheet.mesh.normals.assign(6, {0, 0, -1});
    sheet.mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    data.models.push_back(sheet);
    load(write(data, "meshes.fbx"));
    // Returns the vertex count and the index count, three per face. A missing node or mesh gives
    // (-1, -1), so the comparison fails with a message instead of following a null pointer.
    const auto counts = [&](const char* name) {
        auto* node = dynamic_cast<moRenderableMesh*>(child(scene.getRootNode(), name));
        EXPECT_NE(node, nullptr) << name;
        moDeviceMesh* mesh = node != nullptr && node->getMesh() != nullptr
                                 ? node->getMesh()->getDeviceMesh()
                                 : nullptr;
        return mesh == nullptr
                   ? std::pair<int, int>{-1, -1}
                   : std::pair<int, int>{int(mesh->GetNumVertices()), int(mesh->GetNumFaces()) * 3};
    };
    // The cube has six four-sided faces: 6 * 4 = 24 vertices, and two triangles per face make 6 *
    // 2 * 3 = 36 indices.
    EXPECT_EQ(counts("box"), (std::pair<int, int>{24, 36}));
    // A material without tangent space keeps the plain vertex format.
    EXPECT_EQ(dynamic_cast<moRenderableMesh*>(child(scene.getRootNode(), "box"))
                  ->getMesh()
                  ->getDeviceMesh()
                  ->GetFVF(),
              274u);
    EXPECT_EQ(counts("sheet"), (std::pair<int, int>{4, 6}));
    // The imported mesh is registered under its node's name, and the manager must hand out the
    // very object the node draws.
    EXPECT_EQ(meshManager.getManagedObject("box"),
              dynamic_cast<moRenderableMesh*>(child(scene.getRootNode(), "box"))->getMesh());
}

TEST_F(ImportTest, SameNamedOrNamelessMeshesKeepTheirOwnGeometry) {
    // Files from common tools repeat names or leave them empty.
    FbxSceneData data;
    for (const char* name : {"twin", "twin", "", ""}) {
        FbxModelData m = model(name, FbxModelData::Kind::mesh);
        // The size follows the number of models already added, so every cube can be told apart by
        // its bounds when names cannot do it.
        m.mesh = fbxCube(0.5 + 0.5 * static_cast<double>(data.models.size()));
        data.models.push_back(m);
    }
    load(write(data, "twins.fbx"));
    std::vector<moMesh*> meshes;
    for (moNode* node : scene.getRootNode()->getChildren()) {
        if (auto* renderable = dynamic_cast<moRenderableMesh*>(node))
            meshes.push_back(renderable->getMesh());
    }
    // The count is checked first, so a mesh lost to a repeated or empty name is reported here
    // rather than as a wrong size.
    ASSERT_EQ(meshes.size(), 4u);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        ASSERT_NE(meshes[i], nullptr);
        // Each keeps the cube it was given: half-size 0.5, 1, 1.5, 2.
        EXPECT_FLOAT_EQ(meshes[i]->getBoundsMax().x, 0.5f + 0.5f * static_cast<float>(i)) << i;
        // Compares every pair once. Two nodes holding one mesh object would mean that a name
        // lookup had replaced geometry.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(meshes[i], meshes[j]) << i << " " << j;
    }
    // The name finds the first of its meshes.
    EXPECT_EQ(meshManager.getManagedObject("twin"), meshes[0]);
}

TEST_F(ImportTest, AMeshSplitByMaterialSaysOnlyItsFirstPartIsDrawn) {
    FbxSceneData data;
    data.materials.push_back({"red", "", "", ""});
    data.materials.push_back({"blue", "", "", ""});
    FbxModelData box = model("patchwork", FbxModelData::Kind::mesh);
    box.mesh = fbxCube(0.5);
    box.material = 0;
    box.moreMaterials = {1};
    // One entry per cube face, alternating between the two materials, so each part receives three
    // of the six faces.
    box.polygonMaterials = {0, 1, 0, 1, 0, 1}; // the reader makes two meshes of it
    data.models.push_back(box);
    testing::internal::CaptureStderr();
    load(write(data, "patchwork.fbx"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"patchwork\" has 2 parts"), std::string::npos) << err;
    // One newline means one line of output: the message comes once for the mesh, not once for each
    // part.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    auto* node = dynamic_cast<moRenderableMesh*>(child(scene.getRootNode(), "patchwork"));
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->getMesh(), nullptr);
}

TEST_F(ImportTest, TangentSpaceMaterialsGetTangentFrames) {
    FbxSceneData data;
    // The fields are the name, then the diffuse, bump and transparent files. The first word of the
    // name selects the material kind.
    data.materials.push_back({"normalmicroscope skin", "t/skin.png", "t/skin_n.png", ""});
    FbxModelData box = model("skin", FbxModelData::Kind::mesh);
    box.mesh = fbxCube(0.5);
    box.material = 0;
    data.models.push_back(box);
    load(write(data, "skin.fbx"));
    auto* node = dynamic_cast<moRenderableMesh*>(child(scene.getRootNode(), "skin"));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(moIsKindOf<moMaterialNormalMicroscopy>(node->getMaterial()));
    ASSERT_NE(node->getMesh()->getDeviceMesh(), nullptr);
    // Must differ from the 274 of the plain box above, because these vertices also carry a tangent
    // frame.
    EXPECT_EQ(node->getMesh()->getDeviceMesh()->GetFVF(), 0x540412u);
}

TEST(ImportTangents, FrameOfATriangleAndTheFlatCase) {
    moVertex a, b, c;
    a.position.set(0, 0, 0);
    b.position.set(1, 0, 0);
    c.position.set(0, 1, 0);
    for (moVertex* v : {&a, &b, &c})
        v->normal.set(0, 0, -1);
    b.textureCoordinates[0][0] = 1; // u along x
    c.textureCoordinates[0][1] = 1; // v along y
    // The last argument is the vertex that receives the frame, and it may be one of the three
    // corners, as it is here.
    moComputeTangentFrame(&a, &b, &c, &a);
    EXPECT_EQ(a.textureCoordinateCounts[1], 3);
    // Set 0 keeps the ordinary texture coordinates, and sets 1 to 3 hold the frame: the direction
    // of u, the direction of v, and the normal, which is -z for this triangle.
    EXPECT_FLOAT_EQ(a.textureCoordinates[1][0], 1.0f);
    EXPECT_FLOAT_EQ(a.textureCoordinates[2][1], 1.0f);
    EXPECT_FLOAT_EQ(a.textureCoordinates[3][2], -1.0f);
    // Collinear texture coordinates: det = 0 gives the fixed frame.
    c.textureCoordinates[0][0] = 2;
    // The corners now have u = 0, 1, 2 and v = 0, so the determinant is 1 * 0 - 2 * 0 = 0 and no
    // direction can be solved for.
    c.textureCoordinates[0][1] = 0;
    moComputeTangentFrame(&a, &b, &c, &c);
    // The fixed frame ends in +z although the vertex normals point to -z, so in this case the
    // normal is not taken from the vertex.
    const float expected[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int set = 0; set < 3; ++set) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.textureCoordinates[set + 1][k], expected[set][k]);
    }
}

TEST_F(ImportTest, MaterialsChosenByNameWords) {
    struct Case {
        const char* name;
        const char* diffuse;
        const char* bump;
        const char* transparent;
        const char* kind;
    };
    // The words of the name decide first, then the files present. Marble wins over parallax, and
    // "normalmicroscope" is not taken for "microscope" although it contains it. Parallax needs a
    // height file and falls back to moMaterialNo without one, while parallaxspecial makes do with
    // the bump file. A path that climbs out of its folder yields no texture, so "escape" ends as
    // moMaterialNo too.
    const Case cases[] = {
        {"wood", "t/d.png", "", "", "moMaterialTexture"},
        {"nothing", "", "", "", "moMaterialNo"},
        {"microscope cells", "t/d.png", "", "", "moMaterialMicroscopy"},
        {"parallax wall", "t/d.png", "", "t/h.png", "moMaterialParallax"},
        {"parallax without height", "t/d.png", "", "", "moMaterialNo"},
        {"parallaxspecial floor", "t/d.png", "t/n.png", "", "moMaterialParallax"},
        {"marble parallax", "", "", "", "moMaterialMarble"},
        {"normalmicroscope skin", "t/d.png", "t/n.png", "", "moMaterialNormalMicroscopy"},
        {"escape", "../../etc/passwd", "", "", "moMaterialNo"},
    };
    for (const Case& c : cases) {
        moFbxMesh mesh;
        mesh.materialName = c.name;
        mesh.hasMaterial = true;
        mesh.diffuseFile = c.diffuse;
        mesh.bumpFile = c.bump;
        mesh.transparentFile = c.transparent;
        moAMaterial* material = createMaterial(mesh);
        ASSERT_NE(material, nullptr) << c.name;
        EXPECT_EQ(material->getType()->getName(), c.kind) << c.name;
    }
    // Shared by name; "NoMaterial" is one object; parallax materials listed.
    moFbxMesh again;
    again.materialName = "wood";
    again.hasMaterial = true;
    // The second "wood" names no diffuse file and still gets the textured material, so the lookup
    // by name comes before the choice of a kind.
    EXPECT_EQ(createMaterial(again), materialManager.getManagedObject("wood"));
    EXPECT_EQ(materialManager.getManagedObject("NoMaterial"), createMaterial(moFbxMesh{}));
    // The two are "parallax wall" and "parallaxspecial floor". The marble one and the one without
    // a height file became other kinds and are not listed.
    EXPECT_EQ(parallaxMaterials.size(), 2u);
}

TEST_F(ImportTest, TexturePathsInWindowsFormAreCheckedAndFoundBesideTheScene) {
    struct PathCase {
        const char* path;
        bool safe;
    };
    // Backslashes count as separators here, so Windows paths follow the same rules: a drive letter
    // is refused with or without a slash after it, and so are a path that climbs above its start
    // and a network share.
    for (const PathCase c : {PathCase{"textures\\sub\\x.png", true},
                             {"C:/art/x.png", false},
                             {"C:\\art\\x.png", false},
                             {"d:x.png", false},
                             {"a\\..\\..\\x.png", false},
                             {"\\\\server\\share\\x.png", false}}) {
        std::string reason;
        EXPECT_EQ(moIsSafeTexturePath(c.path, reason), c.safe) << c.path;
    }
    // A texture written with a path of the machine the scene was made on is
    // looked for by its name beside the scene file.
    moWritePng((dir / "bricks.png").string(), 2, 2, std::vector<std::uint8_t>(16, 200));
    struct Case {
        const char* material;
        const char* diffuse;
        bool found;
    };
    // Every case needs its own material name, because createMaterial returns an existing material
    // of that name and would never look at the second path.
    for (const Case c : {Case{"drive", "C:\\art\\bricks.png", true},
                         {"up", "..\\..\\bricks.png", true},
                         {"share", "\\\\server\\share\\bricks.png", true},
                         {"gone", "C:\\art\\missing.png", false}}) {
        moFbxMesh mesh;
        mesh.materialName = c.material;
        mesh.hasMaterial = true;
        mesh.diffuseFile = c.diffuse;
        // The first three paths are not usable as they stand, so the texture can only be found by
        // joining this folder with the last part of the path.
        mesh.sceneFolder = dir.string();
        testing::internal::CaptureStderr();
        moAMaterial* material = createMaterial(mesh);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(material, nullptr);
        if (c.found) {
            EXPECT_EQ(material->getType()->getName(), "moMaterialTexture") << c.diffuse;
            auto* textured = static_cast<moMaterialTexture*>(material);
            ASSERT_NE(textured->getTexture(), nullptr);
            EXPECT_NE(textured->getTexture()->getTexture(), nullptr) << c.diffuse;
            EXPECT_TRUE(err.empty()) << err;
        } else {
            EXPECT_EQ(material->getType()->getName(), "moMaterialNo");
            // A texture that cannot be found costs one line that names the file, and the mesh
            // still gets a material.
            EXPECT_NE(err.find("missing.png"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
}

TEST_F(ImportTest, BadFilesLeaveTheSceneAsItWas) {
    const std::string random = (dir / "random.fbx").string();
    {
        // The inner block closes the stream, so the bytes are on disk before the file is read.
        // They come from a formula, so each run tests the same content.
        std::ofstream out(random, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 7919) % 251));
    }
    FbxSceneData data;
    data.models.push_back(model("only", FbxModelData::Kind::null));
    const std::string good = write(data, "good.fbx");
    std::string truncated = (dir / "truncated.fbx").string();
    {
        // Half of a valid file begins correctly, so the fault shows only once the reader is past
        // the start.
        std::ifstream in(good, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream out(truncated, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    const std::string fbx6 = (dir / "old.fbx").string();
    std::ofstream(fbx6) << "; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n FBXHeaderVersion: "
                           "1003\n FBXVersion: 6100\n}\n";
    // All four imports share one scene, so a node left behind by one path would also be noticed at
    // the next.
    for (const std::string& path : {(dir / "missing.fbx").string(), random, truncated, fbx6}) {
        LogCapture log;
        testing::internal::CaptureStdout();
        load(path);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.count("FBX Fileload fehlgeschlagen..."), 1) << path;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // output begins with the text.
        EXPECT_EQ(printed.rfind("Call to KFbxImporter::Initialize() failed.\nError returned: ", 0),
                  0u)
            << path;
        EXPECT_TRUE(scene.getRootNode()->getChildren().empty()) << path;
    }
}

// A file read ahead on another thread opens as the same file read in place:
// the same nodes and takes, or the same reason it cannot be read; it is
// taken once, and a later open reads the file again.
TEST_F(ImportTest, AFileReadAheadOpensAsTheFileReadInPlace) {
    FbxSceneData data;
    data.models.push_back(model("first", FbxModelData::Kind::null));
    data.models.push_back(model("second", FbxModelData::Kind::null));
    const std::string good = write(data, "ahead.fbx");
    const std::string random = (dir / "random.fbx").string();
    {
        std::ofstream out(random, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 7919) % 251));
    }
    // Puts success, error text, top-level nodes and takes into one string, so a single comparison
    // serves files that open and files that do not.
    const auto read = [](const std::string& path) {
        moFbxFile file;
        std::string error;
        const bool ok = file.open(path, error);
        std::string text = (ok ? "ok " : "failed ") + error + ":";
        for (const auto& c : file.getRoot().children)
            text += " " + c->name;
        for (const std::string& take : file.getTakeNames())
            text += " take " + take;
        return text;
    };
    for (const std::string& path : {good, random, (dir / "missing.fbx").string()}) {
        const std::string inPlace = read(path);
        // The first read after this may use what was read ahead and the second finds it already
        // taken; both must equal the plain read made before.
        moFbxFile::readAhead(path);
        EXPECT_EQ(read(path), inPlace) << path;
        EXPECT_EQ(read(path), inPlace) << path; // read in place again
    }
    EXPECT_EQ(read(good), "ok : first second");
    // What is read ahead and never opened is dropped.
    moFbxFile::readAhead(good);
    // The file must still open normally afterwards, so dropping the stored result may not leave
    // the path in a half-finished state.
    moFbxFile::dropReadAhead();
    EXPECT_EQ(read(good), "ok : first second");
}

// Found by the media-fault matrix: the reader took a scene file of any size
// (and a folder) whole. Beyond 256 MB it is refused unread.
TEST(FbxFile, RefusesAHugeFileOrAFolderUnread) {
    const std::filesystem::path dir = scratchDirectory("fbx-huge");
    {
        std::ofstream out(dir / "huge.fbx", std::ios::binary);
        // Writing one byte at offset 2 GiB - 1 makes the file exactly 2 GiB long, eight times the
        // limit. The ll suffix makes the shift 64 bits wide, since the result does not fit a
        // 32-bit int.
        out.seekp((2ll << 30) - 1);
        out.put('\0'); // sparse: takes no disk
    }
    // A folder with the extension of a scene file can only be told apart by its type on disk, not
    // by its name.
    std::filesystem::create_directories(dir / "folder.fbx");
    for (const char* name : {"huge.fbx", "folder.fbx"}) {
        moFbxFile file;
        std::string error;
        EXPECT_FALSE(file.open((dir / name).string(), error)) << name;
        EXPECT_TRUE(
            error.starts_with(std::string(name) == "huge.fbx" ? "too large" : "not a regular file"))
            << error;
    }
    std::filesystem::remove_all(dir);
}

// Found by fuzzing: 60 compressed bytes claiming 134 million polygon indices
// made the reader take 4 GB and 30 s. An array may claim no more than its
// bytes can hold, and no count may wrap round to a small size.
TEST(FbxFile, RefusesArraysThatDoNotHoldWhatTheyClaim) {
    FbxSceneData data;
    FbxModelData box = model("box", FbxModelData::Kind::mesh);
    box.mesh = fbxCube(0.5);
    data.models.push_back(box);
    const std::vector<FbxNode> document = buildFbxDocument(data);
    const std::vector<std::uint8_t> compressed = fbxBinaryBytes(document);
    // SIZE_MAX as the second argument keeps every array uncompressed, so the same document exists
    // in both encodings; the assertions on the encoding word below confirm it.
    const std::vector<std::uint8_t> plain = fbxBinaryBytes(document, SIZE_MAX);
    // The first property of a record: type, count, encoding, stored bytes, data.
    const auto property = [](const std::vector<std::uint8_t>& bytes, const std::string& name) {
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        EXPECT_NE(at, bytes.end()) << name;
        // Gives the offset just past the name, where the type byte stands. From there the count is
        // at +1, the encoding at +5 and the stored size at +9.
        return static_cast<std::size_t>(at - bytes.begin()) + name.size();
    };
    const auto word = [](const std::vector<std::uint8_t>& bytes, std::size_t at) {
        std::uint32_t value = 0;
        // The words are little-endian, lowest byte first, and are put together byte by byte
        // because they need not be aligned.
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t{bytes[at + i]} << (8 * i);
        return value;
    };
    const auto setWord = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    const std::size_t indices = property(compressed, "PolygonVertexIndex");
    const std::size_t plainIndices = property(plain, "PolygonVertexIndex");
    ASSERT_EQ(compressed[indices], 'i');
    ASSERT_EQ(word(compressed, indices + 5), 1u) << "the indices are compressed";
    ASSERT_EQ(word(plain, plainIndices + 5), 0u) << "the indices are stored plain";
    const std::uint32_t indexCount = word(compressed, indices + 1);
    // The compressed size is read from the file rather than written into the expected text, since
    // it depends on how well the compressor did.
    const std::string stored = std::to_string(word(compressed, indices + 9));
    // For the cube's 24 indices this is 1073741848, and times 4 it is 4294967392, or 2^32 + 96.
    // Cut to 32 bits it would look like the correct 96 bytes.
    const std::uint32_t wraps = indexCount + (1u << 30); // times 4: the same in 32 bits

    struct Case {
        const char* what;
        // A reference to one of the two byte vectors above. The loop copies it before change edits
        // it, so each case starts from the file as written.
        const std::vector<std::uint8_t>& bytes;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::string reason; // empty: the file opens
    };
    // The two unchanged files show that the checks do not refuse valid arrays. A plain array must
    // store exactly what it claims: 25 indices are 100 bytes against 96. A compressed one is
    // measured by what its bytes could expand to, so 134217752 indices, or 536871008 bytes, are
    // refused.
    const Case cases[] = {
        {"compressed, as written", compressed, [](auto&) {}, ""},
        {"plain, as written", plain, [](auto&) {}, ""},
        {"compressed, a hundred million indices claimed", compressed,
         [&](auto& b) { setWord(b, indices + 1, 134217752); },
         "damaged array in PolygonVertexIndex: claims 536871008 bytes of values, more than its " +
             stored + " compressed bytes can hold"},
        {"compressed, a count that wraps", compressed,
         [&](auto& b) { setWord(b, indices + 1, wraps); },
         "damaged array in PolygonVertexIndex: claims 4294967392 bytes of values, more than its " +
             stored + " compressed bytes can hold"},
        {"plain, one index more claimed", plain,
         [&](auto& b) { setWord(b, plainIndices + 1, indexCount + 1); },
         "damaged array in PolygonVertexIndex: claims 100 bytes of values and stores 96"},
        {"plain, a count that wraps", plain, [&](auto& b) { setWord(b, plainIndices + 1, wraps); },
         "damaged array in PolygonVertexIndex: claims 4294967392 bytes of values and stores 96"},
    };
    const std::filesystem::path dir = scratchDirectory("fbx-arrays");
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = c.bytes;
        c.change(bytes);
        const std::filesystem::path path = dir / "scene.fbx";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // it is opened below. Each case overwrites the one before.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        moFbxFile file;
        std::string error;
        EXPECT_EQ(file.open(path.string(), error), c.reason.empty()) << c.what << ": " << error;
        // Compares the whole text, so a file refused for some other reason does not pass.
        EXPECT_EQ(error, c.reason) << c.what;
    }
    moFbxFile found;
    std::string error;
    // A stored sample file with the same claim, read as it is, so this check does not depend on
    // the writer or on the edits above.
    EXPECT_FALSE(
        found.open(std::string(MORROWLIGHT_FIXTURES) + "/fuzz/scene-claimed-indices.fbx", error));
    EXPECT_EQ(error, "damaged array in PolygonVertexIndex: claims 536871008 bytes of values, "
                     "more than its 60 compressed bytes can hold");
    std::filesystem::remove_all(dir);
}
