/*
 * Checks how textures and cube maps are loaded from files, created on the device and locked for
 * reading. The tests write small inputs into a scratch directory, load them, and compare texels,
 * sizes and level counts with values known from how the input was made. Failures are observed in
 * two places: LogCapture counts log lines, and the framework installed by the fixture collects
 * message boxes. That list of boxes lasts for the whole test, so a test that counts boxes after
 * several loads has to clear it in between.
 */
#include "core/moGlobals.h"
#include "core/moResourceManagers.h"
#include "render/device/moDeviceCubeTexture.h"
#include "render/moCubeMapTexture.h"
#include "render/moTexture.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingFramework.h"
#include "support/ScratchDirectory.h"

#include <stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The base fixture makes the device, so its SetUp runs first and its TearDown last. In between,
// the global framework points at a member of this fixture, so it has to be reset before the
// fixture is destroyed.
class TextureTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // The device exists only after the base SetUp. The framework gets a plain pointer;
        // ownership stays with the fixture.
        framework.device = device.get();
        setFramework(&framework);
        dir = scratchDirectory("texture");
    }
    void TearDown() override {
        textureManager.cleanUpMemory(); // while the device lives
        setFramework(nullptr);
        fs::remove_all(dir);
        DeviceFixture::TearDown();
    }
    // Writes an RGBA image of w x h texels, colour(x, y) each.
    std::string writePng(const std::string& name, int w, int h, auto colour) {
        // Rows are packed without padding, so texel (x, y) starts at byte (y * w + x) * 4; with w
        // = 4, texel (3, 1) starts at 28. The stride of w * 4 given to the PNG writer has to match
        // this layout.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::array<std::uint8_t, 4> c = colour(x, y);
                std::memcpy(&rgba[static_cast<std::size_t>((y * w + x) * 4)], c.data(), 4);
            }
        }
        const std::string path = (dir / name).string();
        stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
        return path;
    }

    RecordingFramework framework;
    fs::path dir;
};

using C4 = std::array<std::uint8_t, 4>;

} // namespace

TEST_F(TextureTest, LoadsImagesTopRowFirstWithMipmaps) {
    // Red depends on x and green on y, so a flipped or mirrored image gives a wrong texel. The
    // largest values, 3 * 60 = 180 and 1 * 200 = 200, still fit in a byte.
    const std::string path = writePng("gradient.png", 4, 2, [](int x, int y) {
        return C4{static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 200), 7, 255};
    });
    LogCapture log;
    moTexture texture;
    texture.loadFromFile(path);
    ASSERT_NE(texture.getTexture(), nullptr);
    ASSERT_NE(texture.getSurface(), nullptr);
    EXPECT_EQ(texture.getSurface()->getWidth(), 4);
    EXPECT_EQ(texture.getSurface()->getHeight(), 2);
    // The chain halves down to a single texel: 4 x 2, 2 x 1, 1 x 1, hence 3 levels.
    EXPECT_EQ(texture.getTexture()->GetLevelCount(), 3);
    EXPECT_EQ(log.count("texture passt"), 1);
    EXPECT_TRUE(framework.boxes.empty());

    int pitch = 0;
    auto* bytes = static_cast<std::uint8_t*>(texture.lock(&pitch));
    ASSERT_NE(bytes, nullptr);
    // Four texels of four bytes, no padding. Texel (3, 1) is then at 16 + 3 * 4 = 28, and finding
    // green 200 there shows that the second row in memory is the second row from the top.
    EXPECT_EQ(pitch, 16);
    // B, G, R, A of texel (3, 1).
    EXPECT_EQ((C4{bytes[pitch + 12], bytes[pitch + 13], bytes[pitch + 14], bytes[pitch + 15]}),
              (C4{7, 200, 180, 255}));
    texture.unlock();
}

