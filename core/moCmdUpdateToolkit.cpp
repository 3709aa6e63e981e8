/*
 * Stores the timer reading and the framework's device in globals, null without a framework, then
 * queues itself again through the manager.
 */
#include "core/moCmdUpdateToolkit.h"

#include "core/moFrameTimer.h"
#include "core/moFramework.h"
#include "core/moGlobals.h"
#include "core/moManager.h"

void moCmdUpdateToolkit::execute() {
    frameTime = readFrameTimer();
    moFramework* framework = getFramework();
    currentDevice = framework != nullptr ? framework->getDevice() : nullptr;
    moManager::getInstance()->addCommand(this, true);
}
