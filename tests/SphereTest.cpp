// The ray-cast sphere drawn through an ordinary material, lit and unlit.
#include "geometry/moRenderableSphere.h"
#include "render/device/moImageFile.h"
#include "render/moMaterialNormalDepth.h"
#include "render/moMaterialTexture.h"
#include "render/moSingleMaterialSchema.h"
#include "render/moTexture.h"
#include "scene/moLight.h"
#include "scene/moStdTransformation.h"
#include "support/PictureRig.h"
#include "support/SourcePictureFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

using SphereTest = SourcePictureFixture;

TEST_F(SphereTest, TexturedSphereCoversItsDiscLitAndUnlit) {
    PictureRig rig(pictureSize(96), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moMaterialTexture red;
    red.setTexture("media/textures/red.jpg");
    moRenderableSphere sphere;
    moStdTransformation place, lightPlace;
    moMatrix m;
    m.setIdentity();
    m.translate(1.0f, 2.0f, 3.0f);
    place.setLocalMatrix(m);
    sphere.setTransformation(&place);
    sphere.setRadius(3.0f);
    sphere.setMaterial(&red);
    rig.scene.getRootNode()->addChild(&sphere);
    moLight light;
    m.setIdentity();
    m.translate(10.0f, 20.0f, -20.0f);
    lightPlace.setLocalMatrix(m);
    light.setTransformation(&lightPlace);
    rig.scene.getRootNode()->addChild(&light);
    rig.start();
    lightPlace.update(); // the light's place hangs on no node of the tree
    for (bool lit : {false, true}) {
        rig.scene.light = lit ? &light : nullptr;
        rig.scene.lightingEnabled = lit;
        sphere.setMaterial(&red); // the node's shaders follow the lighting it is given in
        const auto pixels = rig.look(moVec3(1.0f, 2.0f, -12.0f), moVec3(1.0f, 2.0f, 3.0f));
        if (const char* out = std::getenv("MORROWLIGHT_PICTURES"))
            moWritePng((fs::path(out) / (lit ? "sphere_lit.png" : "sphere.png")).string(),
                       rig.size(), rig.size(), pixels);
        EXPECT_TRUE(rig.drawn(pixels, rig.project(moVec3(1.0f, 2.0f, 3.0f)))) << lit;
        // The disc: radius 3 at distance 15 through a 0.6 rad lens covers
        // about a third of the picture's width; its corners stay clear.
        EXPECT_GT(rig.covered(pixels), 0.05) << lit;
        EXPECT_FALSE(rig.drawn(pixels, {1, 1})) << lit;
        if (lit) {
            // Brighter on the side that faces the light (up, right, towards us).
            auto redAt = [&](const moVec3& p) {
                const auto at = rig.project(p);
                return pixels[static_cast<std::size_t>((at[1] * rig.size() + at[0]) * 4)];
            };
            EXPECT_GT(redAt(moVec3(2.7f, 3.7f, 1.0f)), redAt(moVec3(-0.7f, 0.3f, 1.0f)) + 20);
        }
    }
}

TEST_F(SphereTest, DepthImageHoldsTheSpheresSurfaceNotItsProxy) {
    PictureRig rig(pictureSize(64), sharedWindow(), framework);
    ASSERT_TRUE(rig.ready()) << rig.error;
    moMaterialTexture red;
    red.setTexture("media/textures/red.jpg");
    moRenderableSphere sphere;
    moStdTransformation place;
    moMatrix m;
    m.setIdentity();
    m.translate(0.0f, 0.0f, 3.0f);
    place.setLocalMatrix(m);
    sphere.setTransformation(&place);
    sphere.setRadius(3.0f);
    sphere.setMaterial(&red);
    rig.scene.getRootNode()->addChild(&sphere);
    moMaterialNormalDepth depth;
    moSingleMaterialSchema depthPass;
    rig.start();
    depthPass.setPassLevel(0);
    depthPass.setCamera(&rig.camera);
    depthPass.setCulling(&rig.culling);
    depthPass.setMaterial(&depth);
    depthPass.setRenderTarget(depth.getTargetSurface(), true);
    rig.scene.addUpdateCommand(&depthPass, false);
    rig.look(moVec3(0.0f, 0.0f, -12.0f), moVec3(0.0f, 0.0f, 3.0f));
    const auto values = rig.getDevice()->readSurface(depth.getTarget()->getSurface());
    const auto centre = rig.project(moVec3(0.0f, 0.0f, 3.0f));
    const float stored = values[static_cast<std::size_t>((centre[1] * rig.size() + centre[0]) * 4)];
    // The front of the sphere lies 12 units ahead of the eye at the centre
    // and farther out towards the rim; the proxy's own depths would be those
    // of the unit box its vertices hold (14 units at the centre).
    const float scale = 0.5f / (rig.camera.getFar() - rig.camera.getNear());
    EXPECT_NEAR(stored, 12.0f * scale, 0.01f * scale);
    const moVec3 rim(1.5f, 0.0f, 3.0f - 3.0f * std::sqrt(0.75f));
    const auto half = rig.project(rim);
    const float storedHalf = values[static_cast<std::size_t>((half[1] * rig.size() + half[0]) * 4)];
    EXPECT_NEAR(storedHalf, (rim.z + 12.0f) * scale, 0.15f * scale);
}
