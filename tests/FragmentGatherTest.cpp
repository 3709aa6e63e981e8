#include "render/device/moFragmentLinker.h"

#include <gtest/gtest.h>

TEST(FragmentGather, ReadsFragmentsWithTheirUniformsAndLines) {
    const char* text = "// header comment\n"
                       "\n"
                       "#fragment aVS\n"
                       "uniform mat4 worldMat;\n"
                       "uniform   vec4   colours [ 4 ] ; // four\n"
                       "void aVS(inout VSState s) { s.outPosition = vec4(s.position, 1.0); }\n"
                       "#endfragment\n"
                       "#fragment bPS\n"
                       "void bPS(inout PSState state) {}\n";
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    ASSERT_EQ(moGatherFragments(text, "x.fx", &buffer, &errors), D3D_OK) << errors;
    const auto& fragments = buffer->getFragments();
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[0]->name, "aVS");
    EXPECT_EQ(fragments[0]->stage, moShaderStage::vertex);
    EXPECT_EQ(fragments[0]->line, 3);
    EXPECT_EQ(fragments[0]->uniformLines,
              (std::vector<std::string>{"uniform mat4 worldMat;", "uniform vec4 colours[4];"}));
    EXPECT_EQ(fragments[0]->uniformLineNumbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(fragments[1]->stage, moShaderStage::pixel);
    buffer->Release();
}

TEST(FragmentGather, RejectsMalformedFilesWithFileAndLine) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"", "x.fx: no fragments"},
        {"// only a comment\n", "x.fx: no fragments"},
        {"float stray;\n#fragment a\nvoid a(inout PSState s) {}\n",
         "x.fx:1: text outside a fragment"},
        {"#fragment a\nvoid b(inout PSState s) {}\n", "x.fx:1: fragment a: needs a function"},
        {"#fragment a\nvoid a(PSState s) {}\n", "needs a function"},
        {"#fragment a\nvoid a(inout PSState s) {}\n#fragment a\nvoid a(inout PSState s) {}\n",
         "x.fx:3: fragment a is declared twice"},
        {"#endfragment\n", "x.fx:1: #endfragment without #fragment"},
    };
    for (const Case& c : cases) {
        moFragmentBuffer* buffer = nullptr;
        std::string errors;
        EXPECT_EQ(moGatherFragments(c.text, "x.fx", &buffer, &errors), D3DXERR_INVALIDDATA)
            << c.text;
        EXPECT_EQ(buffer, nullptr);
        EXPECT_NE(errors.find(c.mentions), std::string::npos) << errors;
    }
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    EXPECT_EQ(moGatherFragmentsFromFile("/nonexistent/moNothing.fx", &buffer, &errors),
              D3DERR_NOTFOUND);
    EXPECT_NE(errors.find("/nonexistent/moNothing.fx: cannot open"), std::string::npos);
}
