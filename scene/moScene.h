#pragma once

#include "core/moACommand.h"
#include "core/moCommandQueue.h"
#include "scene/moNode.h"
#include "scene/moStaticTransformation.h"

#include <vector>

class moLight;
class moASchema;

// One world: a root node and four queues that together make one frame —
// update, then (between BeginScene and EndScene) render and post effects,
// then end of frame. After a frame the scene resets its queues and adds
// itself to the manager's queue for the next frame.
class moScene : public moACommand {
    MO_REGISTERED_CLASS(moScene, moACommand)

public:
    moScene();
    ~moScene() override;
    moScene(const moScene&) = delete;
    moScene& operator=(const moScene&) = delete;

    void execute() override;
    // The scene whose execute ran last (null before the first).
    static moScene* getCurrentScene();

    moNode* getRootNode() { return &rootNode_; }
    moNode* findNode(std::string_view name) { return rootNode_.findNode(name); }

    moCommandQueue* getUpdateQueue() { return &updateQueue_; }
    moCommandQueue* getPostEffectQueue() { return &postEffectQueue_; }
    void addUpdateCommand(moACommand* command, bool nextFrame);
    // Render commands added for one frame run in the reverse order of adding.
    void addRenderCommand(moACommand* command, bool nextFrame);
    void addPostEffectCommand(moACommand* command, bool nextFrame);
    void addEndOfFrameCommand(moACommand* command, bool nextFrame);

    moASchema* getSchema() const { return schema_; }
    void setSchema(moASchema* schema) { schema_ = schema; }
    // Drops what waits for the current frame in every queue, then brings the
    // next frame's commands in.
    void resetQueues();

    std::vector<moATransformation*> animatedTransformations;
    float animationLength = 0.0f;
    float animationRate = 0.0f;
    moLight* light = nullptr;
    bool lightingEnabled = false;

private:
    moCommandQueue updateQueue_;
    moCommandQueue renderQueue_;
    moCommandQueue postEffectQueue_;
    moCommandQueue endOfFrameQueue_;
    moStaticTransformation rootTransformation_;
    moNode rootNode_;
    int renderCounter_ = 0;
    int nextFrameRenderCounter_ = 0;
    moASchema* schema_ = nullptr;
};
