#pragma once

#include "core/moType.h"

#include <type_traits>

// Root of every engine class. Each object points at the type record of its most
// derived registering class; `getType` answers that class's registry record.
class moBase {
public:
    virtual ~moBase() = default;
    virtual moType* getType() const { return getTypeById(classId); }

    // The record set by the constructors (the most derived registering class).
    moType* getTypeRecord() const { return type_; }

    static inline int classId = 0;

protected:
    moBase();
    moBase(const moBase&) = default;
    moBase& operator=(const moBase&) = default;

private:
    friend void registerClass(moBase*, const char*, const char*, int&);
    moType* type_ = nullptr;
};

// Member that registers its class when constructed. Declared first in the class
// body (by MO_REGISTERED_CLASS), it runs after the bases and before every other
// member of the class.
struct moClassRegistration {
    moClassRegistration(moBase* object, const char* className, const char* parentName,
                        int& classId) {
        registerClass(object, className, parentName, classId);
    }
};

// Makes a class a registering class: its own class id slot, its `getType`
// override and its registration. Put it first in the class body.
#define MO_REGISTERED_CLASS(Class, Parent)                                                         \
public:                                                                                            \
    static inline int classId = 0;                                                                 \
    moType* getType() const override {                                                             \
        return getTypeById(Class::classId);                                                        \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    [[no_unique_address]] moClassRegistration moRegistration_{this, #Class, #Parent,               \
                                                              Class::classId};

// Kind test: is the object of class C or of a class derived from it? A class that
// has never been constructed has no record yet, so no object can be of it.
template <class C> bool moIsKindOf(const moBase* object) {
    static_assert(std::is_base_of_v<moBase, C>);
    if (object == nullptr)
        return false;
    if constexpr (!std::is_same_v<C, moBase>) {
        if (C::classId == 0)
            return false;
    }
    return object->getType()->isA(getTypeById(C::classId));
}
