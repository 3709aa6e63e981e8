/*
 * Imports a scene file into the engine: opens it, takes the animation length from it, then walks
 * its node tree depth first and builds an engine node and a transformation for each file node. The
 * timeline has to be read before the walk, because the animated transformations take their end
 * frame, frame rate and number of curve samples from the scene's animationLength and
 * animationRate. New objects are handed to the global managers, and animated transformations are
 * also listed in the scene. Keys from the file are resampled into engine curves in one of two
 * ways.
 */
#include "import/moCmdLoadFBXScene.h"

#include "core/moDebugLog.h"
#include "core/moResourceManagers.h"
#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "geometry/moVertex.h"
#include "import/moFbxFile.h"
#include "import/moFbxMaterials.h"
#include "import/moFbxMeshConversion.h"
#include "math/moAnimationCurve.h"
#include "math/moMatrix.h"
#include "render/moAMaterial.h"
#include "scene/moAnimatedLookAtTransformation.h"
#include "scene/moAnimatedTransformation.h"
#include "scene/moCamera.h"
#include "scene/moLight.h"
#include "scene/moScene.h"
#include "scene/moStdTransformation.h"

#include <algorithm>
#include <cstdio>

namespace {
// Pi / 180: the file's angles are in degrees and the dx rotations take radians, so 90 becomes
// about 1.5708.
constexpr float radiansPerDegree = 0.017453292519943295f;
} // namespace

// Multiplies the steps from left to right, as row vectors need: the leftmost matrix acts on a
// point first. With scaling 2, a z rotation of 90 and translation (5, 0, 0), the point (1, 0, 0)
// goes to (2, 0, 0), then (0, 2, 0), and ends at (5, 2, 0). Translating earlier would scale or
// turn the translation as well.
moMatrix moTrsMatrix(const std::array<double, 3>& t, const std::array<double, 3>& r,
                     const std::array<double, 3>& s) {
    dx::Matrix m, step;
    dx::matrixScaling(&m, static_cast<float>(s[0]), static_cast<float>(s[1]),
                      static_cast<float>(s[2]));
    dx::matrixRotationX(&step, static_cast<float>(r[0]) * radiansPerDegree);
    dx::matrixMultiply(&m, &m, &step);
    dx::matrixRotationY(&step, static_cast<float>(r[1]) * radiansPerDegree);
    dx::matrixMultiply(&m, &m, &step);
    dx::matrixRotationZ(&step, static_cast<float>(r[2]) * radiansPerDegree);
    dx::matrixMultiply(&m, &m, &step);
    dx::matrixTranslation(&step, static_cast<float>(t[0]), static_cast<float>(t[1]),
                          static_cast<float>(t[2]));
    dx::matrixMultiply(&m, &m, &step);
    return moMatrix(m);
}

// A null scene and a file that fails to open end in the same log line, with the scene left as it
// was. The file object lives only for this call, so converted nodes must not keep pointers into
// its tree.
void moCmdLoadFBXScene::execute() {
    moFbxFile file;
    if (scene_ != nullptr && loadScene(file)) {
        readTimeline(file);
        convertChildren(file.getRoot(), scene_->getRootNode());
        debugLog("FBX Scene geladen...");
    } else {
        debugLog("FBX Fileload fehlgeschlagen...");
    }
}

bool moCmdLoadFBXScene::loadScene(moFbxFile& file) {
    std::string error;
    if (file.open(fileName_, error))
        return true;
    std::printf("Call to KFbxImporter::Initialize() failed.\n");
    std::printf("Error returned: %s\n\n", error.c_str());
    // stdout may be buffered; flushing it here keeps these lines ahead of the stderr message when
    // both go to one terminal.
    std::fflush(stdout);
    // The user sees why the scene stays empty.
    std::fprintf(stderr, "morrowlight: scene \"%s\" not loaded: %s\n", fileName_.c_str(),
                 error.c_str());
    return false;
}

// A stop value of 48 gives a length of 48 / 24 x 30 = 60, which the animated transformations cut
// to a whole number of frames. The rate is a constant and does not come from the file.
void moCmdLoadFBXScene::readTimeline(const moFbxFile& file) {
    const auto seconds = static_cast<float>(file.getStopSeconds());
    scene_->animationLength = seconds / 24.0f * 30.0f;
    scene_->animationRate = 29.0f;
}

