#pragma once

#include "math/moVec3.h"
#include "scene/moAnimatedTransformation.h"

#include <string>

class moNode;

// An animated camera view: from its own animated position (translation
// curves) at the animated position of a target node, found by name.
class moAnimatedLookAtTransformation : public moAnimatedTransformation {
    MO_REGISTERED_CLASS(moAnimatedLookAtTransformation, moAnimatedTransformation)

public:
    moAnimatedLookAtTransformation() { inverted = true; }
    ~moAnimatedLookAtTransformation() override = default;

    bool updateLocal() override;
    void setTargetName(const std::string& name) { targetName_ = name; }
    const std::string& getTargetName() const { return targetName_; }
    moNode* getTargetNode() const { return targetNode_; }

    moVec3 eye{17.0f, 18.0f, -10.0f};
    moVec3 target{0.0f, 0.0f, 0.0f};

private:
    moNode* targetNode_ = nullptr;
    std::string targetName_;
    bool changed_ = true;
};
