#include "core/moEvent.h"
#include "core/moFramework.h"
#include "core/moManager.h"
#include "render/moShaderFactory.h"
#include "support/DeviceFixture.h"
#include "support/LogCapture.h"
#include "support/RecordingFramework.h"
#include "support/ScratchDirectory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char* stdEffect = R"(// Standard transformation.
#fragment firstVS
uniform mat4 worldViewProjMat;
void firstVS(inout VSState s) {
    s.outPosition = mul(vec4(s.position, 1.0), worldViewProjMat);
}
#endfragment

#fragment secondVS
uniform mat4 worldViewProjMat;
uniform vec4 tint;
void secondVS(inout VSState s) { s.outColor[0] = tint; }
)";

const char* pixelEffect = R"(
#fragment psStdFirst
uniform vec4 tint;
void psStdFirst(inout PSState s) { s.diffuse = s.color[0]; }
#fragment psColor
void psColor(inout PSState s) { s.outColor[0] = s.diffuse; }
#fragment psClash
uniform float tint;
void psClash(inout PSState s) { s.outColor[0].a = tint; }
#fragment psBroken
void psBroken(inout PSState s) {
    s.outColor[0] = undefinedThing;
}
)";

class ShaderFactoryTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        previous_ = fs::current_path();
        dir_ = scratchDirectory("shader_factory");
        fs::create_directories(dir_ / "effects");
        std::ofstream(dir_ / "effects" / "moVSStdTransformation.fx") << stdEffect;
        std::ofstream(dir_ / "effects" / "moPSStdMaterial.fx") << pixelEffect;
        fs::current_path(dir_);
        framework.device = device.get();
        setFramework(&framework);
    }
    void TearDown() override {
        factory.releaseAll();
        setFramework(nullptr);
        fs::current_path(previous_);
        fs::remove_all(dir_);
        DeviceFixture::TearDown();
    }

    moShaderFactory factory;
    RecordingFramework framework;

private:
    fs::path previous_, dir_;
};

} // namespace

TEST_F(ShaderFactoryTest, IdenticalFragmentListsShareOneShader) {
    moMaterialFragments material;
    material.firstVertex = factory.getFragment("firstVS", "moVSStdTransformation");
    material.secondVertex = factory.getFragment("secondVS", "moVSStdTransformation");
    material.firstPixel = factory.getFragment("psStdFirst", "moPSStdMaterial");
    material.secondPixel = factory.getFragment("psColor", "moPSStdMaterial");
    ASSERT_NE(material.firstVertex, nullptr);
    ASSERT_NE(material.secondPixel, nullptr);
    EXPECT_EQ(factory.getFragmentFileCount(), 2u);

    moDeviceShader *vs1 = nullptr, *vs2 = nullptr, *ps1 = nullptr, *ps2 = nullptr;
    moConstantTable *vt1 = nullptr, *vt2 = nullptr, *pt1 = nullptr, *pt2 = nullptr;
    factory.buildVertexShader(material, nullptr, &vs1, &vt1);
    factory.buildVertexShader(material, nullptr, &vs2, &vt2);
    factory.buildPixelShader(material, nullptr, &ps1, &pt1);
    factory.buildPixelShader(material, nullptr, &ps2, &pt2);
    ASSERT_NE(vs1, nullptr);
    ASSERT_NE(ps1, nullptr);
    EXPECT_EQ(vs1, vs2);
    EXPECT_EQ(vt1, vt2);
    EXPECT_EQ(ps1, ps2);
    EXPECT_EQ(pt1, pt2);
    EXPECT_EQ(factory.getVertexCacheSize(), 1u);
    EXPECT_TRUE(framework.boxes.empty());

    // Uniforms declared by two fragments are merged into one.
    EXPECT_TRUE(vt1->hasConstant("worldViewProjMat"));
    EXPECT_TRUE(vt1->hasConstant("tint"));

    // A different order is a different shader.
    moMaterialFragments swapped = material;
    std::swap(swapped.firstVertex, swapped.secondVertex);
    moDeviceShader* vs3 = nullptr;
    moConstantTable* vt3 = nullptr;
    factory.buildVertexShader(swapped, nullptr, &vs3, &vt3);
    EXPECT_NE(vs3, vs1);
    EXPECT_EQ(factory.getVertexCacheSize(), 2u);

    // linkVertexShader always links anew; find looks only.
    moDeviceShader* vs4 = nullptr;
    moConstantTable* vt4 = nullptr;
    const moFragmentHandle list[] = {material.firstVertex, material.secondVertex};
    EXPECT_TRUE(factory.findVertexShader(list, 2, &vs4, &vt4));
    EXPECT_EQ(vs4, vs1);
    factory.linkVertexShader(list, 2, &vs4, &vt4, false);
    EXPECT_NE(vs4, vs1);
    EXPECT_EQ(factory.getVertexCacheSize(), 3u);
}

