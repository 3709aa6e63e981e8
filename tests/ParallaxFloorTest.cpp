// The parallax floor as the demo draws it: the floor's own images, the
// height map painted by the swarm's dents, seen from above.
#include "behaviour/moSwarmTransformation.h"
#include "core/moManager.h"
#include "geometry/moBoxNode.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialParallax.h"
#include "scene/moStdTransformation.h"
#include "simulation/moUpdateParallaxHeight.h"
#include "support/PictureRig.h"
#include "support/SourcePictureFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using ParallaxFloorTest = SourcePictureFixture;

// Mean grey (0..255) of the pixels within `radius` of a pixel.
double meanAround(const std::vector<std::uint8_t>& rgba, int size, std::array<int, 2> centre,
                  int radius) {
    double sum = 0.0;
    int count = 0;
    for (int y = centre[1] - radius; y <= centre[1] + radius; ++y) {
        for (int x = centre[0] - radius; x <= centre[0] + radius; ++x) {
            if ((x - centre[0]) * (x - centre[0]) + (y - centre[1]) * (y - centre[1]) >
                radius * radius)
                continue;
            const auto i = static_cast<std::size_t>((y * size + x) * 4);
            sum += (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3.0;
            ++count;
        }
    }
    return sum / count;
}

} // namespace

// A swarm member over the floor presses a dent that a viewer sees: lit on
// the side that faces the light, shaded on the other (before, a dent on the
// dark noise base changed the floor by a few levels).
TEST_F(ParallaxFloorTest, ASwarmMembersDentShowsOnTheFloor) {
    const int size = pictureSize(160);
    PictureRig rig(size, sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moMaterialParallax look;
    look.setDiffuseMap("media/textures/parallaxFloor.jpg");
    look.setNormalMap("media/textures/parallaxFloorNormal.jpg");
    look.createHeightTarget();
    look.setHeightFromFile(false);
    moStdTransformation place;
    moMatrix m;
    m.setIdentity();
    m.translate(0.0f, -0.1f, 0.0f);
    place.setLocalMatrix(m);
    moBoxNode floor;
    floor.setName("parallaxboden");
    floor.setSize(200.0f, 0.2f, 200.0f);
    floor.setTransformation(&place);
    floor.setMaterial(&look);
    rig.scene.getRootNode()->addChild(&floor);
    moUpdateParallaxHeight dents;
    moSwarmTransformation member;
    member.setPosition(moVec3(0.0f, 7.0f, 0.0f)); // the middle of the map
    dents.addSource(&member);
    dents.createImpulseQuads(1);
    rig.start();
    dents.start(false);

    const moVec3 eye(0.0f, 40.0f, -0.01f), target(0.0f, 0.0f, 0.0f);
    const auto dented = rig.look(eye, target);
    member.setPosition(moVec3(90.0f, 7.0f, 90.0f)); // a far corner, out of sight
    const auto flat = rig.look(eye, target);
    if (const char* out = std::getenv("MORROWLIGHT_PICTURES")) {
        moWritePng((fs::path(out) / "dent.png").string(), size, size, dented);
        moWritePng((fs::path(out) / "dent_flat.png").string(), size, size, flat);
    }
    // The dent (about 12 units across) against the same floor without it:
    // its two halves along the light's direction differ from the flat
    // floor, one lighter, one darker, by a visible amount.
    const int r = static_cast<int>(size * 2.0 / 25.0); // about 2 units
    int changed = 0;
    for (const moVec3& side : {moVec3(-3.5f, 0.0f, 0.0f), moVec3(3.5f, 0.0f, 0.0f),
                               moVec3(0.0f, 0.0f, -3.5f), moVec3(0.0f, 0.0f, 3.5f)}) {
        const auto p = rig.project(side);
        const double difference = meanAround(dented, size, p, r) - meanAround(flat, size, p, r);
        changed += std::abs(difference) >= 6.0;
    }
    EXPECT_GE(changed, 2) << "sides of the dent that a viewer can tell from the flat floor";
    // Far from it the floor is the same.
    const auto away = rig.project(moVec3(-9.0f, 0.0f, 9.0f));
    EXPECT_NEAR(meanAround(dented, size, away, r), meanAround(flat, size, away, r), 1.0);
}
