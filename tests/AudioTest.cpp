/*
 * Tests the way of a sound from an Ogg Vorbis file to mixed float samples: the project file that
 * maps event ids to sound files, the clips decoded whole or streamed, the mixer with its voices,
 * the SDL output and the manager that ties them together. Expected samples come from
 * libvorbisfile, called directly, and are compared for exact equality. Broken projects and clips
 * are written to scratch folders or made by altering the fixture's bytes in memory. The SDL driver
 * hint is global to the process, so it is set just around the call that opens the device and reset
 * before anything is asserted.
 */
#include "audio/moAudioClip.h"
#include "audio/moAudioOutput.h"
#include "audio/moFmodManager.h"
#include "audio/moMixer.h"
#include "audio/moSoundEvent.h"
#include "audio/moSoundProject.h"
#include "audio/moSoundSystem.h"
#include "support/LogCapture.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <SDL.h>
#define STB_VORBIS_HEADER_ONLY // the implementation comes with libstb
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef MORROWLIGHT_FIXTURES
#error "MORROWLIGHT_FIXTURES must name the test fixtures folder"
#endif

namespace fs = std::filesystem;

namespace {

// A whole file decoded by the reference decoder on its own (16-bit,
// interleaved, malloc'ed): frames, or -1.
int decodeReference(const char* path, int* channels, int* rate, short** pcm) {
    OggVorbis_File file;
    if (ov_fopen(path, &file) != 0)
        return -1;
    *channels = ov_info(&file, -1)->channels;
    *rate = static_cast<int>(ov_info(&file, -1)->rate);
    // The samples are gathered here first, because the length is known only once the stream has
    // been read to its end.
    std::vector<short> all;
    std::vector<short> block(4096 * static_cast<std::size_t>(*channels));
    int link = 0;
    long bytes = 0;
    // ov_read counts in bytes, hence the doubled block size going in and the halved result coming
    // out. The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. It returns 0 at
    // the end and a negative value on an error; both end the loop, and what was read before is
    // kept.
    while ((bytes = ov_read(&file, reinterpret_cast<char*>(block.data()),
                            static_cast<int>(block.size() * 2), 0, 2, 1, &link)) > 0)
        all.insert(all.end(), block.begin(), block.begin() + bytes / 2);
    ov_clear(&file);
    *pcm = static_cast<short*>(std::malloc(all.size() * sizeof(short) + 1));
    // The extra byte in the request above keeps malloc from being asked for zero bytes when
    // nothing was decoded. The caller has to free the buffer.
    std::copy(all.begin(), all.end(), *pcm);
    // A frame is one sample for each channel: 2000 interleaved stereo samples make 1000 frames.
    return static_cast<int>(all.size()) / *channels;
}
const std::string fixture = std::string(MORROWLIGHT_FIXTURES) + "/short.ogg";
} // namespace

TEST(SoundProject, ParsesEventsAndRefusesWhatItCannotTrust) {
    struct Case {
        const char* text;
        bool ok;
        const char* mentions;
    };
    // The good text also shows that comment and blank lines are skipped, even before the header.
    // In the others ":1:" and ":2:" pin the line number that the reason has to give.
    const Case cases[] = {
        {"# music\nmorrowlight-sound-events 1\n\nevent 0 music.ogg\nevent 7 sub/x.ogg\n", true, ""},
        {"", false, "empty sound-event project"},
        {"event 0 music.ogg\n", false, ":1: not a sound-event project"},
        {"morrowlight-sound-events 2\n", false, "not a sound-event project"},
        {"morrowlight-sound-events 1\nevent 0\n", false, ":2: expected 'event <id> <sound file>'"},
        {"morrowlight-sound-events 1\nsound 0 a.ogg\n", false, "expected 'event"},
        {"morrowlight-sound-events 1\nevent 0 a.ogg extra\n", false, "expected 'event"},
        {"morrowlight-sound-events 1\nevent -1 a.ogg\n", false, "bad event id '-1'"},
        {"morrowlight-sound-events 1\nevent 70000 a.ogg\n", false, "bad event id '70000'"},
        {"morrowlight-sound-events 1\nevent 0 a.ogg\nevent 0 b.ogg\n", false,
         "event 0 is named twice"},
        {"morrowlight-sound-events 1\nevent 0 /etc/passwd\n", false, "leaves the project's folder"},
        {"morrowlight-sound-events 1\nevent 0 ../../secret.ogg\n", false,
         "leaves the project's folder"},
        {"morrowlight-sound-events 1\nevent 0 sub/../../x.ogg\n", false,
         "leaves the project's folder"},
    };
    for (const Case& c : cases) {
        moSoundProject project;
        std::string reason;
        // The .fev path is not opened here: its folder is put in front of the sound files, and the
        // path itself has to begin every reason.
        EXPECT_EQ(moSoundProject::parse(c.text, "media/fmod/demo.fev", project, reason), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(project.events.at(0), "media/fmod/music.ogg");
            EXPECT_EQ(project.events.at(7), "media/fmod/sub/x.ogg");
        } else {
            EXPECT_NE(reason.find(c.mentions), std::string::npos) << reason;
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(reason.rfind("media/fmod/demo.fev", 0), 0u) << reason;
        }
    }
    moSoundProject project;
    std::string reason;
    EXPECT_FALSE(moSoundProject::read("/nonexistent/demo.fev", project, reason));
    EXPECT_NE(reason.find("cannot open"), std::string::npos);
}