TEST_F(ShaderFactoryTest, AGatheredFileIsReadOnce) {
    ASSERT_NE(factory.getFragment("firstVS", "moVSStdTransformation"), nullptr);
    fs::remove("effects/moVSStdTransformation.fx");
    EXPECT_NE(factory.getFragment("secondVS", "moVSStdTransformation"), nullptr);
    EXPECT_EQ(factory.getFragment("noSuchFragment", "moVSStdTransformation"), nullptr);
    EXPECT_EQ(factory.getFragmentFileCount(), 1u);
    EXPECT_TRUE(framework.boxes.empty());
}

TEST_F(ShaderFactoryTest, MissingFileIsReportedOnceHoweverOftenItIsAskedFor) {
    moFragmentHandle handle = factory.getFragment("fluidVS", "moVSFluid");
    EXPECT_EQ(handle, nullptr);
    ASSERT_EQ(framework.boxes.size(), 1u);
    EXPECT_EQ(framework.boxes[0].caption, "Gather fragments from file error");
    EXPECT_NE(framework.boxes[0].text.find("effects/moVSFluid.fx"), std::string::npos);

    // Linking a list with the missing fragment gives no shader and no
    // second message; asking for the file again neither.
    moDeviceShader* shader = nullptr;
    moConstantTable* constants = nullptr;
    for (int i = 0; i < 3; ++i) {
        factory.linkVertexShader(&handle, 1, &shader, &constants, false);
        EXPECT_EQ(factory.getFragment("fluidVS", "moVSFluid"), nullptr);
    }
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(constants, nullptr);
    EXPECT_EQ(framework.boxes.size(), 1u);
    EXPECT_EQ(factory.getVertexCacheSize(), 0u);
}

TEST_F(ShaderFactoryTest, LinkErrorsNameFileFragmentAndLine) {
    struct Case {
        std::vector<const char*> fragments;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        // Conflicting declarations of one uniform.
        {{"psStdFirst", "psClash"},
         {"effects/moPSStdMaterial.fx:8", "psClash", "uniform float tint;", "uniform vec4 tint;",
          "psStdFirst"}},
        // A compiler error, mapped back to the effect file.
        {{"psBroken"}, {"effects/moPSStdMaterial.fx:12", "fragment psBroken", "undefinedThing"}},
        // A vertex fragment in a pixel shader.
        {{"psColor", "firstVS"}, {"firstVS is not a pixel fragment"}},
    };
    factory.getFragment("firstVS", "moVSStdTransformation");
    for (const Case& c : cases) {
        framework.boxes.clear();
        std::vector<moFragmentHandle> handles;
        for (const char* name : c.fragments)
            handles.push_back(factory.getFragment(name, "moPSStdMaterial"));
        if (handles.back() == nullptr)
            handles.back() = factory.getFragment(c.fragments.back(), "moVSStdTransformation");
        moDeviceShader* shader = nullptr;
        moConstantTable* constants = nullptr;
        factory.linkPixelShader(handles.data(), static_cast<std::uint32_t>(handles.size()), &shader,
                                &constants, false);
        EXPECT_EQ(shader, nullptr);
        ASSERT_EQ(framework.boxes.size(), 1u);
        EXPECT_EQ(framework.boxes[0].caption, "shader compilation error");
        for (const std::string& m : c.mentions)
            EXPECT_NE(framework.boxes[0].text.find(m), std::string::npos)
                << "missing '" << m << "' in: " << framework.boxes[0].text;
    }
}

