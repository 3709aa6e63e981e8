/*
 * Makes a vertex and a pixel shader from one named fragment each: both handles are fetched first,
 * then each is linked as a list of one, without a cache lookup.
 */
#include "render/moShaderPair.h"

#include "render/moShaderFactory.h"

void moShaderPair::link(const char* vertexName, const char* vertexFile, const char* pixelName,
                        const char* pixelFile) {
    moShaderFactory* factory = moShaderFactory::getInstance();
    vertexFragment = factory->getFragment(vertexName, vertexFile);
    pixelFragment = factory->getFragment(pixelName, pixelFile);
    factory->linkVertexShader(&vertexFragment, 1, &vertexShader, &vertexConstants, false);
    factory->linkPixelShader(&pixelFragment, 1, &pixelShader, &pixelConstants, false);
}
