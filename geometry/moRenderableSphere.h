#pragma once

#include "geometry/moRenderableMesh.h"

// A sphere drawn by ray casting in the pixel stage inside a proxy cube shared
// by all spheres; it writes the sphere's true depth.
class moRenderableSphere : public moRenderableMesh {
    MO_REGISTERED_CLASS(moRenderableSphere, moRenderableMesh)

public:
    moRenderableSphere();
    ~moRenderableSphere() override = default;

    // Refused: a sphere always draws the shared proxy.
    void setMesh(moMesh* mesh) override;
    void setRadius(float radius) { radius_ = radius; }
    float getRadius() const { return radius_; }
    void render() override;
    // The proxy cube scaled to the radius, as the vertex stage draws it.
    bool getLocalBounds(moViewBox& box) const override;

private:
    float radius_ = 1.0f;
};
