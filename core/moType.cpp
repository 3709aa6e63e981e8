/*
 * Holds the run-time type records of the engine classes and answers ancestry questions about them.
 * registerClass appends a record while the class id is still 0 and links it to its parent's record
 * by name, so a parent has to be registered before its children. isA then climbs those parent
 * links.
 */
#include "core/moType.h"

#include "core/moBase.h"

#include <cassert>
#include <memory>
#include <vector>

namespace {
// Constructed on first use, so that engine objects built during static
// initialisation in any translation unit find a valid registry.
std::vector<std::unique_ptr<moType>>& registry() {
    static std::vector<std::unique_ptr<moType>> records;
    return records;
}
} // namespace

moType::moType(int id, std::string name, moType* parent)
    : id_(id), name_(std::move(name)), parent_(parent) {}

bool moType::isA(const moType* t) const {
    if (t == nullptr)
        return false;
    // The walk begins at this record itself, so a type counts as its own ancestor.
    for (const moType* record = this; record != nullptr; record = record->parent_) {
        if (record->id_ == t->id_)
            return true;
    }
    return false;
}

void registerClass(moBase* object, const char* className, const char* parentName, int& classId) {
    auto& records = registry();
    if (classId == 0) {
        const std::string_view parent(parentName);
        // Stays null when no record has the parent's name; the new class is then a root.
        moType* parentRecord = nullptr;
        for (const auto& record : records) {
            if (record->name() == parent) {
                parentRecord = record.get();
                break;
            }
        }
        classId = static_cast<int>(records.size());
        // Each record has its own allocation, so the type and parent pointers stay valid when the
        // vector grows.
        records.push_back(std::make_unique<moType>(classId, className, parentRecord));
    }
    object->type_ = records[static_cast<std::size_t>(classId)].get();
}

moType* getTypeById(int id) {
    auto& records = registry();
    assert(id >= 0 && static_cast<std::size_t>(id) < records.size());
    return records[static_cast<std::size_t>(id)].get();
}

void clearTypeRegistry() {
    registry().clear();
}

int typeRegistrySize() {
    return static_cast<int>(registry().size());
}
