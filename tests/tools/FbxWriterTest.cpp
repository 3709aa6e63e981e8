// The FBX writer's files read back by Assimp, the reader the engine imports
// with: structure, names, meshes, materials and textures survive, in both
// the binary and the ASCII form.
#include "fbx/FbxWriter.h"
#include "fbx/FbxScene.h"
#include "support/FbxFixtures.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Five models at indices 0 to 4: group, box, box2, camera1 and sun. Parents, materials and takes
// refer to entries by index, so reordering the pushes means renumbering them, and the numbers the
// test expects follow from these values.
FbxSceneData sample() {
    FbxSceneData scene;
    scene.materials.push_back({"marble blue", "textures/marble.png", "textures/marble_n.png", ""});
    FbxModelData group;
    group.name = "group";
    group.translation = {1, 2, 3};
    scene.models.push_back(group);
    FbxModelData box;
    box.name = "box";
    box.parent = 0;
    box.kind = FbxModelData::Kind::mesh;
    box.translation = {0, 0.5, 0};
    box.scaling = {2, 2, 2};
    box.mesh = fbxCube(0.5);
    box.material = 0;
    scene.models.push_back(box);
    // Copies the mesh, scaling and material as well, so box2 differs from box only in name, parent
    // and position. Parent -1 puts it at the top level, where the test looks for it.
    FbxModelData second = box;
    second.name = "box2";
    second.parent = -1;
    second.translation = {-4, 0, 0};
    scene.models.push_back(second);
    FbxModelData camera;
    camera.name = "camera1";
    camera.kind = FbxModelData::Kind::camera;
    // Unlike parent, the target is given by name and not by index.
    camera.lookAtTarget = "box2";
    scene.models.push_back(camera);
    FbxModelData light;
    light.name = "sun";
    light.kind = FbxModelData::Kind::light;
    light.color = {1.0, 0.5, 0.25};
    scene.models.push_back(light);
    // Two takes; the last one moves box2 along x over ten frames and turns
    // it 90 degrees about y.
    for (const char* name : {"first", "second"}) {
        FbxTakeData take;
        take.name = name;
        // Far longer than the keys, which end at frame 9 or 0.375 seconds, so the test's duration
        // check depends on the stop time and not on the last key.
        take.stopSeconds = 4.8;
        FbxModelAnimation moving;
        moving.model = 2;
        const bool last = std::string(name) == "second";
        for (int f = 0; f < 10; ++f) {
            moving.frames.push_back(f);
            const float t = static_cast<float>(f);
            // The order is translation, rotation, scaling, each as x, y, z. In the last take frame
            // 7 gives x = 7 and frame 9 a y rotation of 90 degrees. The first take runs x
            // backwards without turning, so mixed-up takes would fail the key checks.
            const float channels[9] = {last ? t : -t, 0, 0, 0, last ? 10 * t : 0, 0, 1, 1, 1};
            for (int c = 0; c < 9; ++c)
                moving.values[static_cast<std::size_t>(c)].push_back(channels[c]);
        }
        take.models.push_back(moving);
        scene.takes.push_back(take);
    }
    return scene;
}

// Looks at direct children only and answers the first match, or null when there is none. A null
// node also gives null, so the result of a failed lookup can be passed in.
const aiNode* child(const aiNode* node, const char* name) {
    for (unsigned i = 0; node != nullptr && i < node->mNumChildren; ++i) {
        if (std::strcmp(node->mChildren[i]->mName.C_Str(), name) == 0)
            return node->mChildren[i];
    }
    return nullptr;
}

