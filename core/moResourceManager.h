#pragma once

#include "core/moResourceStore.h"

// A keyed store that owns long-lived engine objects of kind T until shutdown.
// Callers create an object with new, hand it over and continue with the answer.
template <class T> class moResourceManager : public moResourceStore {
public:
    // The object stored under exactly this key (its hand-out count goes up), or null.
    T* getManagedObject(std::string_view key) { return static_cast<T*>(find(key)); }

    // Stores the object under key; when the key is taken, deletes the object
    // passed in and answers the stored one.
    T* __newManagedObject(std::string_view key, T* object) {
        return static_cast<T*>(storeNew(key, object, object));
    }

    // False (nothing stored, nothing deleted) when key holds another object.
    bool addManagedObject(T* object, std::string_view key, bool owned) {
        return add(object, object, key, owned);
    }

    // Stores the object under "managedObject_<number of entries>".
    T* manageObject(T* object) { return static_cast<T*>(manage(object, object)); }
    // A new default-constructed object of class U, stored as by manageObject.
    template <class U> U* manageNew() {
        U* object = new U();
        manageObject(object);
        return object;
    }
};