TEST_F(ShaderFactoryTest, BuildOperationsOrderTheirFragments) {
    // Fragments that append their number to a running value show the order.
    std::ofstream("effects/moOrder.fx") << R"(
#fragment v1
void v1(inout VSState s) { s.outPosition = vec4(s.position, 1.0); s.value[0].x = s.value[0].x * 10.0 + 1.0; }
#fragment v2
void v2(inout VSState s) { s.value[0].x = s.value[0].x * 10.0 + 2.0; }
#fragment v3
void v3(inout VSState s) { s.value[0].x = s.value[0].x * 10.0 + 3.0; }
#fragment v4
void v4(inout VSState s) { s.value[0].x = s.value[0].x * 10.0 + 4.0; s.outColor[0] = vec4(s.value[0].x); }
#fragment p1
void p1(inout PSState s) { s.value[0].x = s.value[0].x * 10.0 + 1.0; }
#fragment p2
void p2(inout PSState s) { s.value[0].x = s.value[0].x * 10.0 + 2.0; }
#fragment p3
void p3(inout PSState s) { s.value[0].x = s.value[0].x * 10.0 + 3.0; }
#fragment p4
void p4(inout PSState s) { s.value[0].x = s.value[0].x * 10.0 + 4.0; }
#fragment p5
void p5(inout PSState s) { s.value[0].x = s.value[0].x * 10.0 + 5.0; s.outColor[0] = vec4(s.value[0].x, s.color[0].x, 0.0, 1.0); }
)";
    auto f = [&](const char* name) { return factory.getFragment(name, "moOrder"); };
    moMaterialFragments material{f("v1"), f("v4"), f("p1"), f("p3"), f("p5")};
    const moStageFragments node{f("v2"), f("p2")};
    const moStageFragments light{f("v3"), f("p4")};
    moDeviceShader *vs = nullptr, *ps = nullptr;
    moConstantTable *vt = nullptr, *pt = nullptr;
    factory.buildLitVertexShader(material, &node, light, &vs, &vt);
    factory.buildLitPixelShader(material, &node, light, &ps, &pt);
    ASSERT_NE(vs, nullptr);
    ASSERT_NE(ps, nullptr);
    moDeviceTexture* texture = nullptr;
    device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT,
                          &texture);
    moDeviceSurface* target = nullptr;
    texture->GetSurfaceLevel(0, &target);
    device->SetRenderTarget(0, target);
    device->SetDepthStencilSurface(nullptr);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    drawQuad(-1, 1, 1, -1);
    auto t = texel(device->readSurface(target), 4, 1, 1);
    EXPECT_EQ(t[0], 12345.0f); // pixel: material first, node, material second, light, final
    EXPECT_EQ(t[1], 1234.0f);  // vertex: material first, node, light, material second

    // Unlit, without the node: the light's and the final fragments drop out.
    factory.buildVertexShader(material, nullptr, &vs, &vt);
    factory.buildPixelShader(material, nullptr, &ps, &pt);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    drawQuad(-1, 1, 1, -1);
    t = texel(device->readSurface(target), 4, 1, 1);
    EXPECT_EQ(t[0], 0.0f); // p1, p3 set no output: the default
    EXPECT_EQ(t[3], 1.0f);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    target->Release();
    texture->Release();
}

TEST_F(ShaderFactoryTest, ShutdownReleasesEverything) {
    moMaterialFragments material;
    material.firstVertex = factory.getFragment("firstVS", "moVSStdTransformation");
    moDeviceShader* vs = nullptr;
    moConstantTable* vt = nullptr;
    factory.buildVertexShader(material, nullptr, &vs, &vt);
    ASSERT_EQ(factory.getVertexCacheSize(), 1u);
    moManagerEvent shutdown(moManager::getInstance(), EV_SHUTDOWN);
    factory.handleEvent(&shutdown);
    EXPECT_EQ(factory.getVertexCacheSize(), 0u);
    EXPECT_EQ(factory.getFragmentFileCount(), 1u); // the records stay
}

