#pragma once

#include "geometry/moMesh.h"
#include "geometry/moRenderableMesh.h"
#include "math/moVec3.h"

// A box of a given size centred on its node: 24 vertices with normals and
// texture coordinates, front faces outside.
class moBoxNode : public moRenderableMesh {
    MO_REGISTERED_CLASS(moBoxNode, moRenderableMesh)

public:
    moBoxNode();
    ~moBoxNode() override = default;

    void setSize(const moVec3& size);
    void setSize(float x, float y, float z) { setSize(moVec3(x, y, z)); }

private:
    moMesh box_;
};
