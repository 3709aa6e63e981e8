#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moShaderCode.h"

// A vertex or pixel shader object (IDirect3DVertexShader9 / IDirect3DPixelShader9).
class moDeviceShader final : public moDeviceResource {
public:
    moShaderStage getStage() const { return code_->getStage(); }
    unsigned getProgram() const { return code_->getProgram(); }
    const moShaderCode* getCode() const { return code_; }

private:
    friend class moDevice;
    moDeviceShader(moDevice* device, moShaderCode* code) : moDeviceResource(device), code_(code) {
        code_->AddRef();
    }
    ~moDeviceShader() override { code_->Release(); }
    moShaderCode* code_;
};
