#pragma once

#include "render/device/moShaderCode.h"

#include <string>

// The fixed parts of every linked shader stage (internal to the device layer):
// declarations of the stage interface and the shared state, and the generated
// main around the fragment calls. The interface between the stages is fixed
// (position, eight texture-coordinate and two colour interpolators), so any
// vertex stage pairs with any pixel stage.
const std::string& moShaderPrelude(moShaderStage stage);
std::string moShaderMainBegin(moShaderStage stage);
std::string moShaderMainEnd(moShaderStage stage);

// The device's fixed-function stand-ins, used where no shader is set.
const std::string& moFixedFunctionSource(moShaderStage stage);
