#pragma once

#include "core/moIManagerListener.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class moBase;

// The untyped store behind every moResourceManager<T>: keyed entries in
// insertion order that own their objects and delete them all on EV_SHUTDOWN.
// Objects are deleted through moBase's virtual destructor, so the store needs no
// complete object types.
class moResourceStore {
public:
    struct Entry {
        std::string key;
        void* object; // the object as the typed front end stored it
        moBase* base; // the same object as an engine object (null for null)
        int handOutCount;
        bool owned;
    };

    moResourceStore();
    // Deletes every object still stored, without a message.
    ~moResourceStore();
    moResourceStore(const moResourceStore&) = delete;
    moResourceStore& operator=(const moResourceStore&) = delete;

    void cleanUpMemory();

    std::size_t size() const { return entries_.size(); }
    // Whether an object is stored under exactly this key (no hand-out counted).
    bool contains(std::string_view key) const;
    const std::vector<Entry>& getEntries() const { return entries_; }
    // The listener registered with the manager for this store.
    const moIManagerListener* getListener() const { return &listener_; }

protected:
    void* find(std::string_view key);
    void* storeNew(std::string_view key, void* object, moBase* base);
    bool add(void* object, moBase* base, std::string_view key, bool owned);
    void* manage(void* object, moBase* base);

private:
    struct Listener : moIManagerListener {
        explicit Listener(moResourceStore* store) : owner(store) {}
        void handleEvent(moManagerEvent* event) override;
        moResourceStore* owner;
    };

    Entry* entryFor(std::string_view key);
    static void deleteObjects(std::vector<Entry>& entries);

    std::vector<Entry> entries_;
    Listener listener_{this};
};
