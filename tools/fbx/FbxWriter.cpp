/*
 * Serialises a tree of FbxNode records as an FBX 7.4 file, in binary or in ASCII, from the same
 * input. The binary path appends to one growing byte buffer and recurses through the nodes,
 * writing end offsets and property lengths as zero and patching them once the sizes are known.
 * Those offsets count from the start of the buffer, so the file header has to go into it before
 * the first node. The ASCII path recurses in the same way into a string stream, with the depth
 * giving the indentation. Either form is complete in memory before the target file is opened.
 */
#include "fbx/FbxWriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace {

constexpr std::uint32_t fbxVersion = 7400;
constexpr std::size_t sentinelSize = 13; // a null record with 32-bit offsets

// Byte buffer that grows only at its end. Positions in it are kept as indexes, since growth may
// move the storage and leave pointers dangling.
class Out {
public:
    std::vector<std::uint8_t> bytes;

    // Copies the bytes of the value itself, so the argument's type decides the width in the file:
    // a char takes one byte, a std::uint32_t four. Callers therefore cast sizes before they pass
    // them.
    template <typename T> void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        put(&value, sizeof(T)); // little-endian machines only
    }
    void put(const void* data, std::size_t size) {
        // An empty vector may hand over a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size == 0)
            return;
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, data, size);
    }
    // Overwrites four bytes that must already have been written; nothing is appended.
    void patch32(std::size_t at, std::uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
    std::size_t size() const { return bytes.size(); }
};

// An array is stored as type letter, element count, encoding flag, byte length and data. Three
// doubles in plain form give 'd', 3, 0, 24 and then 24 bytes. The count is in elements even for
// packed data, while the length is in bytes as stored.
template <typename T>
void putArray(Out& out, char type, const std::vector<T>& values, std::size_t compressAbove) {
    out.put(type);
    out.put(static_cast<std::uint32_t>(values.size()));
    const auto* raw = reinterpret_cast<const Bytef*>(values.data());
    const auto rawSize = static_cast<uLong>(values.size() * sizeof(T));
    // With a limit of 16, an array of 16 elements stays plain and one of 17 is packed.
    if (values.size() > compressAbove) {
        // compressBound gives the worst case, so the buffer is large enough even for data that
        // doesn't shrink. compress2 then replaces packedSize with the real length, and just that
        // many bytes are written.
        uLongf packedSize = compressBound(rawSize);
        std::vector<Bytef> packed(packedSize);
        if (compress2(packed.data(), &packedSize, raw, rawSize, Z_BEST_SPEED) == Z_OK) {
            out.put(std::uint32_t{1});
            out.put(static_cast<std::uint32_t>(packedSize));
            out.put(packed.data(), packedSize);
            return;
        }
    }
    // Also reached when zlib fails: only the type and count are out by then, and they are the same
    // for both encodings.
    out.put(std::uint32_t{0});
    out.put(static_cast<std::uint32_t>(rawSize));
    out.put(raw, rawSize);
}

// Writes a type letter and then the value in the layout that letter implies. The branch is picked
// at compile time, so a new alternative in FbxProperty needs one here: an unmatched type would
// write nothing while putNode still counts it.
void putProperty(Out& out, const FbxProperty& property, std::size_t compressAbove) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int16_t>) {
                out.put('Y');
                out.put(v);
            } else if constexpr (std::is_same_v<T, bool>) {
                out.put('C');
                out.put(static_cast<std::uint8_t>(v ? 1 : 0));
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                out.put('I');
                out.put(v);
            } else if constexpr (std::is_same_v<T, float>) {
                out.put('F');
                out.put(v);
            } else if constexpr (std::is_same_v<T, double>) {
                out.put('D');
                out.put(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out.put('L');
                out.put(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.put('S');
                out.put(static_cast<std::uint32_t>(v.size()));
                out.put(v.data(), v.size());
            } else if constexpr (std::is_same_v<T, FbxObjectName>) {
                // The binary form puts the name first and the class after a 0 and a 1 byte: "Cube"
                // of class "Model" becomes 4 + 2 + 5 = 11 bytes. The zero is part of the data, so
                // the length must come from size().
                std::string joined = v.name;
                joined += '\0';
                joined += '\1';
                joined += v.className;
                out.put('S');
                out.put(static_cast<std::uint32_t>(joined.size()));
                out.put(joined.data(), joined.size());
            } else if constexpr (std::is_same_v<T, FbxRaw>) {
                out.put('R');
                out.put(static_cast<std::uint32_t>(v.bytes.size()));
                out.put(v.bytes.data(), v.bytes.size());
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                putArray(out, 'i', v, compressAbove);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                putArray(out, 'l', v, compressAbove);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                putArray(out, 'f', v, compressAbove);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                putArray(out, 'd', v, compressAbove);
            }
        },
        property);
}

// Writes one record: a 12-byte header, the name with its length byte, the properties, then any
// nested records. A record "A" at offset 27 with one 32-bit integer and no block has 13 + 1 bytes
// up to its properties and 5 bytes of them, so its property length is 5 and its end offset 46.
void putNode(Out& out, const FbxNode& node, std::size_t compressAbove) {
    const std::size_t start = out.size();
    out.put(std::uint32_t{0}); // end offset, patched below
    out.put(static_cast<std::uint32_t>(node.properties.size()));
    out.put(std::uint32_t{0}); // property list length, patched below
    // The length has a single byte, so a name may have at most 255 characters.
    out.put(static_cast<std::uint8_t>(node.name.size()));
    out.put(node.name.data(), node.name.size());
    const std::size_t propertiesStart = out.size();
    for (const FbxProperty& property : node.properties)
        putProperty(out, property, compressAbove);
    // The length field follows the end offset and the property count, four bytes each, hence start
    // + 8. It must be taken before the children are written, as it covers the properties alone.
    out.patch32(start + 8, static_cast<std::uint32_t>(out.size() - propertiesStart));
    if (node.hasBlock()) {
        for (const FbxNode& child : node.children)
            putNode(out, child, compressAbove);
        // A zeroed record header (three 32-bit fields and a name length) closes the list of
        // children.
        for (std::size_t i = 0; i < sentinelSize; ++i)
            out.put(std::uint8_t{0});
    }
    // The end offset points past the children and their closing record, so a reader can skip the
    // whole subtree.
    out.patch32(start, static_cast<std::uint32_t>(out.size()));
}

