// The volume node: reading the data set, gradients, the packed texture, the
// proxy box, shared materials, bad files; and the head drawn through the
// volume material.
#include "core/moResourceManagers.h"
#include "geometry/moVolume.h"
#include "render/device/moDeviceVolumeTexture.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialVolume.h"
#include "render/moTexture.h"
#include "scene/moStdTransformation.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/PictureRig.h"
#include "support/RecordingFramework.h"
#include "support/ReleaseManagedObjects.h"
#include "support/SceneFrames.h"
#include "support/ScratchDirectory.h"
#include "support/SourceTreeFixture.h"

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Writes a volume file: the three sizes, then the samples as given.
void writeVolume(const fs::path& path, int w, int h, int d, const std::vector<int>& samples) {
    std::ofstream out(path, std::ios::binary);
    auto put = [&](int v) {
        out.put(static_cast<char>(v & 0xff));
        out.put(static_cast<char>((v >> 8) & 0xff));
    };
    put(w);
    put(h);
    put(d);
    for (int s : samples)
        put(s);
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The demo's head (the data set the build makes), 7 units across at the
// origin, in a picture rig of the given size.
struct HeadInARig {
    HeadInARig(int size, moWindow* window, RecordingFramework& framework)
        : rig(size, window, framework) {
        if (!rig.ready())
            return;
        head.setTransformation(&place); // identity
        head.setSize(moVec3(7.0f, 7.0f, 7.0f));
        rig.scene.getRootNode()->addChild(&head);
        rig.start();
    }
    PictureRig rig;
    moStdTransformation place;
    moVolume head;
};

class VolumeTest : public SourceTreeFixture {
protected:
    void SetUp() override {
        SourceTreeFixture::SetUp();
        dir = scratchDirectory("volume");
    }
    void TearDown() override {
        fs::remove_all(dir);
        SourceTreeFixture::TearDown();
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    moMaterialVolume* materialOf(const moVolume& volume) const {
        return static_cast<moMaterialVolume*>(volume.getMaterial());
    }
    // The volume texture's texels (B, G, R, A) on the linear index, read back;
    // empty without a texture.
    std::vector<std::array<int, 4>> texelsOf(const moVolume& volume) const {
        std::vector<std::array<int, 4>> texels;
        moDeviceVolumeTexture* texture = materialOf(volume)->getDensityTexture();
        D3DLOCKED_BOX locked{};
        if (texture == nullptr || texture->LockBox(0, &locked, D3DLOCK_READONLY) != D3D_OK)
            return texels;
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        for (int z = 0; z < texture->getDepth(); ++z)
            for (int y = 0; y < texture->getHeight(); ++y)
                for (int x = 0; x < texture->getWidth(); ++x) {
                    const std::uint8_t* p =
                        bytes + z * locked.SlicePitch + y * locked.RowPitch + 4 * x;
                    texels.push_back({p[0], p[1], p[2], p[3]});
                }
        texture->UnlockBox(0);
        return texels;
    }

    fs::path dir;
};

} // namespace

TEST_F(VolumeTest, TexelsHoldTheDensitiesAndGradientsOfTheSamples) {
    // Bytes B, G, R, A = trunc((g.z + 1) 128), trunc((g.x + 1) 128),
    // trunc(density 255), trunc((g.y + 1) 128); +1 is kept at 255.
    EXPECT_EQ(moVolume::gradientByte(1.0f), 255);
    EXPECT_EQ(moVolume::gradientByte(-1.0f), 0);
    EXPECT_EQ(moVolume::gradientByte(0.0f), 128);
    EXPECT_EQ(moVolume::gradientByte(0.5f), 192);
    EXPECT_EQ(moVolume::gradientByte(-0.3f), 89); // 89.6 truncated

    // 2 x 2 x 3: only the middle slice (indices 4..7) has two z neighbours.
    const std::vector<int> samples = {0, 4095, 5000, 2047, 100, 900, 1300, 2600, 4095, 0, 0, 0};
    writeVolume(file("small.dat"), 2, 2, 3, samples);
    moVolume volume(file("small.dat"));
    const std::vector<std::array<int, 4>> t = texelsOf(volume);
    ASSERT_EQ(t.size(), 12u);
    // Densities in red; 5000 is limited to 1.
    for (auto [k, red] : {std::pair{0, 0}, {1, 255}, {2, 255}, {3, 127}})
        EXPECT_EQ(t[k][2], red) << k;
    // The first and last slices have the gradient (1, 0, 0).
    for (int k : {0, 1, 2, 3, 8, 9, 10, 11}) {
        EXPECT_EQ(t[k][0], 128) << k;
        EXPECT_EQ(t[k][1], 255) << k;
        EXPECT_EQ(t[k][3], 128) << k;
    }
    // Voxel 5 by hand, neighbours on the linear index: x from 4 and 6, y from
    // 3 and 7, z from 1 and 9.
    const float d[12] = {
        0, 1, 1, 2047 / 4095.f, 100 / 4095.f, 900 / 4095.f, 1300 / 4095.f, 2600 / 4095.f, 1,
        0, 0, 0};
    const float g[3] = {d[6] - d[4], d[7] - d[3], d[9] - d[1]};
    const float length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    EXPECT_EQ(t[5], (std::array<int, 4>{moVolume::gradientByte(g[2] / length),
                                        moVolume::gradientByte(g[0] / length),
                                        static_cast<int>(d[5] * 255.0f),
                                        moVolume::gradientByte(g[1] / length)}));
    moDeviceVolumeTexture* texture = materialOf(volume)->getDensityTexture();
    EXPECT_EQ(texture->getWidth(), 2);
    EXPECT_EQ(texture->getHeight(), 2);
    EXPECT_EQ(texture->getDepth(), 3);
}

TEST_F(VolumeTest, ProxyBoxCarriesTextureCoordinatesAgainstTheAxes) {
    writeVolume(file("one.dat"), 1, 1, 1, {4095});
    moVolume volume(file("one.dat"));
    volume.setSize(moVec3(4.0f, 6.0f, 8.0f));
    moMesh* proxy = volume.getProxyMesh();
    EXPECT_EQ(volume.getMesh(), proxy);
    EXPECT_FLOAT_EQ(proxy->boundsMin.x, -2.0f);
    EXPECT_FLOAT_EQ(proxy->boundsMax.y, 3.0f);
    EXPECT_FLOAT_EQ(proxy->boundsMin.z, -4.0f);
    // A second size rebuilds the same mesh; the bounds cover both boxes.
    volume.setSize(moVec3(1.0f, 10.0f, 1.0f));
    EXPECT_FLOAT_EQ(proxy->boundsMin.x, -2.0f);
    EXPECT_FLOAT_EQ(proxy->boundsMax.y, 5.0f);
    EXPECT_EQ(proxy->getSubsetCount(), 1);
}

TEST_F(VolumeTest, SecondVolumeOfAFileSharesTheMaterialWithoutReading) {
    writeVolume(file("shared.dat"), 2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    LogCapture log;
    moVolume first(file("shared.dat"));
    fs::remove(file("shared.dat")); // a second read would fail now
    moVolume second(file("shared.dat"));
    EXPECT_EQ(first.getMaterial(), second.getMaterial());
    EXPECT_EQ(materialManager.getManagedObject(file("shared.dat")), first.getMaterial());
    ASSERT_EQ(volumeMaterials.size(), 1u);
    EXPECT_EQ(volumeMaterials[0], first.getMaterial());
    EXPECT_EQ(log.count("- File loaded."), 1);
    EXPECT_EQ(log.count("- Data prepared."), 1);
    EXPECT_EQ(log.count("Error loading file."), 0);
    EXPECT_NE(materialOf(second)->getDensityTexture(), nullptr);
}

TEST_F(VolumeTest, MissingFileKeepsGoingWithoutTexture) {
    LogCapture log;
    testing::internal::CaptureStderr();
    moVolume volume(file("absent.dat"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.count("Error loading file."), 1);
    EXPECT_EQ(log.count("- File loaded."), 0);
    EXPECT_NE(err.find("absent.dat"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    ASSERT_NE(materialOf(volume), nullptr);
    EXPECT_EQ(materialOf(volume)->getDensityTexture(), nullptr);
    EXPECT_EQ(volumeMaterials.size(), 1u);
    EXPECT_NE(volume.getMesh(), nullptr); // the proxy still exists
}

TEST_F(VolumeTest, HostileOrBrokenFilesAreRefusedWithoutLargeAllocations) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // 65535^3 (562 TB of samples) and 1000^3 (2 GB) over a few bytes, zero
    // sizes, a header cut short, and a directory.
    const Case cases[] = {
        {"huge.dat", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4}, "65535 x 65535 x 65535"},
        {"large.dat", {0xe8, 0x03, 0xe8, 0x03, 0xe8, 0x03, 1, 2, 3, 4}, "1000 x 1000 x 1000"},
        {"zero.dat", {4, 0, 0, 0, 4, 0, 1, 2}, "zero size"},
        {"cut.dat", {4, 0, 4}, "header"},
    };
    fs::create_directories(dir / "folder.dat");
    const long before = peakResidentKiB();
    for (const Case& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
    }
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        moVolume volume(file(c.name));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(materialOf(volume)->getDensityTexture(), nullptr) << c.name;
    }
    testing::internal::CaptureStderr();
    moVolume folder(file("folder.dat"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << "KiB of peak memory grew";
}

// A file read ahead on another thread loads as the same file read in place:
// the same texels, or the same one message and log lines when it is broken.
TEST_F(VolumeTest, AVolumeReadAheadLoadsAsTheVolumeReadInPlace) {
    const std::vector<int> samples = {0, 4095, 5000, 2047, 100, 900, 1300, 2600, 4095, 0, 0, 0};
    struct Load {
        std::vector<std::array<int, 4>> texels;
        std::string err;
        long loaded = 0, unreadable = 0;
    };
    // Each load reads a file of its own name: a second volume of one name
    // would share the first one's material without reading.
    int copies = 0;
    const auto load = [&](const std::string& kind, bool ahead) {
        const std::string name = kind + std::to_string(++copies) + ".dat";
        if (kind == "good")
            writeVolume(file(name), 2, 2, 3, samples);
        else if (kind == "zero")
            writeVolume(file(name), 0, 2, 3, samples);
        if (ahead)
            moVolume::readAhead(file(name));
        LogCapture log;
        testing::internal::CaptureStderr();
        moVolume volume(file(name));
        Load result{texelsOf(volume), testing::internal::GetCapturedStderr(),
                    log.count("- File loaded."), log.count("Error loading file.")};
        if (const std::size_t at = result.err.find(name); at != std::string::npos)
            result.err.replace(at, name.size(), "NAME");
        return result;
    };
    for (const std::string kind : {"good", "zero", "missing"}) {
        const Load inPlace = load(kind, false);
        const Load ahead = load(kind, true);
        EXPECT_EQ(ahead.texels, inPlace.texels) << kind;
        EXPECT_EQ(ahead.err, inPlace.err) << kind;
        EXPECT_EQ(ahead.loaded, inPlace.loaded) << kind;
        EXPECT_EQ(ahead.unreadable, inPlace.unreadable) << kind;
        EXPECT_EQ(std::count(ahead.err.begin(), ahead.err.end(), '\n'), kind == "good" ? 0 : 1)
            << ahead.err;
    }
    EXPECT_EQ(load("good", true).texels.size(), 12u);
}

TEST_F(VolumeTest, ShortFileLeavesMissingSamplesZero) {
    // 2 x 2 x 2 claimed, six samples there.
    writeVolume(file("short.dat"), 2, 2, 2, {4095, 4095, 4095, 4095, 4095, 4095});
    moVolume volume(file("short.dat"));
    const std::vector<std::array<int, 4>> t = texelsOf(volume);
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[5][2], 255);
    EXPECT_EQ(t[6][2], 0);
    EXPECT_EQ(t[7][2], 0);
}

TEST_F(VolumeTest, HeadShowsFromEverySideAndDiffersFrontToSide) {
    ASSERT_TRUE(fs::exists(moVolume::defaultFile)) << "the build makes it";
    HeadInARig view(pictureSize(128), sharedWindow(), framework);
    PictureRig& rig = view.rig;
    ASSERT_TRUE(rig.ready()) << rig.error;

    // Looking along +z at the face, from the side (-x), from behind.
    const auto front = rig.look(moVec3(0, 1, -14), moVec3(0, 0, 0));
    const auto side = rig.look(moVec3(-14, 1, 0), moVec3(0, 0, 0));
    const auto back = rig.look(moVec3(0, 1, 14), moVec3(0, 0, 0));
    EXPECT_TRUE(framework.boxes.empty()) << framework.boxes[0].text;
    if (const char* out = std::getenv("MORROWLIGHT_PICTURES")) {
        for (auto [name, picture] :
             {std::pair{"head_front.png", &front}, std::pair{"head_side.png", &side},
              std::pair{"head_back.png", &back}})
            moWritePng((fs::path(out) / name).string(), rig.size(), rig.size(), *picture);
    }
    // The head fills a good part of the view from every side, never all of it.
    for (const auto* picture : {&front, &side, &back}) {
        EXPECT_GT(rig.covered(*picture), 0.2);
        EXPECT_LT(rig.covered(*picture), 0.8);
    }
    // Front and back are nearly mirror images in outline; the side (a
    // profile with the nose) is not symmetric left to right.
    auto asymmetry = [&](const std::vector<std::uint8_t>& rgba) {
        int differ = 0;
        for (int y = 0; y < rig.size(); ++y) {
            for (int x = 0; x < rig.size() / 2; ++x)
                differ += rig.drawn(rgba, {x, y}) != rig.drawn(rgba, {rig.size() - 1 - x, y});
        }
        return differ;
    };
    EXPECT_GT(asymmetry(side), 2 * asymmetry(front) + 20);
}

// Drawn with the normal-depth image as its second target, the head writes
// its depth only where its rays found the head: around it, inside the proxy
// box, the depth of what lies behind stays (a box's depth there drew an
// occlusion outline of the box round the head).
TEST_F(VolumeTest, TheDepthImageGetsTheHeadNotItsBox) {
    ASSERT_TRUE(fs::exists(moVolume::defaultFile)) << "the build makes it";
    HeadInARig view(pictureSize(128), sharedWindow(), framework);
    PictureRig& rig = view.rig;
    ASSERT_TRUE(rig.ready()) << rig.error;
    moVolume& head = view.head;
    auto* material = dynamic_cast<moMaterialVolume*>(head.getMaterial());
    ASSERT_NE(material, nullptr);
    moTexture* depth = createRenderTarget(D3DFMT_R32F);
    material->setSecondTarget(depth->getSurface());
    moDeviceSurface* back = nullptr;
    rig.getDevice()->GetRenderTarget(0, &back);
    // What "lies behind": 0.7 everywhere (red 179 of 255).
    rig.getDevice()->SetRenderTarget(0, depth->getSurface());
    rig.getDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffb30000u, 1.0f, 0);
    rig.getDevice()->SetRenderTarget(0, back);
    back->Release();
    rig.look(moVec3(0, 1, -14), moVec3(0, 0, 0));
    const auto values = rig.getDevice()->readSurface(depth->getSurface());
    const auto at = [&](const moVec3& world) {
        const auto p = rig.project(world);
        return values[static_cast<std::size_t>((p[1] * rig.size() + p[0]) * 4)];
    };
    EXPECT_LT(at(moVec3(0, 0, 0)), 0.1f) << "the head's middle";
    // The box's upper corners, beside the skull (the neck fills the lower).
    for (const moVec3& corner : {moVec3(3.2f, 3.2f, -3.5f), moVec3(-3.2f, 3.2f, -3.5f)})
        EXPECT_NEAR(at(corner), 179.0f / 255.0f, 1e-3f) << corner.x << "," << corner.y;
}
