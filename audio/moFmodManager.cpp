#include "audio/moFmodManager.h"

#include "audio/moSoundSystem.h"
#include "core/moDebugLog.h"
#include "core/moUserMessage.h"

moFmodManager::moFmodManager() = default;
moFmodManager::~moFmodManager() = default;

bool moFmodManager::initialize() {
    // Creating our event system cannot fail short of memory, so the create
    // step ("EventSystem Create Problem... ") has no failure to report.
    eventSystem_ = std::make_unique<moSoundSystem>();
    lastResult_ = eventSystem_->init(256, 2, nullptr, 0);
    if (lastResult_ != 0) {
        debugLog("\nEventSystem Init Problem... ");
        debugLog(eventSystem_->lastError());
        return false;
    }
    return true;
}

bool moFmodManager::load(const std::string& projectFile) {
    if (eventSystem_ == nullptr) {
        debugLog("\nEventSystem Load Problem... ");
        return false;
    }
    bool loaded = true;
    lastResult_ = eventSystem_->load(projectFile);
    if (lastResult_ != 0) {
        debugLog("\nEventSystem Load Problem... ");
        debugLog(eventSystem_->lastError());
        // The demo goes on without music; the user must know why.
        moTellUser("no music: " + eventSystem_->lastError());
        loaded = false;
    }
    lastResult_ = eventSystem_->getEventBySystemID(0, 0, &event);
    if (lastResult_ != 0) {
        debugLog("\nGet Sound Event Problem... ");
        if (loaded)
            moTellUser("no music: " + projectFile + " has no event 0");
        event = nullptr;
        return false;
    }
    return loaded;
}

extern moFmodManager fmodManager;
moFmodManager* getFmodManager() {
    return &fmodManager;
}