// Each child is converted, attached to parent and then serves as the parent of its own children,
// so the recursion goes as deep as the file's hierarchy. The result is true in every case.
bool moCmdLoadFBXScene::convertChildren(const moFbxNode& fbxParent, moNode* parent) {
    for (const auto& childPointer : fbxParent.children) {
        const moFbxNode& child = *childPointer;
        moNode* node = nullptr;
        const bool camera = child.kind == moFbxNode::Kind::camera;
        switch (child.kind) {
        case moFbxNode::Kind::mesh: {
            auto* mesh =
                static_cast<moRenderableMesh*>(nodeManager.manageObject(new moRenderableMesh()));
            convertMesh(child, mesh);
            node = mesh;
            break;
        }
        case moFbxNode::Kind::camera:
            node = nodeManager.manageObject(new moCamera());
            break;
        case moFbxNode::Kind::light: {
            moLight* light = lightManager.manageObject(new moLight());
            setupLight(child, light);
            scene_->getRootNode()->addChild(light);
            node = light;
            break;
        }
        case moFbxNode::Kind::none:
            node = nodeManager.manageObject(new moNode());
            break;
        }
        moStdTransformation* transformation = nullptr;
        // With fewer than two take nodes the node gets a fixed transformation. Otherwise a camera
        // gets the look-at kind, which is given a target name, and other nodes get nine curves;
        // the static values passed along stand in for channels without keys.
        if (child.takeNodeCount < 2) {
            transformation = static_cast<moStdTransformation*>(
                transformationManager.manageObject(new moStdTransformation()));
        } else {
            transformation = camera ? createAnimatedLookAtTransformation(child, child.translation)
                                    : createAnimatedTransformation(child, child.translation,
                                                                   child.rotation, child.scaling);
            scene_->animatedTransformations.push_back(transformation);
        }
        // Animated transformations get this matrix of the static values as well.
        const moMatrix local = moTrsMatrix(child.translation, child.rotation, child.scaling);
        transformation->setLocalMatrix(local);
        moVec3 origin;
        local.transformPoint(origin, moVec3(0, 0, 0));
        // Scaling and rotation leave the origin in place, so the logged point is the node's
        // translation. Very large coordinates can need more than 96 characters; snprintf then cuts
        // the text.
        char text[96];
        std::snprintf(text, sizeof text, "x=%f, y=%f, z=%f", static_cast<double>(origin.x),
                      static_cast<double>(origin.y), static_cast<double>(origin.z));
        debugLog(text);
        node->setName(child.name);
        node->setTransformation(transformation);
        parent->addChild(node);
        convertChildren(child, node);
    }
    return true;
}

// Gives each of the nine channels its own curve, in the order translation, rotation, scaling, with
// x, y, z in each. node.curves and defaults are indexed by the same number that is cast to
// Channel, so all three orders must agree. A length below 1 gives a frame count of 0 and no keys
// are added.
moStdTransformation* moCmdLoadFBXScene::createAnimatedTransformation(
    const moFbxNode& node, const std::array<double, 3>& t, const std::array<double, 3>& r,
    const std::array<double, 3>& s) {
    auto* transformation = static_cast<moAnimatedTransformation*>(
        transformationManager.manageObject(new moAnimatedTransformation()));
    const int frameCount = static_cast<int>(scene_->animationLength);
    transformation->setEndFrame(static_cast<float>(frameCount));
    transformation->setFrameRate(scene_->animationRate);
    // A search from position 0 can match only at the start, so this tests for the prefix "ton".
    // Such nodes get a key for every frame.
    const bool hold = node.name.rfind("ton", 0) == 0;
    const float defaults[9] = {float(t[0]), float(t[1]), float(t[2]), float(r[0]), float(r[1]),
                               float(r[2]), float(s[0]), float(s[1]), float(s[2])};
    for (int channel = 0; channel < 9; ++channel) {
        moAnimationCurve* curve = animationCurveManager.manageObject(new moAnimationCurve());
        curve->setAngle(channel >= 3 && channel < 6);
        transformation->setCurve(static_cast<moAnimatedTransformation::Channel>(channel), curve);
        sampleCurve(node.curves[static_cast<std::size_t>(channel)], curve, frameCount,
                    defaults[channel], hold);
    }
    return transformation;
}

