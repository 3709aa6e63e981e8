#pragma once
// A current scene with the nodes the demo looks up, for tests of the demo
// command that call it directly instead of through frames.
#include "core/moCommandQueue.h"
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "demo/moDemoScene.h"
#include "geometry/moRenderableMesh.h"
#include "physics/moPhysXManager.h"
#include "physics/moPhysXScene.h"
#include "render/moMaterialTexture.h"
#include "render/moStandardSchema.h"
#include "scene/moCamera.h"
#include "scene/moStaticTransformation.h"
#include "support/SourceTreeFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

inline constexpr const char* demoPartNames[] = {"ParallaxScene", "SphereScene", "VolumeScene",
                                                "OctopusScene",  "TunnelScene", "StroemungsScene",
                                                "WuerfelScene",  "EndeScene"};
inline constexpr const char* demoTemplateNames[] = {
    "swarmchef",   "spline1",         "spline2", "spline3",  "octopuscenter", "octopusarm",
    "blutkoerper", "stroemungsboden", "sky1",    "aderwand", "boden2"};

// A current scene with the nodes the demo looks up, in the roles the scene
// file gives them: part groups, templates with a material, cameras.
class DemoSceneFixture : public SourceTreeFixture {
protected:
    void SetUp() override {
        SourceTreeFixture::SetUp();
        frameTime = 0.0f;
        for (bool& key : keyState)
            key = false;
        physics = moPhysXManager::getInstance()->createPhysicsScene({{0, -9.8f, 0}}, &scene);
        scene.setSchema(&schema);
    }
    void TearDown() override {
        delete moPhysXManager::existingInstance();
        for (bool& key : keyState)
            key = false;
        frameTime = 0.0f;
        SourceTreeFixture::TearDown();
    }

    template <class T> T* add(const std::string& name, moNode* parent = nullptr) {
        auto* node = nodeManager.manageNew<T>();
        node->setName(name);
        node->setTransformation(transformationManager.manageNew<moStaticTransformation>());
        (parent != nullptr ? parent : scene.getRootNode())->addChild(node);
        return node;
    }
    void addTemplates(const std::set<std::string>& leaveOut = {}) {
        for (const char* name : demoPartNames)
            if (!leaveOut.contains(name))
                add<moNode>(name);
        for (const char* name : demoTemplateNames) {
            if (leaveOut.contains(name))
                continue;
            auto* node = add<moRenderableMesh>(name);
            node->setMaterial(materialManager.manageNew<moMaterialTexture>());
        }
        for (int k = 1; k <= 7; ++k)
            if (!leaveOut.contains("Kamera" + std::to_string(k)))
                add<moCamera>("Kamera" + std::to_string(k));
        for (int k = 1; k <= 6; ++k)
            add<moCamera>("Licht" + std::to_string(k));
    }
    // Runs the demo command once, keeping the fired events.
    void run(moDemoScene& demo) {
        demo.setEventObserver([this](float, float, int event) { fired.push_back(event); });
        demo.execute();
        // The demo re-added itself for the next frame; this test calls it.
        moCommandQueue* queue = scene.getUpdateQueue();
        EXPECT_GE(queue->nextSize(), 1u);
        queue->swapQueues();
        queue->clearCurrent();
    }

    moStandardSchema schema;
    moPhysXScene* physics = nullptr;
    std::vector<int> fired;
};