// ASCII -------------------------------------------------------------------

std::string quoted(const std::string& text) {
    std::string q = "\"";
    // A bare quote would end the string early, so it is written as an entity.
    for (char c : text)
        q += c == '"' ? std::string("&quot;") : std::string(1, c);
    return q + "\"";
}

// Seventeen significant digits let a double be read back exactly, so 0.1 appears as
// 0.10000000000000001. The longest result, with sign, point and a three-digit exponent, is 24
// characters and fits the buffer.
std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Gives the element count after a star, then the values on a line of their own, one tab deeper
// than the owning node. The closing brace returns to the node's depth.
template <typename T> std::string asciiArray(const std::vector<T>& values, int depth) {
    std::string s("*");
    s.append(std::to_string(values.size()));
    s.append(" {\n");
    s.append(static_cast<std::size_t>(depth + 1), '\t');
    s.append("a: ");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0)
            s += ',';
        if constexpr (std::is_floating_point_v<T>)
            s += number(static_cast<double>(values[i]));
        else
            s += std::to_string(values[i]);
    }
    s.push_back('\n');
    s.append(static_cast<std::size_t>(depth), '\t');
    s.push_back('}');
    return s;
}

std::string asciiProperty(const FbxProperty& property, int depth) {
    return std::visit(
        [&](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            // bool has to be tested before the integral branch, which would also accept it and
            // print 1 or 0.
            if constexpr (std::is_same_v<T, bool>)
                return v ? "T" : "F";
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                return number(static_cast<double>(v));
            else if constexpr (std::is_integral_v<T>)
                return std::to_string(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return quoted(v);
            else if constexpr (std::is_same_v<T, FbxObjectName>)
                return quoted(v.className + "::" + v.name);
            else if constexpr (std::is_same_v<T, FbxRaw>)
                return quoted(std::string(v.bytes.begin(), v.bytes.end()));
            else
                return asciiArray(v, depth);
        },
        property);
}

// Each node starts on its own line; one with a block keeps the opening brace on that line and
// closes it at the same depth after its children.
void putAsciiNode(std::ostringstream& out, const FbxNode& node, int depth) {
    out << std::string(depth, '\t') << node.name << ": ";
    for (std::size_t i = 0; i < node.properties.size(); ++i)
        out << (i == 0 ? "" : ", ") << asciiProperty(node.properties[i], depth);
    if (node.hasBlock()) {
        out << " {\n";
        for (const FbxNode& child : node.children)
            putAsciiNode(out, child, depth + 1);
        out << std::string(depth, '\t') << "}";
    }
    out << "\n";
}

bool writeFile(const std::string& path, const void* data, std::size_t size, std::string& error) {
    // Binary mode keeps line ends and data bytes unchanged on every platform; an existing file is
    // emptied first.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = path + ": cannot open for writing";
        return false;
    }
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> fbxBinaryBytes(const std::vector<FbxNode>& top,
                                         std::size_t compressAbove) {
    Out out;
    static const char magic[] = "Kaydara FBX Binary  "; // with its terminating zero: 21 bytes
    out.put(magic, sizeof magic);
    out.put(std::uint8_t{0x1a});
    out.put(std::uint8_t{0x00});
    out.put(fbxVersion);
    for (const FbxNode& node : top)
        putNode(out, node, compressAbove);
    // The top-level list is closed by the same zeroed record as a nested one.
    for (std::size_t i = 0; i < sentinelSize; ++i)
        out.put(std::uint8_t{0});
    // Footer: an id block, padding to 16 bytes, the version, zeros and the
    // closing magic, as files of this version end.
    static const std::uint8_t footerId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                              0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
    out.put(footerId, sizeof footerId);
    out.put(std::uint32_t{0});
    // The padding depends on the size of everything before it: at 1000 bytes, 8 zeros bring it to
    // 1008.
    while (out.size() % 16 != 0)
        out.put(std::uint8_t{0});
    out.put(fbxVersion);
    for (int i = 0; i < 120; ++i)
        out.put(std::uint8_t{0});
    static const std::uint8_t footerMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                                 0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    out.put(footerMagic, sizeof footerMagic);
    // A member of a local object isn't moved implicitly on return, so without std::move the whole
    // buffer would be copied.
    return std::move(out.bytes);
}

std::string fbxAsciiText(const std::vector<FbxNode>& top) {
    std::ostringstream out;
    out << "; FBX 7.4.0 project file\n; ----------------------------------------------------\n\n";
    for (const FbxNode& node : top)
        putAsciiNode(out, node, 0);
    return out.str();
}

bool writeFbxBinary(const std::string& path, const std::vector<FbxNode>& top, std::string& error,
                    std::size_t compressAbove) {
    const std::vector<std::uint8_t> bytes = fbxBinaryBytes(top, compressAbove);
    return writeFile(path, bytes.data(), bytes.size(), error);
}

bool writeFbxAscii(const std::string& path, const std::vector<FbxNode>& top, std::string& error) {
    const std::string text = fbxAsciiText(top);
    return writeFile(path, text.data(), text.size(), error);
}
