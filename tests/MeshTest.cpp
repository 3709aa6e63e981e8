/*
 * Checks how vertices are packed into the layout their format code asks for, and how a mesh turns
 * vertex pointers and indices into a device mesh that can be drawn. The mesh tests share a fixture
 * that supplies a device and a framework and owns the vertices and meshes, so raw pointers and
 * references stay valid throughout a test. Between them they cover the bounding box, the rounding
 * of the index count to whole triangles, geometry for which no device mesh is made, and the pixels
 * a triangle produces.
 */
#include "geometry/moMesh.h"
#include "geometry/moVertex.h"
#include "render/device/moDeviceMesh.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingFramework.h"

#include <memory>

TEST(Vertex, WritesItsFormatsLayout) {
    moVertex v;
    v.position.set(1, 2, 3);
    v.normal.set(4, 5, 6);
    for (int set = 0; set < 5; ++set) {
        for (int c = 0; c < 3; ++c)
            v.textureCoordinates[set][c] = static_cast<float>(10 * (set + 1) + c);
    }
    struct Case {
        std::uint32_t fvf;
        int counts[4];
        std::vector<float> expected;
    };
    const Case cases[] = {
        {0x102, {2, 2, 2, 2}, {1, 2, 3, 10, 11}},
        {0x112, {2, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 10, 11}},
        {0x540412, {2, 3, 3, 3}, {1, 2, 3, 4, 5, 6, 10, 11, 20, 21, 22, 30, 31, 32, 40, 41, 42}},
        {0x10112, {3, 2, 2, 2}, {1, 2, 3, 4, 5, 6, 10, 11, 12}},
        {0x312, {2, 1, 3, 2}, {1, 2, 3, 4, 5, 6, 10, 11, 20, 30, 31, 32}}, // three sets, once each
    };
    for (const Case& c : cases) {
        v.setFVF(c.fvf);
        // The number of floats written per set follows these counts, so they must add up to what
        // the format code implies, or the stride check below fails.
        for (int i = 0; i < 4; ++i)
            v.textureCoordinateCounts[i] = c.counts[i];
        // The largest case writes 17 floats, six for position and normal and eleven for texture
        // coordinates, so 32 leave room.
        float out[32];
        float* end = v.writeTo(out);
        EXPECT_EQ(std::vector<float>(out, end), c.expected) << std::hex << c.fvf;
        // The writer returns the position just past its last float. That distance in bytes must
        // equal the stride, or consecutive vertices in a buffer would drift out of step.
        EXPECT_EQ(static_cast<std::size_t>(end - out) * 4u, moFvfStride(c.fvf))
            << std::hex << c.fvf;
    }
}

namespace {

class MeshTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        framework.device = device.get();
        setFramework(&framework);
    }
    void TearDown() override {
        // Meshes hold device meshes, so they are destroyed while the framework and the device are
        // still there.
        meshes.clear();
        setFramework(nullptr);
        DeviceFixture::TearDown();
    }
    // The returned pointers are owned by the store. It holds the vertices through unique_ptr, so
    // they stay put when the store grows.
    std::vector<moVertex*> vertices(std::initializer_list<std::array<float, 3>> positions,
                                    std::uint32_t fvf = 0x102) {
        std::vector<moVertex*> list;
        for (const auto& p : positions) {
            store.push_back(std::make_unique<moVertex>());
            store.back()->position.set(p[0], p[1], p[2]);
            store.back()->setFVF(fvf);
            list.push_back(store.back().get());
        }
        return list;
    }
    moMesh& mesh() {
        meshes.push_back(std::make_unique<moMesh>());
        return *meshes.back();
    }

    RecordingFramework framework;
    std::vector<std::unique_ptr<moVertex>> store;
    std::vector<std::unique_ptr<moMesh>> meshes;
};

} // namespace

