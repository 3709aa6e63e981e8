#pragma once

#include "core/moBase.h"
#include "core/moCommandQueue.h"

#include <cstddef>
#include <vector>

class moManagerEvent;
struct moIManagerListener;

// The hub of the engine: owns the main command queue and the list of listeners,
// and sends them the initialise, end-of-frame and shutdown events.
class moManager : public moBase {
    MO_REGISTERED_CLASS(moManager, moBase)

public:
    static moManager* getInstance();
    static void destroyInstance();
    // The instance if it exists, without creating one (for late unregistration).
    static moManager* existingInstance();

    ~moManager() override = default;
    moManager(const moManager&) = delete;
    moManager& operator=(const moManager&) = delete;

    void addCommand(moACommand* command, bool nextFrame);
    void addManager(moIManagerListener* listener);
    void removeManager(moIManagerListener* listener);
    void dispatchEvent(moManagerEvent* event);

    // Once per frame: run the main queue, send EV_FRAME_END, swap the main queue.
    void update();
    void initialize();
    void shutdown();

    moCommandQueue& getMainQueue() { return mainQueue_; }
    const std::vector<moIManagerListener*>& getListeners() const { return listeners_; }

private:
    moManager();

    moCommandQueue mainQueue_;
    std::vector<moIManagerListener*> listeners_;
    // Position of the listener being called while a dispatch runs, so that
    // listeners removed during the walk shift it correctly.
    std::size_t dispatchPosition_ = 0;
    bool dispatching_ = false;

    static moManager* instance_;
};
