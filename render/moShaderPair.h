#pragma once

#include "render/device/moFragmentLinker.h"

class moConstantTable;
class moDeviceShader;

// A vertex and a pixel shader, each linked from one fragment by the shader
// factory, with their constant tables (null after a failed link).
struct moShaderPair {
    moFragmentHandle vertexFragment = nullptr;
    moFragmentHandle pixelFragment = nullptr;
    moDeviceShader* vertexShader = nullptr;
    moConstantTable* vertexConstants = nullptr;
    moDeviceShader* pixelShader = nullptr;
    moConstantTable* pixelConstants = nullptr;

    void link(const char* vertexName, const char* vertexFile, const char* pixelName,
              const char* pixelFile);
};