// Fills only the three translation curves; the node's rotation and scaling keys are not read, and
// the target's name is passed on instead.
moStdTransformation*
moCmdLoadFBXScene::createAnimatedLookAtTransformation(const moFbxNode& node,
                                                      const std::array<double, 3>& t) {
    auto* transformation = static_cast<moAnimatedLookAtTransformation*>(
        transformationManager.manageObject(new moAnimatedLookAtTransformation()));
    transformation->setTargetName(node.cameraTarget);
    const int frameCount = static_cast<int>(scene_->animationLength);
    transformation->setEndFrame(static_cast<float>(frameCount));
    transformation->setFrameRate(scene_->animationRate);
    for (int channel = 0; channel < 3; ++channel) {
        moAnimationCurve* curve = animationCurveManager.manageObject(new moAnimationCurve());
        transformation->setCurve(static_cast<moAnimatedTransformation::Channel>(channel), curve);
        sampleCurve(node.curves[static_cast<std::size_t>(channel)], curve, frameCount,
                    static_cast<float>(t[static_cast<std::size_t>(channel)]), false);
    }
    return transformation;
}

void moCmdLoadFBXScene::sampleCurve(const moFbxCurve& source, moAnimationCurve* target,
                                    int frameCount, float defaultValue, bool holdPerFrame) {
    const int n = source.getKeyCount();
    const auto frame = [&](int k) {
        return static_cast<float>(source.frames[static_cast<std::size_t>(k)]);
    };
    const auto value = [&](int k) { return source.values[static_cast<std::size_t>(k)]; };
    if (!holdPerFrame) {
        // Rounds up to the number of loop passes: 12 frames give (12 + 4) / 5 = 3, for i = 0, 5
        // and 10. The max keeps a negative count from turning into a huge size_t.
        target->reserveKeys(target->getKeyCount() +
                            static_cast<std::size_t>((std::max(frameCount, 0) + 4) / 5));
        // i serves as a key index here, and each key keeps its own frame number. With 8 keys and
        // 20 frames the passes take keys 0, 5, 7 and 7, as the index stops at the last key.
        // Without keys, every pass adds the default at frame 0.
        for (int i = 0; i < frameCount; i += 5) {
            if (n >= 1) {
                const int k = std::min(i, n - 1);
                target->addKey(frame(k), value(k));
            } else {
                target->addKey(0.0f, defaultValue);
            }
        }
        return;
    }
    target->reserveKeys(target->getKeyCount() + static_cast<std::size_t>(std::max(frameCount, 0)));
    // cursor is the next key not yet reached. It moves by at most one key per frame, so keys that
    // fall due together are taken on successive frames. Keys at frames 0 and 3 with values 1 and 2
    // give 1, 1, 1, 2, 2 for frames 0 to 4.
    int cursor = 0;
    for (int f = 0; f < frameCount; ++f) {
        float v = defaultValue;
        if (n >= 1) {
            // cursor keeps growing after the last key is reached; the clamp then picks that key
            // again, so its value holds to the end.
            const int k = std::min(cursor, n - 1);
            if (static_cast<float>(f) >= frame(k)) {
                v = value(k);
                ++cursor;
            } else {
                // Before the first key nothing is defined; its value is held.
                v = value(std::max(cursor - 1, 0));
            }
        }
        target->addKey(static_cast<float>(f), v);
    }
}

// Copies the colour alone; the light is placed by the transformation that convertChildren gives
// it, like other nodes.
bool moCmdLoadFBXScene::setupLight(const moFbxNode& node, moLight* light) {
    light->setColor(moVec3(node.lightColor[0], node.lightColor[1], node.lightColor[2]));
    return true;
}

void moCmdLoadFBXScene::convertMesh(const moFbxNode& node, moRenderableMesh* target) {
    moConvertFbxMesh(node, target);
}
