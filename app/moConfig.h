#pragma once

#include <string>

// The program's configuration, read from "config.xml".
struct moConfig {
    int width = 1024;
    int height = 768;
    bool fullscreen = false;
    // The texts the width and height were read from (empty: not given), so
    // that a message can show what the file says.
    std::string widthText;
    std::string heightText;
    std::string fullscreenText;
};

// Reads the configuration file: the document's first element is the root; its
// child elements "width", "height" and "fullscreen" (exact names, later ones
// win) give the values as decimal integers. Answers false when the file cannot
// be loaded or parsed; `reason` then says why.
bool readConfig(const char* path, moConfig& config, std::string* reason = nullptr);

// Decimal conversion of a configuration value: leading white space skipped,
// optional sign, digits up to the first non-digit, 0 without digits. Values
// beyond the int range saturate.
int parseConfigInteger(const char* text);

// Whether a value's text is a number that the decimal conversion above would
// cut short: digits followed by a decimal point, an exponent or a hex prefix
// ("1e3", "1.5", "0x400"). A unit after the digits ("800px") is not.
bool configNumberIsCutShort(const char* text);
