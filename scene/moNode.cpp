/*
 * Keeps the links of the scene tree, setting both sides together: a child learns its parent, and a
 * transformation its node. The name search recurses through the children in order and stops at the
 * first match.
 */
#include "scene/moNode.h"

#include "core/moDebugLog.h"
#include "scene/moATransformation.h"

void moNode::setTransformation(moATransformation* t) {
    transformation_ = t;
    if (t != nullptr)
        t->setNode(this);
}

moMatrix* moNode::getWorldMatrix() const {
    return transformation_ != nullptr ? transformation_->getMatrix() : nullptr;
}

void moNode::addChild(moNode* child) {
    child->parent_ = this;
    children_.push_back(child);
}

void moNode::setName(const std::string& name) {
    name_ = name;
    debugLog(name_);
}

moNode* moNode::findNode(std::string_view name) {
    if (name_ == name)
        return this;
    for (moNode* child : children_) {
        if (moNode* found = child->findNode(name))
            return found;
    }
    return nullptr;
}