TEST_F(TextureTest, FailedLoadsAndCreationsReportAndLeaveTheTextureEmpty) {
    const std::string notAnImage = (dir / "notes.png").string();
    std::ofstream(notAnImage) << "not an image";
    struct Case {
        std::string path;
        std::string result;
    };
    // Headers claiming sizes no image of ours has (the decoders would take
    // the memory before finding the data missing): a PNG of 16385 x 1 and
    // a JPEG of 65500 x 65500.
    const std::string widePng = (dir / "wide.png").string();
    {
        const unsigned char ihdr[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0,
                                      13,   'I', 'H', 'D', 'R',  0,    0,    0x40, 0x01, 0, 0,
                                      0,    1,   8,   6,   0,    0,    0,    0,    0,    0, 0};
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before it is loaded. Binary mode keeps the line-end bytes in the array unchanged.
        std::ofstream(widePng, std::ios::binary)
            .write(reinterpret_cast<const char*>(ihdr), sizeof ihdr);
    }
    const std::string hugeJpeg = (dir / "huge.jpg").string();
    {
        const unsigned char sof[] = {0xff, 0xd8, 0xff, 0xc0, 0,    11, 8,    0xff, 0xdc,
                                     0xff, 0xdc, 1,    1,    0x11, 0,  0xff, 0xd9};
        std::ofstream(hugeJpeg, std::ios::binary)
            .write(reinterpret_cast<const char*>(sof), sizeof sof);
    }
    // A pipe in an image's place is refused, not waited on (it blocked the
    // program at load).
    const std::string fifo = (dir / "fifo.png").string();
    // A blocking open of a pipe for reading waits for a writer, and nothing here opens the other
    // end. The loader therefore has to look at the file type before it opens the path.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string missing = (dir / "missing.png").string();
    // Each result is only the beginning of the expected message. The paths must differ from case
    // to case, because a failure is announced once per file and each round expects a box of its
    // own.
    const Case cases[] = {{missing, "D3DERR_NOTFOUND: " + missing + ": cannot open the file: No "
                                    "such file or directory"},
                          {fifo, "D3DERR_NOTFOUND: " + fifo + ": not a regular file"},
                          {notAnImage, "D3DXERR_INVALIDDATA"},
                          {widePng, "D3DXERR_INVALIDDATA: " + widePng + ": its header claims"},
                          {hugeJpeg, "D3DXERR_INVALIDDATA: " + hugeJpeg + ": its header claims"}};
    for (const Case& c : cases) {
        framework.boxes.clear();
        // A new capture for each round, so the count of 1 below belongs to this path alone.
        LogCapture log;
        moTexture texture;
        texture.loadFromFile(c.path);
        EXPECT_EQ(texture.getTexture(), nullptr);
        EXPECT_EQ(texture.getSurface(), nullptr);
        EXPECT_EQ(log.count("File: " + c.path + " not found!"), 1);
        ASSERT_EQ(framework.boxes.size(), 1u);
        EXPECT_EQ(framework.boxes[0].caption, "");
        // Searching backwards from position 0 can match only at position 0, so this is a "starts
        // with" test. The full path is looked for separately, since the result of the notes.png
        // case does not contain it.
        EXPECT_EQ(framework.boxes[0].text.rfind(c.result, 0), 0u) << framework.boxes[0].text;
        EXPECT_NE(framework.boxes[0].text.find(c.path), std::string::npos);
        EXPECT_EQ(texture.lock(nullptr), nullptr);
    }

    framework.boxes.clear();
    LogCapture log;
    moTexture texture;
    // A width of 0 makes the creation fail. The empty texture must come with exactly one box and
    // one log line.
    texture.create(0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    EXPECT_EQ(texture.getTexture(), nullptr);
    EXPECT_EQ(framework.boxes.size(), 1u);
    const std::string created = "****************konnte Texture nicht erstellen";
    // Guards the literal against a miscounted row of asterisks: 16 of them and 30 characters of
    // text make 46.
    EXPECT_EQ(created.size(), 46u);
    EXPECT_EQ(log.count(created), 1);

    moTexture neverLoaded; // destroying it releases nothing

    // Found by the media-fault matrix: two materials asking for the same
    // broken file said so twice. Once per file, however it is spelt.
    framework.boxes.clear();
    const std::string twice = (dir / "twice.png").string();
    // twice.png is never written, so all three loads fail. The second path has an extra "."
    // component, which joining paths does not remove, so comparing the raw strings would give two
    // boxes instead of one.
    for (const std::string& path : {twice, (dir / "." / "twice.png").string(), twice}) {
        moTexture again;
        again.loadFromFile(path);
    }
    EXPECT_EQ(framework.boxes.size(), 1u);
}

TEST_F(TextureTest, RenderTargetsHaveTheConfiguredScreenSize) {
    // createRenderTarget takes its size from these globals. They are restored before the first
    // ASSERT, which would leave the test at once on failure and pass 40 x 24 on to later tests.
    const int savedWidth = screenWidth, savedHeight = screenHeight;
    screenWidth = 40;
    screenHeight = 24;
    const std::size_t before = textureManager.size();
    moTexture* target = createRenderTarget(D3DFMT_A16B16G16R16F);
    screenWidth = savedWidth;
    screenHeight = savedHeight;
    ASSERT_NE(target->getSurface(), nullptr);
    EXPECT_EQ(target->getSurface()->getWidth(), 40);
    EXPECT_EQ(target->getSurface()->getHeight(), 24);
    EXPECT_EQ(target->getSurface()->getFormat(), D3DFMT_A16B16G16R16F);
    EXPECT_EQ(target->getTexture()->getUsage() & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(target->getTexture()->GetLevelCount(), 1); // passes draw level 0 only
    EXPECT_EQ(textureManager.size(), before + 1);

    LogCapture log;
    moTexture created;
    // A level count of 0 asks for the full chain: 8, 4, 2, 1 makes 4 levels.
    created.create(8, 8, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                   D3DPOOL_DEFAULT);
    EXPECT_EQ(created.getTexture()->GetLevelCount(), 4);
    EXPECT_EQ(log.count("texture passt"), 1);
}

TEST_F(TextureTest, CubeMapsLoadFromARowOfFacesOrADdsFile) {
    const std::uint8_t faceRed[6] = {10, 20, 30, 40, 50, 60};
    // Six faces of 2 x 2 side by side make 12 x 2 texels. Integer division picks the face: x = 5
    // gives 5 / 2 = 2, so red 30.
    const std::string strip = writePng("cube.png", 12, 2, [&](int x, int) {
        return C4{faceRed[x / 2], 0, 0, 255};
    });
    // A DDS cube map, 2 x 2 faces, B G R A texels, no mipmaps.
    std::vector<std::uint8_t> dds(128, 0);
    // Copies the value in the byte order of the host, which has to be little-endian for the fields
    // to come out as DDS stores them.
    auto put = [&dds](std::size_t offset, std::uint32_t value) {
        std::memcpy(dds.data() + offset, &value, 4);
    };
    put(0, 0x20534444u);
    put(4, 124);
    put(8, 0x1007);
    put(12, 2);
    put(16, 2);
    put(76, 32);
    put(80, 0x41);
    put(88, 32);
    put(92, 0x00ff0000u);
    put(96, 0x0000ff00u);
    put(100, 0x000000ffu);
    put(104, 0xff000000u);
    put(108, 0x1008);
    put(112, 0xFE00);
    // Adds 6 * 4 * 4 = 96 bytes behind the 128 of the header. Red is raised by 100 (face 5 gives
    // 160) so that the two sources cannot be mistaken for each other.
    for (int face = 0; face < 6; ++face) {
        for (int texel = 0; texel < 4; ++texel) {
            for (std::uint8_t b :
                 {std::uint8_t(0), std::uint8_t(0), static_cast<std::uint8_t>(faceRed[face] + 100),
                  std::uint8_t(255)})
                dds.push_back(b);
        }
    }
    const std::string ddsPath = (dir / "cube.dds").string();
    std::ofstream(ddsPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(dds.data()), static_cast<std::streamsize>(dds.size()));

    for (const auto& [path, offset] : {std::pair{strip, 0}, std::pair{ddsPath, 100}}) {
        moCubeMapTexture cube;
        ASSERT_TRUE(cube.loadFromFile(path))
            << (framework.boxes.empty() ? "" : framework.boxes[0].text);
        for (int face = 0; face < 6; ++face) {
            moDeviceSurface* surface = nullptr;
            // The surface comes with a reference that the caller has to release, as done at the
            // end of each round.
            cube.getTexture()->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &surface);
            const auto t = texel(device->readSurface(surface), 2, 1, 1);
            EXPECT_NEAR(t[0], (faceRed[face] + offset) / 255.0f, 1e-6f) << path << " face " << face;
            surface->Release();
        }
    }

    LogCapture log;
    moCubeMapTexture missing;
    const std::string path = (dir / "nothing.dds").string();
    EXPECT_FALSE(missing.loadFromFile(path));
    EXPECT_EQ(missing.getTexture(), nullptr);
    EXPECT_EQ(log.count("Error loading CubeMap: " + path), 1);
    // The boxes were not cleared since the start of the test, so a count of 1 also shows that the
    // two good loads raised none.
    ASSERT_EQ(framework.boxes.size(), 1u);
    EXPECT_EQ(framework.boxes[0].text.rfind("D3DERR_NOTFOUND", 0), 0u);

    // Found by fuzzing: a header claiming 40 mipmap levels shifted by 40 (and
    // two billion levels would have been counted one by one). Levels beyond
    // the full chain (2 for 2 x 2 faces) are refused.
    for (const std::uint32_t levels : {3u, 40u, 0x80000000u}) {
        // Only this header field changes between rounds; the texel data stays valid, so the level
        // count is the sole reason for refusal. 3 is the smallest count beyond the chain 2, 1.
        put(28, levels);
        const std::string claims = (dir / "claims.dds").string();
        std::ofstream(claims, std::ios::binary)
            .write(reinterpret_cast<const char*>(dds.data()),
                   static_cast<std::streamsize>(dds.size()));
        framework.boxes.clear();
        moCubeMapTexture cube;
        EXPECT_FALSE(cube.loadFromFile(claims)) << levels;
        ASSERT_EQ(framework.boxes.size(), 1u);
        EXPECT_NE(framework.boxes[0].text.find("more mipmap levels"), std::string::npos)
            << framework.boxes[0].text;
    }
}
