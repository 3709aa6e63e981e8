#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moShaderCode.h"

// A vertex or pixel shader object (IDirect3DVertexShader9 / IDirect3DPixelShader9).
class moDeviceShader final : public moDeviceResource {
public:
    moShaderStage getStage() const { return code_->getStage(); }
    unsigned getProgram() const { return code_->getProgram(); }
    const moShaderCode* getCode() const { return code_; }
    // Takes another linked program of the same stage (a reloaded effect):
    // whoever holds this shader draws with the new one from now on.
    void replaceCode(moShaderCode* code) {
        code->AddRef();
        code_->Release();
        code_ = code;
    }

private:
    friend class moDevice;
    moDeviceShader(moDevice* device, moShaderCode* code) : moDeviceResource(device), code_(code) {
        code_->AddRef();
    }
    ~moDeviceShader() override { code_->Release(); }
    moShaderCode* code_;
};
