#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One record of an FBX document: a name, typed properties and child records.
// The writers turn a tree of these into FBX 7.4 binary or ASCII files.

// "Class::Name" in ASCII files, "Name\0\1Class" in binary ones.
struct FbxObjectName {
    std::string className;
    std::string name;
};

struct FbxRaw {
    std::vector<std::uint8_t> bytes;
};

using FbxProperty =
    std::variant<std::int16_t, bool, std::int32_t, float, double, std::int64_t, std::string,
                 FbxObjectName, FbxRaw, std::vector<std::int32_t>, std::vector<std::int64_t>,
                 std::vector<float>, std::vector<double>>;

struct FbxNode {
    std::string name;
    std::vector<FbxProperty> properties;
    std::vector<FbxNode> children;
    // Writes an (empty) child block even without children: some readers
    // need `{}` on records such as an animation layer.
    bool forceBlock = false;

    FbxNode() = default;
    explicit FbxNode(std::string nodeName, std::vector<FbxProperty> props = {})
        : name(std::move(nodeName)), properties(std::move(props)) {}

    // Appends a child and answers it.
    FbxNode& add(std::string childName, std::vector<FbxProperty> props = {}) {
        return children.emplace_back(std::move(childName), std::move(props));
    }
    bool hasBlock() const { return forceBlock || !children.empty(); }
};
