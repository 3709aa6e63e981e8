#pragma once

#include <cstddef>
#include <string>

// Binary scene files keep their numbers in arrays that state how many values
// they hold and, compressed, how many bytes they take. The reader sizes its
// buffers from the stated count before it inflates the bytes, so a few bytes
// claiming a hundred million indices make it take gigabytes. This walks the
// file's records the way the reader does and answers false, with a reason,
// when an array's bytes do not decode to exactly the values it claims. Text
// files and records the reader itself will refuse are left to the reader.
bool moCheckFbxArrays(const unsigned char* data, std::size_t size, std::string& reason);
