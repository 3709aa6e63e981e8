#pragma once

#include "fbx/FbxNode.h"

#include <string>
#include <vector>

// Writes the top-level records of a document as an FBX 7.4 file. Binary
// files compress number arrays longer than `compressAbove` elements with
// zlib. Both answer false with a reason when the file cannot be written.
bool writeFbxBinary(const std::string& path, const std::vector<FbxNode>& top, std::string& error,
                    std::size_t compressAbove = 16);
bool writeFbxAscii(const std::string& path, const std::vector<FbxNode>& top, std::string& error);

// The same, into memory.
std::vector<std::uint8_t> fbxBinaryBytes(const std::vector<FbxNode>& top,
                                         std::size_t compressAbove = 16);
std::string fbxAsciiText(const std::vector<FbxNode>& top);
