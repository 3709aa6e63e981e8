/*
 * Looks through the nested records of a binary FBX file for an array property whose element count
 * cannot fit the bytes stored for it, and gives a reason when it finds one. One cursor is passed
 * down by reference, together with an end that bounds the reads; array contents are never
 * decompressed. A damaged array is handed up through the levels as a Scope value and is the only
 * outcome that fails the check. Data that cannot be followed for another reason passes and is left
 * to the reader.
 */
#include "import/moFbxArrayCheck.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char binaryMagic[] = "Kaydara FBX Binary  ";
// 20 characters and a zero, then 0x1a 0x00 and the 4-byte version: 21 + 2 + 4 = 27, which puts the
// version at offset 23.
constexpr std::size_t headerBytes = 27; // magic, 0x1a 0x00, version

// Byte i lands at bit 8 x i whatever the machine's byte order: 4C 1D 00 00 gives 0x1D4C = 7500.
// count may be at most 8, the width of the result.
std::uint64_t littleEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint64_t{bytes[i]} << (8 * i);
    return value;
}

// Holds a pointer to the data and no copy, so the buffer must outlive the walker.
class Walker {
public:
    Walker(const unsigned char* data, std::size_t size, bool wide)
        : data_(data), size_(size), wide_(wide) {}

    // Top level: records until the end or a zero end offset (the footer).
    bool run(std::string& reason) {
        std::size_t cursor = headerBytes;
        while (cursor < size_) {
            // Records follow one another directly: after Scope::read the cursor stands at the end
            // offset of the record, where the next one starts.
            const Scope scope = readScope(cursor, size_, 0);
            if (scope == Scope::damagedArray) {
                reason = reason_;
                return false;
            }
            if (scope != Scope::read)
                return true;
        }
        return true;
    }

private:
    // end stands for a zero end offset, which closes a list of records; unreadable stops the walk
    // without calling the file damaged.
    enum class Scope { read, end, unreadable, damagedArray };

    // The next 8 bytes (64-bit headers) or 4 as a record header word.
    bool word(std::size_t& cursor, std::size_t end, std::uint64_t& value) const {
        const std::size_t bytes = wide_ ? 8 : 4;
        // The first test guards the second: end - cursor is unsigned and would wrap to a huge
        // length if cursor were past end.
        if (cursor > end || end - cursor < bytes)
            return false;
        value = littleEndian(data_ + cursor, bytes);
        cursor += bytes;
        return true;
    }

    bool word32(std::size_t& cursor, std::size_t end, std::uint32_t& value) const {
        if (cursor > end || end - cursor < 4)
            return false;
        value = static_cast<std::uint32_t>(littleEndian(data_ + cursor, 4));
        cursor += 4;
        return true;
    }

    // One record with its properties and nested records. Records deeper than
    // any scene has are left to the reader.
    Scope readScope(std::size_t& cursor, std::size_t end, int depth) {
        if (depth > 64)
            return Scope::unreadable;
        std::uint64_t endOffset = 0, propertyCount = 0, propertyBytes = 0;
        if (!word(cursor, end, endOffset))
            return Scope::unreadable;
        if (endOffset == 0)
            return Scope::end;
        // End offsets count from the start of the data, not from the record. One that lies before
        // cursor would lead the walk backwards.
        if (endOffset > size_ || endOffset < cursor)
            return Scope::unreadable;
        if (!word(cursor, end, propertyCount) || !word(cursor, end, propertyBytes) || cursor >= end)
            return Scope::unreadable;
        const std::size_t nameBytes = data_[cursor++];
        if (end - cursor < nameBytes)
            return Scope::unreadable;
        // Nested records overwrite this name, but a record's own properties are read before them,
        // so damaged() names the record that holds the array.
        name_.assign(reinterpret_cast<const char*>(data_ + cursor), nameBytes);
        cursor += nameBytes;
        if (propertyBytes > end - cursor)
            return Scope::unreadable;
        const std::size_t propertiesEnd = cursor + propertyBytes;
        // propertyCount comes from the file and may be huge, yet the loop is bounded: each
        // property takes at least its type byte, and readProperty fails at propertiesEnd.
        for (std::uint64_t i = 0; i < propertyCount; ++i) {
            const Scope property = readProperty(cursor, propertiesEnd);
            if (property != Scope::read)
                return property;
        }
        if (cursor != propertiesEnd)
            return Scope::unreadable;
        // A list of nested records is closed by an empty header, three words and a name length: 3
        // x 8 + 1 = 25 bytes, or 3 x 4 + 1 = 13. Only its length is used here; its bytes are not
        // looked at.
        const std::size_t sentinel = wide_ ? 25 : 13;
        if (cursor < endOffset) {
            if (endOffset - cursor < sentinel)
                return Scope::unreadable;
            const std::size_t nestedEnd = endOffset - sentinel;
            while (cursor < nestedEnd) {
                const Scope nested = readScope(cursor, nestedEnd, depth + 1);
                // A zero end offset before nestedEnd closes the list earlier than the record's
                // size says, so the layout cannot be relied on.
                if (nested != Scope::read)
                    return nested == Scope::end ? Scope::unreadable : nested;
            }
            cursor += sentinel;
        }
        // Also catches a nested record that ran beyond nestedEnd, since cursor then lands past
        // endOffset.
        return cursor == endOffset ? Scope::read : Scope::unreadable;
    }

