#include "geometry/moRenderableMesh.h"

#include "geometry/moMesh.h"

void moRenderableMesh::render() {
    if (mesh_ != nullptr)
        mesh_->draw();
}
