/*
 * Keeps engine objects under string keys in one vector, searched linearly, and deletes them
 * through their moBase pointers at shutdown or when the store is destroyed. Insertion goes through
 * storeNew, add or manage, which look the key up before appending, so keys stay unique; find hands
 * an object out and counts it. The manager reaches the store through the listener registered in
 * the constructor, which turns EV_SHUTDOWN into cleanUpMemory.
 */
#include "core/moResourceStore.h"

#include "core/moBase.h"
#include "core/moDebugLog.h"
#include "core/moEvent.h"
#include "core/moManager.h"

#include <cstdio>
#include <utility>

moResourceStore::moResourceStore() {
    moManager::getInstance()->addManager(&listener_);
}

moResourceStore::~moResourceStore() {
    // Static stores outlive the manager; a store destroyed earlier (a local one)
    // must not leave its listener behind.
    if (moManager* manager = moManager::existingInstance())
        manager->removeManager(&listener_);
    deleteObjects(entries_);
}

void moResourceStore::Listener::handleEvent(moManagerEvent* event) {
    if (event->getEventId() == EV_SHUTDOWN)
        owner->cleanUpMemory();
}

// The pointer goes into entries_, so it must not be kept across an insertion, which may move the
// entries.
moResourceStore::Entry* moResourceStore::entryFor(std::string_view key) {
    for (Entry& entry : entries_) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

bool moResourceStore::contains(std::string_view key) const {
    for (const Entry& entry : entries_) {
        if (entry.key == key)
            return true;
    }
    return false;
}

void* moResourceStore::find(std::string_view key) {
    Entry* entry = entryFor(key);
    if (entry == nullptr)
        return nullptr;
    ++entry->handOutCount;
    return entry->object;
}

// The first object under a key wins: a newcomer is deleted and the stored one returned, so callers
// must go on with the returned pointer.
void* moResourceStore::storeNew(std::string_view key, void* object, moBase* base) {
    debugLog(key);
    if (Entry* entry = entryFor(key)) {
        debugLog("WARNING: ResourceManager (__newManagedObject) found object with same key, "
                 "returned managed object!!");
        // Storing the same object again must not delete it, since the entry still points to it.
        if (entry->object != object)
            delete base;
        return entry->object;
    }
    entries_.push_back(Entry{std::string(key), object, base, 1, true});
    return object;
}

// Unlike storeNew, a clash deletes nothing: on false the new object is neither stored nor freed.
bool moResourceStore::add(void* object, moBase* base, std::string_view key, bool owned) {
    if (Entry* entry = entryFor(key)) {
        if (entry->object != object) {
            debugLog("found object with different reference ==> false");
            return false;
        }
        debugLog("same object");
        return true;
    }
    debugLog("adding to resourceManager");
    entries_.push_back(Entry{std::string(key), object, base, 1, owned});
    return true;
}

void* moResourceStore::manage(void* object, moBase* base) {
    // Entries are never removed singly, so the growing count gives distinct names: managedObject_0
    // in an empty store, then managedObject_1.
    const std::string key = "managedObject_" + std::to_string(entries_.size());
    debugLog(key);
    add(object, base, key, true);
    return object;
}

void moResourceStore::cleanUpMemory() {
    if (entries_.empty()) {
        debugLog("NOTHING TO DO! ***** resourceManager cleanUpMemory!");
    } else {
        const moBase* first = entries_.front().base;
        const char* name = first != nullptr ? first->getType()->name().c_str() : "";
        char text[100];
        std::snprintf(text, sizeof text, "%s ***** resourceManager cleanUpMemory!", name);
        debugLog(text);
    }
    // Taken out first, so that destructors that look at this store see it empty.
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    deleteObjects(entries);
}

void moResourceStore::deleteObjects(std::vector<Entry>& entries) {
    for (Entry& entry : entries)
        delete entry.base;
    entries.clear();
}
