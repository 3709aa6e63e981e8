/*
 * Checks how a configuration file becomes a window size and a fullscreen flag, and how key codes
 * are translated. The table rows are written to a scratch file one at a time and read back through
 * readConfig, which either fills the config or gives a reason for refusing. The number rules
 * behind those rows are also tested directly on parseConfigInteger. The last test covers a file
 * refused for its size.
 */
#include "app/moConfig.h"
#include "app/moKeyMap.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The expected size and flag are compared only when loads is true, so the zeros in failing rows
// are fillers.
struct ConfigCase {
    const char* name;
    const char* xml; // null: no file at all
    bool loads;
    int width, height;
    bool fullscreen;
};

// A value whose element is absent keeps its default: 1024 by 768, windowed. An element with
// unreadable text is not absent, so "wide" gives width 0 and not 1024. Fullscreen is on only when
// the text reads as the number 1, so " +1" counts while "2" and "yes" do not.
const ConfigCase configCases[] = {
    {"missing file", nullptr, false, 0, 0, false},
    {"not well-formed", "<config><width>800</config>", false, 0, 0, false},
    {"empty file", "", false, 0, 0, false},
    {"example",
     "<config><width>1280</width><height>720</height><fullscreen>0</fullscreen></config>", true,
     1280, 720, false},
    {"root without children", "<config/>", true, 1024, 768, false},
    {"root name does not matter", "<anything><width>640</width></anything>", true, 640, 768, false},
    {"fullscreen 1", "<c><fullscreen>1</fullscreen></c>", true, 1024, 768, true},
    {"fullscreen 2", "<c><fullscreen>2</fullscreen></c>", true, 1024, 768, false},
    {"fullscreen yes", "<c><fullscreen>yes</fullscreen></c>", true, 1024, 768, false},
    {"fullscreen +1", "<c><fullscreen> +1</fullscreen></c>", true, 1024, 768, true},
    {"blank then 800px", "<c><width> 800px</width></c>", true, 800, 768, false},
    {"negative", "<c><height>-5</height></c>", true, 1024, -5, false},
    {"no digits", "<c><width>wide</width></c>", true, 0, 768, false},
    {"other names and comments skipped",
     "<c><!-- size --><depth>32</depth><Width>1</Width><width>900</width>text</c>", true, 900, 768,
     false},
    {"later element wins", "<c><width>800</width><width>1600</width></c>", true, 1600, 768, false},
    {"element without child counts as absent", "<c><width/><height></height></c>", true, 1024, 768,
     false},
    {"nested first child is read by its value", "<c><width><b>7</b></width></c>", true, 0, 768,
     false},
    {"comment-only document has no root", "<!-- nothing -->", true, 1024, 768, false},
    {"huge value saturates", "<c><width>99999999999</width></c>", true, INT_MAX, 768, false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConfigCase. Without it a failing case is printed as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigTableTest : public testing::TestWithParam<ConfigCase> {};

} // namespace

TEST_P(ConfigTableTest, ReadsByTheRules) {
    const ConfigCase& c = GetParam();
    const auto dir = scratchDirectory("config");
    const auto path = dir / "config.xml";
    std::filesystem::remove(path);
    // Null writes no file, while an empty string creates an empty one. The temporary stream closes
    // at the end of the statement, so the text is on disk before readConfig opens it.
    if (c.xml != nullptr)
        std::ofstream(path) << c.xml;
    moConfig config;
    std::string reason;
    const bool loaded = readConfig(path.c_str(), config, &reason);
    // Cleaned up before the checks, since a failing ASSERT_EQ leaves the test at once.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(loaded, c.loads) << c.name;
    if (!c.loads) {
        EXPECT_FALSE(reason.empty());
        return;
    }
    EXPECT_EQ(config.width, c.width) << c.name;
    EXPECT_EQ(config.height, c.height) << c.name;
    EXPECT_EQ(config.fullscreen, c.fullscreen) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigTableTest, testing::ValuesIn(configCases),
                         [](const testing::TestParamInfo<ConfigCase>& param) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must be unique. "fullscreen 1" becomes fullscreen_1 and
                             // "fullscreen +1" becomes fullscreen__1, so the two stay apart.
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(ConfigInteger, ConvertsLikeADecimalPrefix) {
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks and one sign are accepted, then digits up to the first other character. A
    // blank after the sign ends the number, so "- 4" gives 0. Values outside the int range stop at
    // its nearest end.
    const Case cases[] = {{"42", 42},
                          {"  \t\n7", 7},
                          {"-12x", -12},
                          {"+3", 3},
                          {"", 0},
                          {"-", 0},
                          {"x5", 0},
                          {"0012", 12},
                          {"- 4", 0},
                          {"2147483647", INT_MAX},
                          {"-2147483648", INT_MIN},
                          {"-99999999999999999999", INT_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(parseConfigInteger(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(parseConfigInteger(nullptr), 0);
}

TEST(KeyMap, SdlKeysBecomeVirtualKeyCodes) {
    // SDL numbers letters by their lowercase character, so SDLK_a is 0x61 and has to come out as
    // 0x41. A key without a mapping gives 0.
    const std::pair<int, int> cases[] = {
        {SDLK_SPACE, 0x20}, {SDLK_a, 0x41},      {SDLK_z, 0x5A},      {SDLK_0, 0x30},
        {SDLK_9, 0x39},     {SDLK_ESCAPE, 0x1B}, {SDLK_RETURN, 0x0D}, {SDLK_LEFT, 0x25},
        {SDLK_DOWN, 0x28},  {SDLK_F1, 0x70},     {SDLK_F12, 0x7B},    {SDLK_LSHIFT, 0x10},
        {SDLK_KP_0, 0x60},  {SDLK_KP_9, 0x69},   {SDLK_UNKNOWN, 0},
    };
    for (const auto& [sdl, vk] : cases)
        EXPECT_EQ(virtualKeyFromSdl(sdl), vk) << sdl;
}

// A configuration larger than any could be is refused before it is read (a
// 2 GB file of zeros used to be read whole).
TEST(Config, RefusesAHugeFileWithoutReadingIt) {
    const auto dir = scratchDirectory("config-huge");
    const auto path = dir / "config.xml";
    {
        // The enclosing block closes the stream, so the file has its full size before it is read.
        // Seeking to 2147483647 and writing one byte makes 2147483648 bytes, one more than a
        // signed 32-bit integer holds.
        std::ofstream out(path, std::ios::binary);
        out.seekp((2ll << 30) - 1);
        out.put('\0'); // sparse: takes no disk
    }
    moConfig config;
    std::string reason;
    EXPECT_FALSE(readConfig(path.c_str(), config, &reason));
    // A parse error on the zero bytes would also return false, so the reason has to name the size.
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
    std::filesystem::remove_all(dir);
}