TEST(Mixer, PlaysTheDecodedSamplesExactly) {
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = decodeReference(fixture.c_str(), &channels, &rate, &pcm);
    ASSERT_GT(frames, 1000);
    ASSERT_EQ(channels, 2);
    // At the clip's own rate no resampling takes place, which is what lets the samples be compared
    // for equality below.
    ASSERT_EQ(rate, moAudioClip::rate);
    std::string reason;
    auto clip = moAudioClip::loadOgg(fixture, reason);
    ASSERT_NE(clip, nullptr) << reason;
    ASSERT_EQ(clip->frames(), static_cast<std::size_t>(frames));

    moMixer mixer;
    moSoundEvent event(&mixer, clip);
    event.start();
    // The 200 extra floats are 100 stereo frames past the end, where the mixer has to deliver
    // silence.
    std::vector<float> out(static_cast<std::size_t>(frames) * 2 + 200);
    // Pulled in uneven blocks, as a device or a capture would.
    std::size_t done = 0;
    for (std::size_t block : {7u, 512u, 1000u, 4096u, 100000u}) {
        // The last blocks are cut to the room left: with 3000 frames there is room for 3100, so
        // the blocks are 7, 512, 1000, 1581 and 0.
        const std::size_t n = std::min(block, out.size() / 2 - done);
        mixer.mix(out.data() + done * 2, n);
        done += n;
    }
    // Division by 32768 is exact in a float, as it is a power of two: 16384 becomes 0.5 and -32768
    // becomes -1. No tolerance is needed.
    for (int i = 0; i < frames * 2; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], static_cast<float>(pcm[i]) / 32768.0f) << i;
    for (std::size_t i = static_cast<std::size_t>(frames) * 2; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0.0f); // silence after the end
    EXPECT_FALSE(event.isPlaying());
    std::free(pcm);
}