TEST_F(ShaderFactoryTest, ReloadedFileRelinksItsShadersInPlaceAndABrokenOneKeepsThem) {
    moMaterialFragments material;
    material.firstPixel = factory.getFragment("psStdFirst", "moPSStdMaterial");
    material.secondPixel = factory.getFragment("psColor", "moPSStdMaterial");
    material.firstVertex = factory.getFragment("firstVS", "moVSStdTransformation");
    moDeviceShader* ps = nullptr;
    moConstantTable* table = nullptr;
    factory.buildPixelShader(material, nullptr, &ps, &table);
    ASSERT_NE(ps, nullptr);
    const unsigned first = ps->getProgram();
    EXPECT_FALSE(table->hasConstant("gain"));

    // Broken: the shader keeps its program, the user hears file and fragment.
    std::string broken = pixelEffect;
    broken.replace(broken.find("s.outColor[0] = s.diffuse;"), 26, "s.outColor[0] = nothing;");
    std::ofstream("effects/moPSStdMaterial.fx") << broken;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(factory.reloadFile("moPSStdMaterial"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ps->getProgram(), first);
    EXPECT_NE(said.find("effects/moPSStdMaterial.fx:6: fragment psColor"), std::string::npos)
        << said;

    // Mended, with a new constant: the same shader and table take the new
    // program; the other file's shaders are left alone.
    std::string mended = pixelEffect;
    const std::string plain = "void psColor(inout PSState s) { s.outColor[0] = s.diffuse; }";
    mended.replace(mended.find(plain), plain.size(),
                   "uniform float gain;\nvoid psColor(inout PSState s) { s.outColor[0] = "
                   "s.diffuse * gain; }");
    std::ofstream("effects/moPSStdMaterial.fx") << mended;
    EXPECT_TRUE(factory.reloadFile("moPSStdMaterial"));
    EXPECT_NE(ps->getProgram(), first);
    EXPECT_TRUE(table->hasConstant("gain"));
    moDeviceShader* again = nullptr;
    moConstantTable* againTable = nullptr;
    factory.buildPixelShader(material, nullptr, &again, &againTable);
    EXPECT_EQ(again, ps);
    EXPECT_EQ(factory.getFileNames().size(), 2u);
    EXPECT_FALSE(factory.reloadFile("moNeverRead")); // not a file it has read
}

// Found by breaking each effect file in turn: garbage gave one line per
// problem; a fragment cut off in the middle of its function was blamed on
// "(generated code)" without naming any file, or, linked before others, on
// the next fragment's file. The user gets one line naming the file; the log
// has the whole report.
TEST_F(ShaderFactoryTest, ABrokenFileGivesOneLineNamingIt) {
    // As long as a good file below, for the check that it is not read again.
    const std::string good = "#fragment anything\nvoid anything(inout PSState s) {}\n";
    std::string garbage = "stray 1\nstray 2\nstray 3";
    garbage += std::string(good.size() - garbage.size() - 1, ' ') + "\n";
    std::ofstream("effects/moGarbage.fx") << garbage;
    std::ofstream("effects/moCut.fx") << "#fragment cutPS\nvoid cutPS(inout PSState s) {\n"
                                         "    s.outColor[0] = vec4(1.0);\n";
    // Brackets closed, but the last declaration runs into the code after it.
    std::ofstream("effects/moUnended.fx") << "#fragment unendedPS\n"
                                             "void unendedPS(inout PSState s) {}\n"
                                             "const float unendedPSGain = 1.0\n";
    EXPECT_EQ(factory.getFragment("anything", "moGarbage"), nullptr);
    ASSERT_EQ(framework.boxes.size(), 1u);
    EXPECT_EQ(framework.boxes[0].text.find('\n'), std::string::npos) << framework.boxes[0].text;
    EXPECT_NE(framework.boxes[0].text.find("effects/moGarbage.fx:1: text outside a fragment (and 2 "
                                           "more)"),
              std::string::npos)
        << framework.boxes[0].text;

    // Asked for again (every node does, every frame), the unchanged file is
    // not read again: a good file of the same size and time still fails.
    // Changed, it is read again.
    const auto stamp = fs::last_write_time("effects/moGarbage.fx");
    std::ofstream("effects/moGarbage.fx") << good;
    fs::last_write_time("effects/moGarbage.fx", stamp);
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(factory.getFragment("anything", "moGarbage"), nullptr);
        EXPECT_EQ(log.count("Gather fragments from file error: effects/moGarbage.fx"), 3);
    }
    std::ofstream("effects/moGarbage.fx") << good;
    EXPECT_NE(factory.getFragment("anything", "moGarbage"), nullptr);
    // Broken again while watched: one line for the user too.
    std::ofstream("effects/moGarbage.fx") << "stray 1\nstray 2\nstray 3\nstray 4\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(factory.reloadFile("moGarbage"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("(and 3 more)"), std::string::npos) << said;

    framework.boxes.clear();
    EXPECT_EQ(factory.getFragment("cutPS", "moCut"), nullptr);
    ASSERT_EQ(framework.boxes.size(), 1u);
    EXPECT_NE(framework.boxes[0].text.find("effects/moCut.fx:2: fragment cutPS: '{' is not closed"),
              std::string::npos)
        << framework.boxes[0].text;

    framework.boxes.clear();
    const moFragmentHandle cut = factory.getFragment("unendedPS", "moUnended");
    ASSERT_NE(cut, nullptr);
    moDeviceShader* shader = nullptr;
    moConstantTable* constants = nullptr;
    factory.linkPixelShader(&cut, 1, &shader, &constants, false);
    EXPECT_EQ(shader, nullptr);
    ASSERT_EQ(framework.boxes.size(), 1u);
    EXPECT_EQ(framework.boxes[0].text.find('\n'), std::string::npos) << framework.boxes[0].text;
    EXPECT_NE(framework.boxes[0].text.find("effects/moUnended.fx"), std::string::npos)
        << framework.boxes[0].text;
}
