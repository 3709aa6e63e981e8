#include "core/moManager.h"

#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moIManagerListener.h"

#include <algorithm>

moManager* moManager::instance_ = nullptr;

moManager::moManager() {
    // Room for the listeners of a whole run, so that registering them does not
    // reallocate in the middle of the program.
    listeners_.reserve(256);
}

moManager* moManager::getInstance() {
    if (instance_ == nullptr)
        instance_ = new moManager();
    return instance_;
}

moManager* moManager::existingInstance() {
    return instance_;
}

void moManager::destroyInstance() {
    delete instance_;
    instance_ = nullptr;
}

void moManager::addCommand(moACommand* command, bool nextFrame) {
    mainQueue_.addCommand(command, nextFrame);
}

void moManager::addManager(moIManagerListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
        debugLog("found double listener in addManager!");
        return;
    }
    listeners_.push_back(listener);
}

void moManager::removeManager(moIManagerListener* listener) {
    const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found == listeners_.end())
        return;
    const auto index = static_cast<std::size_t>(found - listeners_.begin());
    listeners_.erase(found);
    // A listener at or before the one being called (for example a listener that
    // deletes itself in its handler) moves the walk back by one, so nobody
    // after it is skipped. Removing later listeners needs no adjustment.
    if (dispatching_ && index <= dispatchPosition_)
        --dispatchPosition_;
}

void moManager::dispatchEvent(moManagerEvent* event) {
    // The end is compared anew at every step: handlers may remove listeners.
    dispatching_ = true;
    for (dispatchPosition_ = 0; dispatchPosition_ < listeners_.size(); ++dispatchPosition_)
        listeners_[dispatchPosition_]->handleEvent(event);
    dispatching_ = false;
}

void moManager::update() {
    mainQueue_.execute();
    moManagerEvent event(this, EV_FRAME_END);
    dispatchEvent(&event);
    mainQueue_.swapQueues();
}

void moManager::initialize() {
    moManagerEvent event(this, EV_INITIALIZE);
    dispatchEvent(&event);
}

void moManager::shutdown() {
    moManagerEvent event(this, EV_SHUTDOWN);
    dispatchEvent(&event);
    clearTypeRegistry();
}
