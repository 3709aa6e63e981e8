#pragma once

#include "scene/moARenderableNode.h"

class moMesh;

// A renderable node that draws one mesh with the shaders its material bound.
class moRenderableMesh : public moARenderableNode {
    MO_REGISTERED_CLASS(moRenderableMesh, moARenderableNode)

public:
    moRenderableMesh() = default;
    ~moRenderableMesh() override = default;

    void render() override;
    // The mesh's box.
    bool getLocalBounds(moViewBox& box) const override;
    virtual void setMesh(moMesh* mesh) { mesh_ = mesh; }
    moMesh* getMesh() const { return mesh_; }

protected:
    moMesh* mesh_ = nullptr;
};