TEST(Mixer, StreamsAnotherRateResampledAsAWholeDecodeWould) {
    // A 22.05 kHz stereo stream: streamed through the mixer it gives what a
    // whole decode resampled linearly to 44.1 kHz gives, sample for sample.
    const std::string file = std::string(MORROWLIGHT_FIXTURES) + "/short22k.ogg";
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = decodeReference(file.c_str(), &channels, &rate, &pcm);
    ASSERT_GT(frames, 1000);
    ASSERT_EQ(rate, 22050);
    // Source frames per output frame, 0.5 here. Output frame 3 lies at 1.5, halfway between source
    // frames 1 and 2.
    const double step = static_cast<double>(rate) / moAudioClip::rate;
    const auto outFrames = static_cast<std::size_t>(frames / step);
    std::vector<float> expected(outFrames * 2);
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double at = static_cast<double>(i) * step;
        // The last source frame has no successor and is held: with 1001 frames, output frame 2001
        // lies at 1000.5 and both a and b are 1000.
        const int a = static_cast<int>(at), b = a + 1 < frames ? a + 1 : a;
        const float t = static_cast<float>(at - a);
        for (int c = 0; c < 2; ++c) {
            const float sa = static_cast<float>(pcm[a * channels + c]) / 32768.0f;
            const float sb = static_cast<float>(pcm[b * channels + c]) / 32768.0f;
            expected[i * 2 + static_cast<std::size_t>(c)] = sa + (sb - sa) * t;
        }
    }
    std::free(pcm);
    std::string reason;
    auto clip = moAudioClip::loadOgg(file, reason);
    ASSERT_NE(clip, nullptr) << reason;
    ASSERT_EQ(clip->frames(), outFrames);
    moMixer mixer;
    mixer.play(clip);
    std::vector<float> out(outFrames * 2 + 100);
    // The odd block length makes calls end between two source frames (333 * 0.5 = 166.5), so the
    // stream has to carry its position and neighbouring samples over to the next call.
    for (std::size_t done = 0; done < out.size() / 2; done += 333)
        mixer.mix(out.data() + done * 2, std::min<std::size_t>(333, out.size() / 2 - done));
    // The comparison is exact, so even a rearranged interpolation formula that rounds differently
    // in the clip would fail here.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(out[i], expected[i]) << i;
    // The 50 frames of room past the end let the voice run out, and the mixer then drops it by
    // itself.
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(Mixer, StartsPartWayInWithTheSamplesAWholeRunHasThereAndMutes) {
    // Both clip kinds: decoded samples and a resampled 22.05 kHz stream.
    for (const char* name : {"/short.ogg", "/short22k.ogg"}) {
        const std::string file = std::string(MORROWLIGHT_FIXTURES) + name;
        std::string reason;
        auto clip = moAudioClip::loadOgg(file, reason);
        ASSERT_NE(clip, nullptr) << reason;
        const std::size_t frames = clip->frames();
        // The first mixer plays from the start and supplies the reference; the second one begins
        // part way in.
        moMixer whole, later;
        whole.play(clip);
        std::vector<float> all(frames * 2);
        whole.mix(all.data(), frames);
        // 0.01 s in, through the sound event as the player starts it.
        moSoundEvent event(&later, clip);
        event.start(0.01);
        // 0.01 s at 44100 frames a second is 441 frames.
        const std::size_t from = 441;
        std::vector<float> rest((frames - from) * 2);
        // Muted, mixing is silent and the voice stands still.
        later.setMuted(true);
        // Filled with 1 so that samples the muted mixer failed to overwrite would show.
        std::vector<float> silence(200, 1.0f);
        later.mix(silence.data(), 100);
        EXPECT_EQ(*std::max_element(silence.begin(), silence.end()), 0.0f) << name;
        later.setMuted(false);
        // The comparison starts at frame 441 although 100 muted frames were mixed in between. Had
        // the voice moved on while muted, this would begin at frame 541.
        later.mix(rest.data(), frames - from);
        for (std::size_t i = 0; i < rest.size(); ++i)
            ASSERT_EQ(rest[i], all[from * 2 + i]) << name << " sample " << i;
    }
}

TEST(Mixer, StopCutsOrFadesOut) {
    auto clip = std::make_shared<moAudioClip>();
    // The samples are interleaved stereo. With a constant level, each output sample shows the gain
    // directly as 0.5 times the gain.
    clip->samples.assign(44100 * 2, 0.5f); // one second of a constant level
    moMixer mixer;
    moSoundEvent event(&mixer, clip);
    std::vector<float> out(2 * 4410);

    event.start();
    mixer.mix(out.data(), 100);
    event.stop(true);
    EXPECT_FALSE(event.isPlaying());
    // The buffer still holds the output from before the stop, so a zero afterwards must have been
    // written by this call.
    mixer.mix(out.data(), 100);
    EXPECT_EQ(out[0], 0.0f);

    // Not immediate: a linear fade over 50 ms, then the event has ended.
    event.start();
    event.stop(false);
    // The fade advances only as frames are mixed, so right after stop(false) the event still
    // counts as playing.
    EXPECT_TRUE(event.isPlaying());
    // 50 ms at 44100 frames a second is 2205 frames; indices into the buffer are doubled for
    // stereo.
    const std::size_t fade = 2205;
    mixer.mix(out.data(), 4410);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    // At frame 1102 the gain is 1 - 1102 / 2205, about 0.5, which leaves 0.25 of the level 0.5. At
    // the last frame it is 1 / 2205, leaving about 0.0002.
    EXPECT_NEAR(out[2 * (fade / 2)], 0.25f, 1e-3f);
    EXPECT_LT(out[2 * (fade - 1)], 0.001f);
    EXPECT_EQ(out[2 * fade], 0.0f);
    EXPECT_FALSE(event.isPlaying());

    // Starting again restarts from the beginning (one voice).
    event.start();
    // The second start has to replace the first voice; adding to it would give a count of two.
    event.start();
    EXPECT_EQ(mixer.voiceCount(), 1u);
}

