/*
 * Checks how a scene runs a frame and what the scene graph does in it: command queues, node
 * lookup, transformation updates, cameras and the list of visible nodes. Most tests queue commands
 * or updates, call runSceneFrame and then read matrices, lists or a trace of command names. The
 * flag passed when queueing picks the frame: false means the coming or running one, true the one
 * after. Translations sit in the fourth row of a matrix, which is why so many checks read m[3][0]
 * to m[3][2].
 */
#include "core/moEvent.h"
#include "core/moGlobals.h"
#include "scene/moARenderableNode.h"
#include "scene/moCamera.h"
#include "scene/moLookAtTransformation.h"
#include "scene/moNoFrustumCulling.h"
#include "scene/moStaticTransformation.h"
#include "support/RecordingCommand.h"
#include "support/SceneFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using Trace = std::vector<std::string>;

namespace {

constexpr float pi = 3.14159265f;

// A renderable node that draws nothing.
class QuietNode : public moARenderableNode {
public:
    explicit QuietNode(const std::string& name) { setName(name); }
    void render() override {}
};

// A standard transformation whose local source is a function, counting updates.
class ScriptedTransformation : public moStdTransformation {
public:
    // The result tells whether the local matrix was written. Calls are counted even without a
    // script, so updates says how often the transformation was asked, not how often it moved.
    bool updateLocal() override {
        ++updates;
        if (!script)
            return false;
        script(local_);
        return true;
    }
    std::function<void(moMatrix&)> script;
    int updates = 0;
};

} // namespace

TEST(Scene, AFrameRunsItsQueuesInOrderAndDropsLateCommands) {
    moScene scene;
    Trace trace;
    RecordingCommand update("update", trace), render("render", trace), post("post", trace),
        end("end", trace), late("late", trace), again("again", trace);
    // While the render queue runs, add to the update queue for this frame:
    // that queue has already run, so the command is dropped.
    render.action = [&] { scene.addUpdateCommand(&late, false); };
    // While the update queue runs, add to it for this frame: it runs now.
    update.action = [&] { scene.addUpdateCommand(&again, false); };
    scene.addUpdateCommand(&update, false);
    scene.addRenderCommand(&render, false);
    scene.addPostEffectCommand(&post, false);
    scene.addEndOfFrameCommand(&end, false);
    runSceneFrame(scene);
    // "again" comes directly after "update", before the render queue starts, because a running
    // queue still takes in new commands. "late" is missing.
    EXPECT_EQ(trace, (Trace{"update", "again", "render", "post", "end"}));
    EXPECT_EQ(moScene::getCurrentScene(), &scene);
    trace.clear();
    // The second frame shows that the queues were emptied and that the dropped command was not
    // kept for later.
    runSceneFrame(scene);
    EXPECT_TRUE(trace.empty());
}

TEST(Scene, RenderCommandsOfOneFrameRunInReverseOrder) {
    moScene scene;
    Trace trace;
    RecordingCommand a("A", trace), b("B", trace), c("C", trace), next("next", trace);
    scene.addRenderCommand(&a, false);
    scene.addRenderCommand(&b, false);
    scene.addRenderCommand(&c, false);
    scene.addRenderCommand(&next, true);
    // Each command added to the same frame gets a priority one lower than the last: A has 0, B -1,
    // C -2. The lowest runs first, hence C, B, A.
    EXPECT_EQ(a.getPriority(), 0);
    EXPECT_EQ(c.getPriority(), -2);
    runSceneFrame(scene);
    EXPECT_EQ(trace, (Trace{"C", "B", "A"}));
    trace.clear();
    runSceneFrame(scene);
    EXPECT_EQ(trace, (Trace{"next"}));
}

TEST(Scene, FindNodeSearchesDepthFirstPreOrder) {
    moScene scene;
    // The search includes the root itself.
    EXPECT_EQ(scene.findNode("rootNode"), scene.getRootNode());
    EXPECT_EQ(scene.getRootNode()->getName(), "rootNode");
    moNode a, a1, b, twin1, twin2;
    a.setName("a");
    a1.setName("twin");
    b.setName("b");
    twin2.setName("twin");
    // Both nodes named "twin" lie on the second level, one under a and one under b, so the order
    // in which a and b are added decides which is found.
    scene.getRootNode()->addChild(&a);
    a.addChild(&a1);
    scene.getRootNode()->addChild(&b);
    b.addChild(&twin2);
    EXPECT_EQ(scene.findNode("twin"), &a1); // the parent's earlier child first
    EXPECT_EQ(scene.findNode("b"), &b);
    // Names are compared with their case.
    EXPECT_EQ(scene.findNode("Twin"), nullptr);
    EXPECT_EQ(a1.getParent(), &a);
}

