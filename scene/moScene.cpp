/*
 * Runs one frame by executing the four queues in a fixed order, after making the scene current so
 * that commands can look it up while they run. Without a device the begin and end calls are
 * skipped, yet the queues still run.
 */
#include "scene/moScene.h"

#include "core/moFramework.h"
#include "core/moManager.h"
#include "render/device/moDevice.h"

namespace {
moScene* currentScene = nullptr;
}

moScene::moScene() {
    rootNode_.setName("rootNode");
    rootNode_.setTransformation(&rootTransformation_);
}

moScene::~moScene() {
    // A destroyed scene must not stay reachable as the current one.
    if (currentScene == this)
        currentScene = nullptr;
}

moScene* moScene::getCurrentScene() { return currentScene; }

void moScene::execute() {
    currentScene = this;
    updateQueue_.execute();
    moDevice* device = moActiveDevice();
    if (device != nullptr)
        device->BeginScene();
    renderQueue_.execute();
    postEffectQueue_.execute();
    if (device != nullptr)
        device->EndScene();
    endOfFrameQueue_.execute();
    resetQueues();
    moManager::getInstance()->addCommand(this, true);
}

void moScene::addUpdateCommand(moACommand* command, bool nextFrame) {
    updateQueue_.addCommand(command, nextFrame);
}

void moScene::addRenderCommand(moACommand* command, bool nextFrame) {
    // Each target frame has its own falling counter: three commands added for the same frame get
    // priorities 0, -1 and -2.
    int& counter = nextFrame ? nextFrameRenderCounter_ : renderCounter_;
    command->setPriority(counter);
    --counter;
    renderQueue_.addCommand(command, nextFrame);
}

void moScene::addPostEffectCommand(moACommand* command, bool nextFrame) {
    postEffectQueue_.addCommand(command, nextFrame);
}

void moScene::addEndOfFrameCommand(moACommand* command, bool nextFrame) {
    endOfFrameQueue_.addCommand(command, nextFrame);
}

void moScene::resetQueues() {
    renderCounter_ = 0;
    nextFrameRenderCounter_ = 0;
    moCommandQueue* queues[] = {&updateQueue_, &renderQueue_, &postEffectQueue_,
                                &endOfFrameQueue_};
    // Every queue is cleared before any is swapped; clearing after the swap would drop the
    // commands that were waiting for the next frame.
    for (moCommandQueue* queue : queues)
        queue->clearCurrent();
    for (moCommandQueue* queue : queues)
        queue->swapQueues();
}
