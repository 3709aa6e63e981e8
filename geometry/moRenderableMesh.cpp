/*
 * Passes drawing and the bounds query on to an optional mesh; without one, nothing is drawn and no
 * box is reported.
 */
#include "geometry/moRenderableMesh.h"

#include "geometry/moMesh.h"

void moRenderableMesh::render() {
    if (mesh_ != nullptr)
        mesh_->draw();
}

bool moRenderableMesh::getLocalBounds(moViewBox& box) const {
    if (mesh_ == nullptr)
        return false;
    box = {{mesh_->boundsMin.x, mesh_->boundsMin.y, mesh_->boundsMin.z},
           {mesh_->boundsMax.x, mesh_->boundsMax.y, mesh_->boundsMax.z}};
    return true;
}