TEST(Transformation, UpdatesComputeParentTimesLocalAndScheduleChildren) {
    moScene scene;
    moNode parentNode, childNode;
    moStdTransformation parent;
    ScriptedTransformation child;
    parentNode.setTransformation(&parent);
    childNode.setTransformation(&child);
    scene.getRootNode()->addChild(&parentNode);
    parentNode.addChild(&childNode);
    moMatrix m;
    m.setIdentity();
    m.translate(1, 0, 0);
    parent.setLocalMatrix(m);
    child.script = [](moMatrix& local) {
        local.setIdentity();
        local.rotateY(pi / 2);
    };
    // Only the parent is scheduled; the child's update has to come from the parent's.
    parent.scheduleUpdate(&scene, false);
    parent.scheduleUpdate(&scene, false); // once per frame
    runSceneFrame(scene);
    EXPECT_EQ(child.updates, 1);
    // Parent on the left: row 4 = (1, 0, 0, 1) x Ry(90°) = (0, 0, -1, 1),
    // where local x parent would give (1, 0, 0, 1).
    const dx::Matrix& w = child.getMatrix()->matrix;
    EXPECT_NEAR(w.m[3][0], 0.0f, 1e-6f);
    EXPECT_NEAR(w.m[3][2], -1.0f, 1e-6f);
    EXPECT_NEAR(w.m[3][3], 1.0f, 1e-6f);
    EXPECT_NEAR(parent.getMatrix()->matrix.m[3][0], 1.0f, 0.0f);
    EXPECT_FALSE(child.isUpdateScheduled()); // reset at the end of the frame
    // The node hands out its transformation's own matrix, so the pointers are equal and not just
    // the values.
    EXPECT_EQ(parentNode.getWorldMatrix(), parent.getMatrix());

    // Continuous and scheduled by its parent: two updates in one frame.
    child.continuousUpdate = true;
    parent.scheduleUpdate(&scene, false);
    runSceneFrame(scene);
    EXPECT_EQ(child.updates, 2);
    parent.scheduleUpdate(&scene, false);
    runSceneFrame(scene);
    EXPECT_EQ(child.updates, 4);

    // Inverse caches follow the matrices.
    const dx::Matrix& inverse = parent.getInverseMatrix()->matrix;
    // The parent moves by 1 along x, so its inverse moves by -1. It is a direct child of the root,
    // so going from its parent's space gives the same value as going from world space.
    EXPECT_NEAR(inverse.m[3][0], -1.0f, 1e-6f);
    EXPECT_EQ(parent.getWorldToNodeMatrix(), parent.getInverseMatrix());
    EXPECT_NEAR(parent.getParentToNodeMatrix()->matrix.m[3][0], -1.0f, 1e-6f);
    // The first argument receives the result. The origin goes to 0 + 1 = 1 in world space and to 0
    // - 1 = -1 in node space.
    moVec3 p;
    parent.transformPointToWorld(p, moVec3(0, 0, 0));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    parent.transformPointToNode(p, moVec3(0, 0, 0));
    EXPECT_NEAR(p.x, -1.0f, 1e-6f);
}

TEST(Transformation, PreviousWorldMatrixHoldsTheFrameBefore) {
    moScene scene;
    moNode node;
    ScriptedTransformation t;
    node.setTransformation(&t);
    scene.getRootNode()->addChild(&node);
    int frame = 0;
    // The variable is captured by reference and is also the loop counter below, so in frame n the
    // local x is n.
    t.script = [&](moMatrix& local) {
        local.setIdentity();
        local.translate(static_cast<float>(frame), 0, 0);
    };
    t.continuousUpdate = true;
    t.scheduleUpdate(&scene, false);
    std::vector<std::pair<float, float>> seen; // (world x, previous x) while rendering
    Trace trace;
    RecordingCommand look("look", trace);
    // Runs in the render queue, after the updates, so it sees the new world matrix beside the
    // previous one. It queues itself for the next frame and so records one pair per frame.
    look.action = [&] {
        seen.emplace_back(t.getMatrix()->matrix.m[3][0], t.getPreviousMatrix()->matrix.m[3][0]);
        scene.addRenderCommand(&look, true);
    };
    scene.addRenderCommand(&look, false);
    for (frame = 1; frame <= 4; ++frame)
        runSceneFrame(scene);
    // The copy scheduled by an update runs at the end of the following frame,
    // so from the third frame on the previous matrix is the frame before's.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].second, 0.0f); // still the initial identity
    // From the second frame on the pairs are (2, 0), (3, 2) and (4, 3). The comparison has to
    // start at index 2, because the 0 at index 1 does not match the first frame's 1.
    for (std::size_t n = 2; n < seen.size(); ++n)
        EXPECT_EQ(seen[n].second, seen[n - 1].first) << "frame " << n + 1;

    // Without keepPrevious the previous matrix stays.
    t.setKeepPrevious(false);
    // The loop has left frame at 5, so the world x still changes from 4 to 5 below. The previous
    // matrix must not follow, not even through the copy that the fourth frame's update had already
    // scheduled.
    const float kept = t.getPreviousMatrix()->matrix.m[3][0];
    runSceneFrame(scene);
    runSceneFrame(scene);
    EXPECT_EQ(t.getPreviousMatrix()->matrix.m[3][0], kept);
}

