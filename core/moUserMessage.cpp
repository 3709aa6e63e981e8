/*
 * Prints user messages to stderr, passing the length because a string_view needs no terminator.
 */
#include "core/moUserMessage.h"

#include <cstdio>

void moTellUser(std::string_view line) {
    std::fprintf(stderr, "morrowlight: %.*s\n", static_cast<int>(line.size()), line.data());
}
