/*
 * Reads the window settings from a small XML file into a moConfig. readConfig loads and parses the
 * file, then passes each element's text through parseConfigInteger and keeps the text beside the
 * number. configNumberIsCutShort walks a text by the same rules as that conversion, to tell where
 * its result differs from the number written.
 */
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
    // The <cctype> functions are undefined for negative values, which a plain char above 127 can
    // be.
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
        // Stops growing once past 2147483648, so the long long cannot overflow, while the
        // remaining digits are still skipped. That bound is one above INT_MAX so that
        // "-2147483648" is read exactly; "99999999999" stops at 9999999999 and is clamped to
        // INT_MAX below.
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

bool configNumberIsCutShort(const char* text) {
    if (text == nullptr)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (std::isspace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // Text without leading digits converts to 0 and is not a number cut short.
    if (!std::isdigit(*p))
        return false;
    while (std::isdigit(*p))
        ++p;
    // "1e3", "1.5", "0x400": the digits read are not the number written.
    // A unit after the digits ("800px") is read as the digits.
    if (*p == '.' && std::isdigit(p[1]))
        return true;
    // The exponent needs a digit, directly or after a sign, so "10em" passes as a number with a
    // unit. p[2] is read only when p[1] is a sign, which keeps the reads within the string.
    if ((*p == 'e' || *p == 'E') &&
        (std::isdigit(p[1]) || ((p[1] == '+' || p[1] == '-') && std::isdigit(p[2]))))
        return true;
    // Any digits may stand before the x, so "800x600" counts as cut short too.
    return (*p == 'x' || *p == 'X') && std::isxdigit(p[1]);
}

namespace {

// What a tinyxml2 parse error means, in words.
const char* xmlProblem(tinyxml2::XMLError error) {
    switch (error) {
    case tinyxml2::XML_ERROR_EMPTY_DOCUMENT:
        return "the file holds no element";
    case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT:
        return "an element is closed by the end tag of another";
    case tinyxml2::XML_ERROR_PARSING_ELEMENT:
        return "an element is not closed, or its tag is broken";
    case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE:
        return "an attribute is broken";
    case tinyxml2::XML_ERROR_PARSING_TEXT:
        return "text is broken (a stray '<' or '&'?)";
    case tinyxml2::XML_ERROR_PARSING_CDATA:
        return "a CDATA section is not closed";
    case tinyxml2::XML_ERROR_PARSING_COMMENT:
        return "a comment is not closed";
    case tinyxml2::XML_ERROR_PARSING_DECLARATION:
        return "the declaration is broken";
    case tinyxml2::XML_ERROR_PARSING_UNKNOWN:
        return "a '<!' tag is broken";
    case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED:
        return "elements are nested too deeply";
    default:
        return "it is not well-formed XML";
    }
}

} // namespace

// Every failure returns before the first field is set, so `config` then keeps what the caller put
// in it. On success, elements that are absent leave their fields alone as well.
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
    const tinyxml2::XMLError parsed =
        document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (parsed != tinyxml2::XML_SUCCESS) {
        if (reason != nullptr) {
            *reason = xmlProblem(parsed);
            if (document.ErrorLineNum() > 0)
                *reason = "line " + std::to_string(document.ErrorLineNum()) + ": " + *reason;
        }
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    // A document holding only a comment, say, parses without a root: that is a success which
    // changes nothing.
    if (root == nullptr)
        return true;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        // Only the first child node gives the value. An empty element such as <width/> has none
        // and keeps the earlier value and text.
        const tinyxml2::XMLNode* valueNode = element->FirstChild();
        if (valueNode == nullptr)
            continue;
        const int value = parseConfigInteger(valueNode->Value());
        const char* name = element->Name();
        const char* text = valueNode->Value() != nullptr ? valueNode->Value() : "";
        if (std::strcmp(name, "width") == 0) {
            config.width = value;
            config.widthText = text;
        } else if (std::strcmp(name, "height") == 0) {
            config.height = value;
            config.heightText = text;
        } else if (std::strcmp(name, "fullscreen") == 0) {
            // Only a value of exactly 1 turns it on: "true" converts to 0 and "2" stays 2, so both
            // mean windowed.
            config.fullscreen = value == 1;
            config.fullscreenText = text;
        }
    }
    return true;
}