TEST(AudioOutput, FallsBackToTheDummyDriver) {
    // Whatever SDL_AUDIODRIVER the environment names: an override wins.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-audio-driver", SDL_HINT_OVERRIDE);
    // Declared before the output and therefore destroyed after it, since the output is given the
    // mixer's address.
    moMixer mixer;
    moAudioOutput output;
    std::string error;
    const bool opened = output.open(&mixer, error);
    // Reset before the assertion, because a failed ASSERT leaves the test at once and the override
    // would stay in force for the tests after it.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(output.usedFallback());
    EXPECT_EQ(output.driver(), "dummy");
    output.close();
}

namespace {

// Sound projects beside a copy of the fixture: a good one and broken ones.
fs::path writeProjects(const std::string& purpose) {
    // The caller removes the folder. Each stream below is a temporary that closes at the end of
    // its statement, so the files are complete on return.
    const fs::path dir = scratchDirectory(purpose);
    fs::copy_file(fixture, dir / "music.ogg");
    std::ofstream(dir / "demo.fev") << "morrowlight-sound-events 1\nevent 0 music.ogg\n";
    // A valid project that lacks only event 0, the one the manager asks for.
    std::ofstream(dir / "noZero.fev") << "morrowlight-sound-events 1\nevent 3 music.ogg\n";
    std::ofstream(dir / "missingSound.fev") << "morrowlight-sound-events 1\nevent 0 gone.ogg\n";
    // Names a file that exists but holds text, so loading fails at decoding and not at opening.
    std::ofstream(dir / "notOgg.fev") << "morrowlight-sound-events 1\nevent 0 demo.fev\n";
    std::ofstream(dir / "garbled.fev") << "hello\n";
    return dir;
}

// Initialises the manager on the silent driver, whatever the environment says.
bool initialiseSilently(moFmodManager& manager) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool initialised = manager.initialize();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return initialised;
}

} // namespace

TEST(FmodManager, LoadsEventZeroOrSaysWhyNot) {
    const fs::path dir = writeProjects("fmod");
    moFmodManager manager;
    ASSERT_TRUE(initialiseSilently(manager));
    struct Case {
        std::string file;
        bool ok;
        std::vector<std::string> messages;
    };
    // A project that cannot be loaded gives both messages, as there is then no event to get
    // either. One that loads without event 0 gives only the second.
    const std::string load = "\nEventSystem Load Problem... ",
                      get = "\nGet Sound Event Problem... ";
    const Case cases[] = {
        {(dir / "demo.fev").string(), true, {}},
        {(dir / "noZero.fev").string(), false, {get}},
        {(dir / "missing.fev").string(), false, {load, get}},
        {(dir / "missingSound.fev").string(), false, {load, get}},
        {(dir / "notOgg.fev").string(), false, {load, get}},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the counts below belong to a single load.
        LogCapture log;
        EXPECT_EQ(manager.load(c.file), c.ok) << c.file;
        for (const std::string& m : {load, get})
            EXPECT_EQ(log.count(m), std::count(c.messages.begin(), c.messages.end(), m) > 0 ? 1 : 0)
                << c.file;
        // The first case loads well, so the next one also shows that a failed load leaves no
        // earlier event behind.
        EXPECT_EQ(manager.event != nullptr, c.ok);
    }
    // The last case failed, so this also shows that the manager can load again after failures.
    manager.load((dir / "demo.fev").string());
    ASSERT_NE(manager.event, nullptr);
    manager.event->start();
    EXPECT_TRUE(manager.event->isPlaying());
    manager.event->stop(true);
    fs::remove_all(dir);
}

