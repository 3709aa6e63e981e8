#include "core/moBase.h"

moBase::moBase() {
    // moBase's id is 0, so the empty registry, not the class id slot, tells
    // whether it still has to be registered.
    if (typeRegistrySize() == 0)
        registerClass(this, "moBase", "", classId);
}
