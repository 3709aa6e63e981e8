/*
 * Feeds small effect texts to the fragment gatherer and checks what comes back: the fragments with
 * their stage, uniform declarations and line numbers, or a refusal with its message. Each call
 * gets a null buffer pointer and an error string. On D3D_OK the test owns the returned buffer and
 * releases it after its last look at the fragments. A refused text is expected to leave the
 * pointer null, so the failure paths have nothing to release.
 */
#include "render/device/moFragmentLinker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

TEST(FragmentGather, ReadsFragmentsWithTheirUniformsAndLines) {
    const char* text = "// header comment\n"
                       "\n"
                       "#fragment aVS\n"
                       "uniform mat4 worldMat;\n"
                       "uniform   vec4   colours [ 4 ] ; // four\n"
                       "// brackets in comments and preprocessor lines: ( [ {\n"
                       "/* ) ]\n } */\n"
                       "#define ONE (1.0\n"
                       "void aVS(inout VSState s) { s.outPosition = vec4(s.position, 1.0); }\n"
                       "#endfragment\n"
                       "#fragment bPS\n"
                       "void bPS(inout PSState state) {}\n";
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    // ASSERT rather than EXPECT, since everything below reads through the buffer.
    ASSERT_EQ(moGatherFragments(text, "x.fx", &buffer, &errors), D3D_OK) << errors;
    const auto& fragments = buffer->getFragments();
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[0]->name, "aVS");
    EXPECT_EQ(fragments[0]->stage, moShaderStage::vertex);
    EXPECT_EQ(fragments[0]->line, 3);
    // The declarations come back normalised: runs of blanks shrink to one, blanks around the
    // brackets and before the semicolon go, and so does the trailing comment.
    EXPECT_EQ(fragments[0]->uniformLines,
              (std::vector<std::string>{"uniform mat4 worldMat;", "uniform vec4 colours[4];"}));
    EXPECT_EQ(fragments[0]->uniformLineNumbers, (std::vector<int>{4, 5}));
    EXPECT_EQ(fragments[1]->stage, moShaderStage::pixel);
    buffer->Release();
}

