#include "core/moManager.h"
#include "core/moResourceManagers.h"
#include "render/moShaderFactory.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(StaticObjects, ListenersRegisterInStartUpOrder) {
    // The order in which the stores are emptied on shutdown, with the shader
    // factory between the scene and texture stores.
    const moIManagerListener* expected[] = {
        lightManager.getListener(),          splineManager.getListener(),
        animationCurveManager.getListener(), cubeMapManager.getListener(),
        meshManager.getListener(),           nodeManager.getListener(),
        sceneManager.getListener(),          &shaderFactory,
        textureManager.getListener(),        materialManager.getListener(),
        transformationManager.getListener()};
    const auto& listeners = moManager::getInstance()->getListeners();
    ASSERT_GE(listeners.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(listeners[i], expected[i]) << "position " << i;
    EXPECT_EQ(moShaderFactory::getInstance(), &shaderFactory);
}