TEST(AudioClip, RefusesWhatIsNoFileAndSaysWhereDecodingStops) {
    const fs::path dir = scratchDirectory("clips");
    fs::create_directories(dir / "folder.ogg");
    // /dev/zero never ends, so the link has to be refused by its file type before any attempt to
    // read it whole.
    fs::create_symlink("/dev/zero", dir / "endless.ogg");
    {
        // The inner block closes the file, so that its full size is on disk before the clip is
        // loaded. Seeking to one past the limit and writing a byte makes it two bytes too large.
        std::ofstream huge(dir / "huge.ogg", std::ios::binary);
        huge.seekp(static_cast<std::streamoff>(moAudioClip::maxFileBytes) + 1);
        huge.put('\0'); // sparse: takes no disk
    }
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case c :
         {Case{"folder.ogg", "not a regular file"}, Case{"endless.ogg", "not a regular file"},
          Case{"huge.ogg", "too large"}, Case{"absent.ogg", "cannot open"}}) {
        std::string reason;
        EXPECT_EQ(moAudioClip::loadOgg((dir / c.file).string(), reason), nullptr) << c.file;
        EXPECT_NE(reason.find(c.file), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // Garbage over the middle of the stream: what decodes plays, and the
    // clip says it is damaged.
    std::ifstream in(fixture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string reason;
    const auto whole = moAudioClip::decodeOgg(reinterpret_cast<unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), reason);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->damage.empty()) << whole->damage;
    // In a file of 10000 bytes this overwrites bytes 7000 to 7999. The headers at the front stay
    // intact, so the set-up succeeds and the first part can be decoded.
    for (std::size_t i = bytes.size() * 7 / 10; i < bytes.size() * 8 / 10; ++i)
        bytes[i] = static_cast<char>(0x55);
    const auto damaged = moAudioClip::decodeOgg(reinterpret_cast<unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), reason);
    ASSERT_NE(damaged, nullptr);
    // Damage does not cost the clip: it is returned with fewer frames, and its damage text tells
    // why.
    EXPECT_LT(damaged->frames(), whole->frames());
    EXPECT_NE(damaged->damage.find("corrupt data"), std::string::npos) << damaged->damage;
    // Streamed, as the music plays: the user hears that part and reads one
    // line saying where it broke off.
    const auto streamed = moAudioClip::openOgg(
        std::vector<unsigned char>(bytes.begin(), bytes.end()), "broken.ogg", reason);
    ASSERT_NE(streamed, nullptr) << reason;
    moMixer mixer;
    mixer.play(streamed);
    // The extra 1000 frames make sure that mixing goes on beyond the point where the stream breaks
    // off.
    std::vector<float> out(whole->frames() * 2 + 2000);
    testing::internal::CaptureStderr();
    for (std::size_t done = 0; done < out.size() / 2; done += 700)
        mixer.mix(out.data() + done * 2, std::min<std::size_t>(700, out.size() / 2 - done));
    const std::string err = testing::internal::GetCapturedStderr();
    // Counting line ends shows that the damage is reported once, not again at every later mix
    // call.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("broken.ogg: corrupt data"), std::string::npos) << err;
    EXPECT_EQ(mixer.voiceCount(), 0u);
    fs::remove_all(dir);
}

TEST(FmodManager, TellsTheUserWhyThereIsNoMusic) {
    const fs::path dir = writeProjects("nomusic");
    moFmodManager manager;
    ASSERT_TRUE(initialiseSilently(manager));
    // Each file is paired with what the message has to name: the project itself when it cannot be
    // read, but the missing event or sound file when the project is fine.
    for (const auto& [file, names] : {std::pair{"absent.fev", "absent.fev"},
                                      {"garbled.fev", "garbled.fev"},
                                      {"noZero.fev", "event 0"},
                                      {"missingSound.fev", "gone.ogg"}}) {
        // The capture starts after the manager's initialisation, so only what load() prints is
        // counted.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(manager.load((dir / file).string()));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(names), std::string::npos) << err;
    }
    fs::remove_all(dir);
}

