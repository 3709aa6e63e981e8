#pragma once

class moManagerEvent;

// Receives the manager's events. Listeners register themselves with
// moManager::addManager and unregister with removeManager; a listener reads the
// event id and ignores the ids it does not care about.
struct actual_moIManagerListener {
    virtual void handleEvent(moManagerEvent* event) = 0;
    virtual ~actual_moIManagerListener() = default;
};

struct moIManagerListener : actual_moIManagerListener {};
