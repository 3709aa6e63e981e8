/*
 * Builds a view matrix from two sets of translation curves, the camera's own for the eye and the
 * target node's for the point looked at. The target is searched for by name on each update until a
 * usable one is found, then kept.
 */
#include "scene/moAnimatedLookAtTransformation.h"

#include "core/moDebugLog.h"
#include "scene/moScene.h"

bool moAnimatedLookAtTransformation::updateLocal() {
    if (targetNode_ == nullptr) {
        moScene* scene = moScene::getCurrentScene();
        moNode* found = scene != nullptr ? scene->findNode(targetName_) : nullptr;
        if (found == nullptr) {
            debugLog("Camera has no TargetNode");
        } else if (found->getTransformation() == nullptr ||
                   found->getTransformation()->getType() !=
                       getTypeById(moAnimatedTransformation::classId)) {
            // Exactly an animated transformation: its translation curves
            // give the target position.
            debugLog("Camera Target is not OK");
        } else {
            targetNode_ = found;
        }
    }
    if (!playing || targetNode_ == nullptr)
        return false;
    local_.setIdentity();
    // Both positions are sampled at this camera's frame, so the target's own clock and play state
    // have no influence on the view.
    const float f = time * frameRate_;
    eye.set(channelAt(translateX, f), channelAt(translateY, f), channelAt(translateZ, f));
    const auto* t = static_cast<const moAnimatedTransformation*>(targetNode_->getTransformation());
    target.set(t->channelAt(translateX, f), t->channelAt(translateY, f),
               t->channelAt(translateZ, f));
    const dx::Vec3 e = eye.value(), at = target.value(), up{0.0f, 1.0f, 0.0f};
    dx::matrixLookAtLH(&local_.matrix, &e, &at, &up);
    changed_ = true;
    // With 100 frames at 25 per second, frame 100 already counts as past the end: a loop goes on
    // from just after 0, and a single play stops with its time at 0.
    advanceClock(f, true, 0.0f);
    return true;
}
