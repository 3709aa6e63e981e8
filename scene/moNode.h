#pragma once

#include "core/moBase.h"

#include <string>
#include <vector>

class moATransformation;
class moMatrix;

// A named element of the scene graph with a parent, ordered children, an
// enabled flag and an optional transformation. A node owns neither its
// children nor its transformation (the resource stores do).
class moNode : public moBase {
    MO_REGISTERED_CLASS(moNode, moBase)

public:
    moNode() = default;
    ~moNode() override = default;
    moNode(const moNode&) = delete;
    moNode& operator=(const moNode&) = delete;

    // Stores t and tells it its node.
    virtual void setTransformation(moATransformation* t);
    moATransformation* getTransformation() const { return transformation_; }
    // The transformation's stored (world) matrix, or null without one.
    moMatrix* getWorldMatrix() const;

    const std::vector<moNode*>& getChildren() const { return children_; }
    moNode* getParent() const { return parent_; }
    // Appends child and makes this its parent; the child is not detached from
    // a previous parent and duplicates are not checked.
    void addChild(moNode* child);

    void setName(const std::string& name);
    const std::string& getName() const { return name_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Depth-first pre-order search by exact name; null when nothing matches.
    moNode* findNode(std::string_view name);

private:
    bool enabled_ = true;
    moNode* parent_ = nullptr;
    std::vector<moNode*> children_;
    moATransformation* transformation_ = nullptr;
    std::string name_;
};
