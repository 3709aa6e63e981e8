// The Ogg Vorbis path: opening a stream, reading it as the mixer does (with
// skips, as a later start does) and decoding a whole stream at once.
#include "FuzzSupport.h"

#include "audio/moAudioClip.h"

#include <algorithm>
#include <climits>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string reason;
    std::vector<unsigned char> bytes(data, data + size);
    if (auto clip = moAudioClip::openOgg(bytes, "fuzz.ogg", reason)) {
        moAudioStream stream(clip);
        stream.quiet = true;
        std::vector<float> out(2 * 4096);
        // At most ten seconds: a header may declare hours of silence.
        for (int block = 0; block < 108 && !stream.finished(); ++block) {
            if (block == 3)
                stream.skip(5000);
            if (stream.read(out.data(), 4096) == 0)
                break;
        }
    }
    if (size <= static_cast<std::size_t>(INT_MAX))
        moAudioClip::decodeOgg(data, static_cast<int>(size), reason);
    return 0;
}