TEST(Transformation, StaticAndLookAtKinds) {
    moStaticTransformation fixed;
    moMatrix first, second;
    first.setIdentity();
    first.translate(3, 0, 0);
    second.setIdentity();
    fixed.setLocalMatrix(first);
    // The first matrix locks the transformation, so this second one is ignored and x stays 3.
    fixed.setLocalMatrix(second);
    EXPECT_EQ(fixed.getLocalMatrix()->matrix.m[3][0], 3.0f);
    EXPECT_TRUE(fixed.isLocked());

    moLookAtTransformation view;
    EXPECT_TRUE(view.inverted);
    view.eye.set(0, 0, -5);
    view.target.set(0, 0, 0);
    EXPECT_TRUE(view.updateLocal());
    EXPECT_FALSE(view.updateLocal()); // unchanged
    view.update();
    // This kind's matrix leads from world to view space: with the eye at z -5, the world origin
    // lies 5 in front of it.
    EXPECT_NEAR(view.getMatrix()->matrix.m[3][2], 5.0f, 1e-6f);
    // For an inverted transformation the matrix itself is the world-to-node one, where other kinds
    // return their inverse.
    EXPECT_EQ(view.getWorldToNodeMatrix(), view.getMatrix());
    moVec3 eye;
    // Going to world space therefore needs the inverse here, which takes the view origin back to
    // the eye.
    view.transformPointToWorld(eye, moVec3(0, 0, 0)); // the camera position
    EXPECT_NEAR(eye.z, -5.0f, 1e-5f);
    EXPECT_EQ(view.getType()->getParent()->getName(), "moATransformation");
}

TEST(Camera, DefaultsAndSetup) {
    moCamera camera;
    EXPECT_FLOAT_EQ(camera.getNear(), 0.1f);
    EXPECT_FLOAT_EQ(camera.getFar(), 500.0f);
    dx::Matrix expected;
    // The defaults expected here are a field of view of 60 degrees, an aspect of 4:3 and a depth
    // range of 0.1 to 500.
    dx::matrixPerspectiveFovLH(&expected, 3.14159265f / 3.0f, 4.0f / 3.0f, 0.1f, 500.0f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(camera.getProjectionMatrix()->matrix.m[r][c], expected.m[r][c]);
    }
    moLookAtTransformation view;
    view.eye.set(0, 0, -5);
    view.update();
    camera.setTransformation(&view);
    camera.setup();
    dx::Matrix viewProjection;
    // View on the left, then projection, as row vectors need. Row 4 is checked because the view's
    // translation enters the product there.
    dx::matrixMultiply(&viewProjection, &view.getMatrix()->matrix, &expected);
    EXPECT_FLOAT_EQ(camera.getViewProjectionMatrix()->matrix.m[3][2], viewProjection.m[3][2]);
    EXPECT_FLOAT_EQ(camera.getViewProjectionMatrix()->matrix.m[3][3], viewProjection.m[3][3]);
    EXPECT_TRUE(moIsKindOf<moNode>(&camera));
}

TEST(Culling, ListsEnabledRenderablesInPreOrderOncePerFrame) {
    moScene scene;
    moCamera camera;
    moNoFrustumCulling culling;
    culling.setCamera(&camera);
    QuietNode r1("r1"), r2("r2"), r3("r3"), hidden("hidden"), twice("twice");
    moNode group, disabledGroup;
    scene.getRootNode()->addChild(&r1);
    r1.addChild(&r2);
    scene.getRootNode()->addChild(&group); // not renderable, but its child is
    group.addChild(&r3);
    scene.getRootNode()->addChild(&disabledGroup);
    disabledGroup.addChild(&hidden);
    // Disabling a group hides its whole subtree: hidden is itself enabled but must not be listed.
    disabledGroup.setEnabled(false);
    scene.getRootNode()->addChild(&twice);
    scene.getRootNode()->addChild(&twice);
    scene.getRootNode()->addChild(&camera); // a camera is a node, not renderable

    scene.addUpdateCommand(&culling, false);
    scene.addUpdateCommand(&culling, false); // a second pass reuses the list
    runSceneFrame(scene);
    // r3 is listed although its group is not renderable, and twice appears two times because it
    // was added as a child two times. The second culling pass adds no further entries.
    const std::vector<moARenderableNode*> expected{&r1, &r2, &r3, &twice, &twice};
    EXPECT_EQ(camera.visibleNodes, expected);

    // Running the frame leaves the list filled; it takes the frame-end event to empty it, and only
    // then does the next pass build a new one.
    moManagerEvent frameEnd(moManager::getInstance(), EV_FRAME_END);
    moManager::getInstance()->dispatchEvent(&frameEnd);
    EXPECT_TRUE(camera.visibleNodes.empty());
    r1.setEnabled(false);
    scene.addUpdateCommand(&culling, false);
    runSceneFrame(scene);
    // With r1 disabled its child r2 drops out as well, although r2 is still enabled.
    EXPECT_EQ(camera.visibleNodes, (std::vector<moARenderableNode*>{&r3, &twice, &twice}));
}
