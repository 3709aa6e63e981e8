#pragma once

#include "core/moBase.h"

#include <memory>
#include <string>

class moSoundSystem;
class moSoundEvent;

// Plays the demo's music: creates the sound-event system, loads the project
// and fetches event 0, which the demo's timeline starts and stops. Every
// failure is only logged; the demo then runs silently.
class moFmodManager : public moBase {
    MO_REGISTERED_CLASS(moFmodManager, moBase)

public:
    moFmodManager();
    ~moFmodManager() override;
    moFmodManager(const moFmodManager&) = delete;
    moFmodManager& operator=(const moFmodManager&) = delete;

    bool initialize();
    bool load(const std::string& projectFile);

    moSoundEvent* event = nullptr;
    moSoundSystem* getEventSystem() const { return eventSystem_.get(); }
    int getLastResult() const { return lastResult_; }

private:
    std::unique_ptr<moSoundSystem> eventSystem_;
    int lastResult_ = 0;
};

// The program's one instance (constructed during static initialisation).
moFmodManager* getFmodManager();
