#include "core/moManager.h"
#include "core/moResourceManagers.h"

#include <gtest/gtest.h>

TEST(StaticObjects, StoresListenInStartUpOrder) {
    // The order in which the stores are emptied on shutdown.
    const moResourceStore* expected[] = {
        &lightManager,    &splineManager,        &animationCurveManager, &cubeMapManager,
        &meshManager,     &nodeManager,          &sceneManager,          &textureManager,
        &materialManager, &transformationManager};
    const auto& listeners = moManager::getInstance()->getListeners();
    ASSERT_GE(listeners.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(listeners[i], expected[i]->getListener()) << "position " << i;
}