TEST_F(MeshTest, BoundsStartAtTheOriginAndGrow) {
    moMesh& m = mesh();
    m.createMesh(vertices({{1, 2, 3}, {4, 0.5f, 6}, {2, 2, 2}}), {0, 1, 2});
    // All coordinates are positive, yet the minimum is 0 and not 1, because the box already
    // contains the origin.
    EXPECT_EQ(m.boundsMin.x, 0.0f);
    EXPECT_EQ(m.boundsMin.y, 0.0f);
    EXPECT_EQ(m.boundsMin.z, 0.0f);
    EXPECT_EQ(m.getBoundsMax().x, 4.0f);
    EXPECT_EQ(m.getBoundsMax().z, 6.0f);
    EXPECT_EQ(m.getSubsetCount(), 1);
    // A second mesh on the same object extends the box.
    m.createMesh(vertices({{-1, -5, 0}, {0, 9, 0}, {0, 0, 0}}), {0, 1, 2});
    EXPECT_EQ(m.boundsMin.y, -5.0f);
    // No x in the second mesh exceeds 0, so the 4 is left over from the first.
    EXPECT_EQ(m.getBoundsMax().x, 4.0f);
    EXPECT_EQ(m.getBoundsMax().y, 9.0f);
}

TEST_F(MeshTest, FacesAreWholeTriplesOfIndices) {
    LogCapture log;
    moMesh& m = mesh();
    // Seven indices make 7 / 3 = 2 faces, and the seventh is dropped.
    m.createMesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}), {0, 1, 2, 2, 1, 3, 1});
    ASSERT_NE(m.getDeviceMesh(), nullptr);
    EXPECT_EQ(m.getDeviceMesh()->GetNumFaces(), 2u);
    EXPECT_EQ(m.getDeviceMesh()->GetNumVertices(), 4u);
    EXPECT_EQ(log.count("numfaces 2, numvertices 4"), 1);
    void* data = nullptr;
    m.getDeviceMesh()->LockIndexBuffer(0, &data);
    const auto* indices = static_cast<const std::uint16_t*>(data);
    EXPECT_EQ((std::vector<std::uint16_t>(indices, indices + 6)),
              (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    m.getDeviceMesh()->UnlockIndexBuffer();
}

TEST_F(MeshTest, MeshesThatCannotExistAreNotDrawn) {
    LogCapture log;
    moMesh& empty = mesh();
    // Without vertices no creation is attempted, so nothing is logged, although indices were
    // passed.
    empty.createMesh({}, {0, 1, 2});
    EXPECT_EQ(empty.getDeviceMesh(), nullptr);
    EXPECT_TRUE(log.lines.empty());
    empty.draw();

    // 16-bit indices cannot reach more than 65535 vertices.
    std::vector<moVertex*> many(65536, vertices({{0, 0, 0}}).front());
    moMesh& huge = mesh();
    huge.createMesh(many, {0, 1, 2});
    EXPECT_EQ(huge.getDeviceMesh(), nullptr);
    EXPECT_EQ(log.count("moMesh: Error creating mesh!"), 1);
    huge.draw();

    // Replacing geometry with nothing leaves nothing to draw.
    moMesh& replaced = mesh();
    replaced.createMesh(vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), {0, 1, 2});
    replaced.createMesh({}, {});
    EXPECT_EQ(replaced.getDeviceMesh(), nullptr);
    replaced.draw();
}

TEST_F(MeshTest, DrawsItsTriangles) {
    // A clockwise triangle over the left half, fixed function, lighting off.
    moMesh& m = mesh();
    // These coordinates reach the screen unchanged, as no transform is set. The slanted edge runs
    // from the top centre to the bottom left corner.
    m.createMesh(vertices({{-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, -1, 0.5f}}, D3DFVF_XYZ), {0, 1, 2});
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    m.draw();
    const auto frame = device->readBackBuffer();
    // A pixel takes four bytes, so column x of row y starts at (y * width + x) * 4. Only its first
    // byte is compared.
    EXPECT_EQ(frame[(2 * width + 2) * 4], 255); // inside: white
    EXPECT_EQ(frame[(14 * width + 14) * 4], 0); // outside
    EXPECT_EQ(frame[(2 * width + 20) * 4], 0);  // right half
}
