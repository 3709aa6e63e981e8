#include "app/moConfig.h"

#include "core/moFileRead.h"

#include <tinyxml2.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

int parseConfigInteger(const char* text) {
    if (text == nullptr)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    while (std::isdigit(*p)) {
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool readConfig(const char* path, moConfig& config, std::string* reason) {
    // A configuration is a few lines: a larger file is refused before it is
    // read, whatever its size.
    constexpr std::uint64_t maxBytes = 1 << 20;
    std::vector<unsigned char> bytes;
    std::string why;
    if (!moReadWholeFile(path, maxBytes, bytes, why)) {
        if (reason != nullptr)
            *reason = why;
        return false;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
        tinyxml2::XML_SUCCESS) {
        if (reason != nullptr) {
            const char* text = document.ErrorStr();
            *reason = text != nullptr ? text : "cannot be read";
        }
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    if (root == nullptr)
        return true;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        const tinyxml2::XMLNode* valueNode = element->FirstChild();
        if (valueNode == nullptr)
            continue;
        const int value = parseConfigInteger(valueNode->Value());
        const char* name = element->Name();
        if (std::strcmp(name, "width") == 0) {
            config.width = value;
            config.widthText = valueNode->Value() != nullptr ? valueNode->Value() : "";
        } else if (std::strcmp(name, "height") == 0) {
            config.height = value;
            config.heightText = valueNode->Value() != nullptr ? valueNode->Value() : "";
        } else if (std::strcmp(name, "fullscreen") == 0)
            config.fullscreen = value == 1;
    }
    return true;
}
