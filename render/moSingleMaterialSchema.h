#pragma once

#include "render/moASchema.h"

// A pass that draws every visible node with one material (depth, normal,
// velocity and shadow passes).
class moSingleMaterialSchema : public moASchema {
    MO_REGISTERED_CLASS(moSingleMaterialSchema, moASchema)

public:
    moSingleMaterialSchema() = default;
    void setMaterial(moAMaterial* material) { material_ = material; }
    moAMaterial* getMaterial() const { return material_; }
    void execute() override;
    void executeQueue() override;

private:
    moAMaterial* material_ = nullptr;
};