// Found by fuzzing. A last page claiming an enormous length: decoding
// takes what the stream holds, not what it claims. Damaged headers: no
// crash, and nothing stays behind (the sanitizer build checks).
TEST(AudioClip, DamagedStreamsTakeNoMoreThanTheyHold) {
    std::ifstream in(fixture, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::string reason;
    const auto whole = moAudioClip::decodeOgg(bytes.data(), static_cast<int>(bytes.size()), reason);
    ASSERT_NE(whole, nullptr) << reason;
    // Found by the media-fault matrix: a file cut short played its first
    // part and stopped without a word. Its last page does not end the
    // stream: the clip says so.
    const auto cut = moAudioClip::openOgg(
        std::vector<unsigned char>(bytes.begin(), bytes.begin() + bytes.size() * 6 / 10), "cut.ogg",
        reason);
    ASSERT_NE(cut, nullptr) << reason;
    // The shortened stream is still accepted, and the part that is there can be played; only
    // damage tells it from a complete one.
    EXPECT_TRUE(cut->damage.starts_with("cut short")) << cut->damage;
    EXPECT_TRUE(moAudioClip::openOgg(bytes, "whole.ogg", reason)->damage.empty());
    // The granule position of the last page: bytes 6 … 13 of its header.
    std::size_t last = bytes.size() - 27;
    // Searches backwards for the "OggS" mark that begins a page. A page header takes at least 27
    // bytes, so no page can start later than the position where the search begins.
    while (last > 0 && std::memcmp(&bytes[last], "OggS", 4) != 0)
        --last;
    // The field is little-endian: seven bytes of 0xff under a top byte of 0x3f give
    // 0x3fffffffffffffff, which is huge but still positive as a signed 64-bit number.
    for (int i = 0; i < 8; ++i)
        bytes[last + 6 + static_cast<std::size_t>(i)] = i == 7 ? 0x3f : 0xff;
    // The page's checksum written again (CRC-32, polynomial 0x04c11db7, over
    // the page with the checksum field zero), so that only the claim is wrong.
    std::fill_n(&bytes[last + 22], 4, 0);
    std::uint32_t crc = 0;
    // The last page reaches to the end of the file, so the sum runs that far. Ogg's CRC takes the
    // highest bit first, starts at 0 and has no final inversion.
    for (std::size_t i = last; i < bytes.size(); ++i) {
        crc ^= static_cast<std::uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04c11db7u : crc << 1;
    }
    // Stored lowest byte first: 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[last + 22 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> 8 * i);
    const auto claimed =
        moAudioClip::decodeOgg(bytes.data(), static_cast<int>(bytes.size()), reason);
    ASSERT_NE(claimed, nullptr) << reason;
    // (The decoder then keeps the last packet whole instead of trimming it.)
    EXPECT_GE(claimed->frames(), whole->frames());
    // The claimed position may not inflate the result: fewer than 2048 frames can come on top of
    // the undamaged length.
    EXPECT_LT(claimed->frames(), whole->frames() + 2048);
    EXPECT_NE(claimed->damage.find("corrupt data"), std::string::npos);
    const auto streamed = moAudioClip::openOgg(bytes, "claims.ogg", reason);
    ASSERT_NE(streamed, nullptr) << reason;
    // The opened clip reports more frames than the undamaged stream has, so for such a clip
    // frames() does not tell how many samples will really come.
    EXPECT_GT(streamed->frames(), whole->frames());

    // A set-up the old decoder gave up on half way and leaked, and a comment
    // header whose lengths made it write outside its memory.
    for (const char* name : {"ogg-setup-leak.ogg", "ogg-comment-overflow.ogg"}) {
        std::ifstream file(std::string(MORROWLIGHT_FIXTURES) + "/fuzz/" + name, std::ios::binary);
        std::vector<unsigned char> broken((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty, and without this check the test would pass
        // having tried nothing.
        ASSERT_FALSE(broken.empty()) << name;
        // Refusing the stream and accepting it are both fine; what counts is that opening and
        // reading come to an end without a crash.
        if (auto clip = moAudioClip::openOgg(broken, name, reason)) {
            moAudioStream stream(clip);
            stream.quiet = true;
            std::vector<float> out(2 * 4096);
            // The samples are thrown away. A short read or a finished stream ends the loop.
            while (stream.read(out.data(), 4096) == 4096 && !stream.finished()) {
            }
        }
        // The same bytes also go through the whole decode, whose result does not matter here.
        moAudioClip::decodeOgg(broken.data(), static_cast<int>(broken.size()), reason);
    }
}