TEST(FragmentGather, RejectsMalformedFilesWithFileAndLine) {
    struct Case {
        const char* text;
        // Searched for as a substring, so a row may leave out the file and line.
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
        // Brackets close within their fragment: a file cut off inside a
        // function is blamed on itself, not on the fragments linked after it.
        {"#fragment a\n/* ( */\nvoid a(inout PSState s) {\n    s.x = f(1.0,\n",
         "x.fx:4: fragment a: '(' is not closed before the fragment ends"},
        {"#fragment a\nvoid a(inout PSState s) {}\n}\n#endfragment\n",
         "x.fx:3: fragment a: '}' closes nothing opened in the fragment"},
        {"#fragment a\nvoid a(inout PSState s) {\n    s.x = v[1);\n}\n",
         "x.fx:3: fragment a: ')' does not close the '[' of line 3"},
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
    // A file that cannot be opened has its own result code, distinct from the D3DXERR_INVALIDDATA
    // of malformed text.
    EXPECT_EQ(moGatherFragmentsFromFile("/nonexistent/moNothing.fx", &buffer, &errors),
              D3DERR_NOTFOUND);
    EXPECT_NE(errors.find("/nonexistent/moNothing.fx: cannot open"), std::string::npos);
}

TEST(FragmentGather, TellsUniformLinesAndSignaturesApartAsTheSyntaxSays) {
    struct Case {
        const char* line;
        const char* declaration; // null: the line stays code
    };
    // The last four rows are no errors: gathering still succeeds, and the line is left in the
    // fragment's code as written.
    const Case uniforms[] = {
        {"uniform float x;", "uniform float x;"},
        {"\tuniform  float  x ;  // note", "uniform float x;"},
        {"uniform float x[ 3 ] ;", "uniform float x[3];"},
        {"uniform sampler2D tex;\r", "uniform sampler2D tex;"},
        {"uniform float x[];", nullptr},
        {"uniform float x; y", nullptr},
        {"uniformfloat x;", nullptr},
        {"uniform float 2x;", nullptr},
    };
    for (const Case& c : uniforms) {
        // The tested line sits in an otherwise valid fragment, so the outcome depends on that line
        // alone.
        const std::string text =
            std::string("#fragment a\n") + c.line + "\nvoid a(inout PSState s) {}\n";
        moFragmentBuffer* buffer = nullptr;
        std::string errors;
        ASSERT_EQ(moGatherFragments(text, "x.fx", &buffer, &errors), D3D_OK) << c.line << errors;
        const moFragment& f = *buffer->getFragments()[0];
        if (c.declaration != nullptr)
            EXPECT_EQ(f.uniformLines, std::vector<std::string>{c.declaration}) << c.line;
        else
            EXPECT_TRUE(f.uniformLines.empty() && f.code.find(c.line) != std::string::npos)
                << c.line;
        buffer->Release();
    }
    // Here the second member holds the expected stage, and null means the text is refused. The
    // parameter type decides the stage, and the function name must match whole: ab does not serve
    // fragment a, but an a later on the same line does.
    const Case signatures[] = {
        {"void  a ( inout  VSState  st )", "vertex"},
        {"int b; void a(inout PSState s) {}", "pixel"},
        {"void ab(inout PSState s) {} void a (inout VSState s) {}", "vertex"},
        {"void ab(inout PSState s) {}", nullptr},
        {"void a(inout PSStates s) {}", nullptr},
        {"void a(inout PSState) {}", nullptr},
        {"voida(inout PSState s) {}", nullptr},
    };
    for (const Case& c : signatures) {
        const std::string text = std::string("#fragment a\n") + c.line + "\n";
        moFragmentBuffer* buffer = nullptr;
        std::string errors;
        const moResult r = moGatherFragments(text, "x.fx", &buffer, &errors);
        if (c.declaration == nullptr) {
            EXPECT_NE(r, D3D_OK) << c.line;
            EXPECT_NE(errors.find("needs a function"), std::string::npos) << c.line;
            continue;
        }
        ASSERT_EQ(r, D3D_OK) << c.line << errors;
        EXPECT_EQ(buffer->getFragments()[0]->stage, std::string(c.declaration) == "vertex"
                                                        ? moShaderStage::vertex
                                                        : moShaderStage::pixel)
            << c.line;
        buffer->Release();
    }
}

// Found by fuzzing: the line patterns were regular expressions whose matcher
// recursed once per character, and a long line overflowed the stack.
TEST(FragmentGather, LongLinesDoNotExhaustTheStack) {
    const std::string longText(300000, 'c');
    // Puts 300000 characters in three places: blanks after the fragment name, a line comment
    // behind a uniform, and a block comment in the function body.
    const std::string text = "#fragment a" + std::string(300000, ' ') + "\nuniform float x; //" +
                             longText + "\nvoid a(inout PSState s) { /*" + longText + "*/ }\n";
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    ASSERT_EQ(moGatherFragments(text, "x.fx", &buffer, &errors), D3D_OK) << errors;
    EXPECT_EQ(buffer->getFragments()[0]->uniformLines,
              std::vector<std::string>{"uniform float x;"});
    buffer->Release();
}

// Found by the media-fault matrix: a 2 GB effect file was read whole (the
// run took 10 GB). Effect files are refused unread beyond 4 MB.
TEST(FragmentGather, AHugeFileIsRefusedUnread) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("morrowlight-huge-effect-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "huge.fx").string();
    {
        std::ofstream out(path, std::ios::binary);
        // Seeking to 2^31 - 1 and writing one byte gives a file of exactly 2^31 bytes. The ll
        // suffix matters, as 2 << 30 does not fit a 32-bit int.
        out.seekp((2ll << 30) - 1);
        out.put('\0'); // sparse: takes no disk
    }
    moFragmentBuffer* buffer = nullptr;
    std::string errors;
    EXPECT_NE(moGatherFragmentsFromFile(path, &buffer, &errors), D3D_OK);
    EXPECT_EQ(buffer, nullptr);
    // The message is what proves the size check: a file of zero bytes holds no fragment and could
    // be refused for its content too.
    EXPECT_NE(errors.find(path + ": too large"), std::string::npos) << errors;
    // Reached even when a check above fails, because EXPECT carries on where ASSERT would return
    // and leave the file behind.
    std::filesystem::remove_all(dir);
}
