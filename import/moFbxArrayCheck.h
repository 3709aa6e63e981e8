#pragma once

#include <cstddef>
#include <string>

// Binary scene files keep their numbers in arrays that state how many values
// they hold and how many bytes they take, plain or compressed. The reader
// sizes its buffers from the stated count before it inflates anything, so a
// few bytes claiming a hundred million indices make it take gigabytes. This walks the file's
// records the way the reader does and answers false, with a reason, when an array claims more than
// its bytes can hold: plain, exactly its bytes; compressed, what deflate can make of them at most.
// Text files, and records the reader itself will refuse, are left to the reader.
bool moCheckFbxArrays(const unsigned char* data, std::size_t size, std::string& reason);
