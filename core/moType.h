#pragma once

#include <string>

class moBase;

// Run-time type record of one registered engine class. Records are owned by the
// process-wide type registry; the record at index i has id i.
class moType {
public:
    moType(int id, std::string name, moType* parent);

    // True when this record is t or t is one of its ancestors (compared by id).
    bool isA(const moType* t) const;
    std::string getName() const { return name_; }
    const std::string& name() const { return name_; }
    int getId() const { return id_; }
    moType* getParent() const { return parent_; }

private:
    int id_;
    std::string name_;
    moType* parent_;
};

// Registers the class on its first construction (classId == 0) and points the
// object's type record at the class's record. Called by every registering
// constructor, before the class's own members are initialised.
void registerClass(moBase* object, const char* className, const char* parentName, int& classId);

// The registry record at index id. An id outside the registry is a programming error.
moType* getTypeById(int id);

// Deletes every record and empties the registry (once, at shutdown).
void clearTypeRegistry();

// Number of records currently in the registry.
int typeRegistrySize();