    Scope readProperty(std::size_t& cursor, std::size_t end) {
        if (cursor >= end)
            return Scope::unreadable;
        const char type = static_cast<char>(data_[cursor++]);
        std::size_t fixed = 0;
        switch (type) {
        case 'C':
            fixed = 1;
            break;
        case 'Y':
            fixed = 2;
            break;
        case 'I':
        case 'F':
            fixed = 4;
            break;
        case 'D':
        case 'L':
            fixed = 8;
            break;
        case 'S':
        case 'R': {
            std::uint32_t bytes = 0;
            if (!word32(cursor, end, bytes) || bytes > end - cursor)
                return Scope::unreadable;
            cursor += bytes;
            return Scope::read;
        }
        case 'f':
        case 'i':
            return readArray(cursor, end, 4);
        case 'd':
        case 'l':
            return readArray(cursor, end, 8);
        case 'b':
        case 'c':
            return readArray(cursor, end, 1);
        default:
            // An unknown type has no known length, so whatever follows it could not be located.
            return Scope::unreadable;
        }
        if (end - cursor < fixed)
            return Scope::unreadable;
        cursor += fixed;
        return Scope::read;
    }

    Scope readArray(std::size_t& cursor, std::size_t end, std::uint64_t stride) {
        std::uint32_t count = 0, encoding = 0, stored = 0;
        if (!word32(cursor, end, count) || !word32(cursor, end, encoding) ||
            !word32(cursor, end, stored) || stored > end - cursor)
            return Scope::unreadable;
        cursor += stored;
        // Counted in 64 bits, so that no count wraps round to a small size.
        const std::uint64_t claimed = std::uint64_t{count} * stride;
        // Encoding 0 keeps the values as they are, so the sizes must match exactly: 3 doubles
        // claim 24 bytes and cannot be held in 20.
        if (encoding == 0) {
            if (claimed == stored)
                return Scope::read;
            return damaged("claims " + std::to_string(claimed) + " bytes of values and stores " +
                           std::to_string(stored));
        }
        if (encoding != 1)
            return Scope::unreadable;
        // Deflate makes at most 1032 bytes of each byte (a 258-byte match in
        // two bits); more than that cannot be in the array.
        if (claimed <= std::uint64_t{stored} * 1032 + 258)
            return Scope::read;
        // With 10 stored bytes the limit is 10 x 1032 + 258 = 10578, so an array of 2000 doubles,
        // 16000 bytes, ends up here.
        return damaged("claims " + std::to_string(claimed) + " bytes of values, more than its " +
                       std::to_string(stored) + " compressed bytes can hold");
    }

    Scope damaged(const std::string& what) {
        reason_ =
            "damaged array in " + (name_.empty() ? std::string("a record") : name_) + ": " + what;
        return Scope::damagedArray;
    }

    const unsigned char* data_;
    std::size_t size_;
    bool wide_;
    std::string name_;
    std::string reason_;
};

} // namespace

// Data that is not in the binary form passes unchecked, with reason left alone. The size test
// comes first so that neither the comparison nor the version read at bytes 23 to 26 goes past the
// end.
bool moCheckFbxArrays(const unsigned char* data, std::size_t size, std::string& reason) {
    if (size < headerBytes || std::memcmp(data, binaryMagic, sizeof binaryMagic - 1) != 0)
        return true;
    // From version 7500 on, the words of a record header are 8 bytes wide instead of 4.
    return Walker(data, size, littleEndian(data + 23, 4) >= 7500).run(reason);
}
