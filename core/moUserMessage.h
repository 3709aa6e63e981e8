#pragma once

#include <string_view>

// One line on stderr for a failure the user must act on (missing or broken
// media, a file that cannot be written), prefixed with the program's name.
// Engine diagnostics go to debugLog; this is for what a user must see.
void moTellUser(std::string_view line);