class FbxWriterTest : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(FbxWriterTest, AssimpReadsTheSceneBack) {
    const bool binary = GetParam();
    // The process id keeps parallel test processes apart; within one process the two forms use
    // different file names.
    const fs::path dir = fs::path(testing::TempDir()) / ("fbx_writer_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / (binary ? "sample.fbx" : "sample_ascii.fbx");
    std::string error;
    const auto document = buildFbxDocument(sample());
    ASSERT_TRUE(binary ? writeFbxBinary(file.string(), document, error)
                       : writeFbxAscii(file.string(), document, error))
        << error;

    // The importer owns the scene it returns, so it has to live until the last check.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    const aiNode* group = child(scene->mRootNode, "group");
    ASSERT_NE(group, nullptr);
    EXPECT_NE(child(scene->mRootNode, "box2"), nullptr);
    const aiNode* box = child(group, "box");
    ASSERT_NE(box, nullptr);
    // Assimp keeps the translation in the fourth column: a4, b4 and c4 are x, y and z.
    EXPECT_FLOAT_EQ(group->mTransformation.a4, 1.0f);
    EXPECT_FLOAT_EQ(group->mTransformation.b4, 2.0f);
    EXPECT_FLOAT_EQ(group->mTransformation.c4, 3.0f);
    EXPECT_FLOAT_EQ(box->mTransformation.a1, 2.0f);
    // Relative to the group: y is the box's own 0.5, not 2.5 with the group's 2 added.
    EXPECT_FLOAT_EQ(box->mTransformation.b4, 0.5f);
    ASSERT_EQ(box->mNumMeshes, 1u);
    const aiMesh* mesh = scene->mMeshes[box->mMeshes[0]];
    // Triangulation splits the cube's six quads into twelve triangles, but their 6 * 4 = 24
    // corners keep one vertex each.
    EXPECT_EQ(mesh->mNumFaces, 12u);
    EXPECT_EQ(mesh->mNumVertices, 24u); // one per polygon corner
    ASSERT_TRUE(mesh->HasNormals());
    ASSERT_TRUE(mesh->HasTextureCoords(0));
    const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
    aiString name, diffuse, bump;
    material->Get(AI_MATKEY_NAME, name);
    EXPECT_STREQ(name.C_Str(), "marble blue");
    EXPECT_EQ(material->GetTexture(aiTextureType_DIFFUSE, 0, &diffuse), aiReturn_SUCCESS);
    EXPECT_STREQ(diffuse.C_Str(), "textures/marble.png");
    // The writer's "Bump" channel arrives as Assimp's height texture type.
    EXPECT_EQ(material->GetTexture(aiTextureType_HEIGHT, 0, &bump), aiReturn_SUCCESS);
    EXPECT_STREQ(bump.C_Str(), "textures/marble_n.png");

    // The camera names its target in its metadata; the light has its colour.
    const aiNode* cameraNode = child(scene->mRootNode, "camera1");
    ASSERT_NE(cameraNode, nullptr);
    ASSERT_EQ(scene->mNumCameras, 1u);
    EXPECT_STREQ(scene->mCameras[0]->mName.C_Str(), "camera1");
    aiString target;
    ASSERT_NE(cameraNode->mMetaData, nullptr);
    EXPECT_TRUE(cameraNode->mMetaData->Get("LookAtTarget", target));
    EXPECT_STREQ(target.C_Str(), "box2");
    ASSERT_EQ(scene->mNumLights, 1u);
    EXPECT_STREQ(scene->mLights[0]->mName.C_Str(), "sun");
    EXPECT_FLOAT_EQ(scene->mLights[0]->mColorDiffuse.g, 0.5f);

    // Both takes arrive; the last one's keys are those written, in frames
    // at 24 per second.
    ASSERT_EQ(scene->mNumAnimations, 2u);
    // Takes are expected in the order they were written, so index 1 is "second".
    const aiAnimation* last = scene->mAnimations[1];
    EXPECT_STREQ(last->mName.C_Str(), "second");
    EXPECT_DOUBLE_EQ(last->mTicksPerSecond, 24.0);
    EXPECT_NEAR(last->mDuration / last->mTicksPerSecond, 4.8, 1e-6);
    const aiNodeAnim* channel = nullptr;
    for (unsigned i = 0; i < last->mNumChannels; ++i) {
        if (std::strcmp(last->mChannels[i]->mNodeName.C_Str(), "box2") == 0)
            channel = last->mChannels[i];
    }
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->mNumPositionKeys, 10u);
    EXPECT_NEAR(channel->mPositionKeys[7].mTime, 7.0, 1e-6);
    EXPECT_FLOAT_EQ(channel->mPositionKeys[7].mValue.x, 7.0f);
    ASSERT_EQ(channel->mNumRotationKeys, 10u);
    // 90 degrees about y at frame 9.
    const aiQuaternion& q = channel->mRotationKeys[9].mValue;
    // A quaternion holds the sine of half the angle, here sin 45 degrees = sqrt(0.5). The absolute
    // value is needed because q and -q are the same rotation.
    EXPECT_NEAR(std::abs(q.y), std::sqrt(0.5), 1e-4);
    fs::remove_all(dir);
}

// Names the two runs by their form in place of the default /0 and /1.
INSTANTIATE_TEST_SUITE_P(Forms, FbxWriterTest, testing::Values(true, false),
                         [](const auto& form) { return form.param ? "Binary" : "Ascii"; });
