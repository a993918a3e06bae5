// Font files that are damaged: the font backend refuses them, or draws what is sound, instead of reading
// past the file (stb_truetype follows a font's offsets unchecked). The damages are made here, in a copy
// of the system's DejaVu Sans.
#include "engine/ui/DefaultFonts.h"
#include "engine/ui/FontAtlas.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t U16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t U32(const Bytes& b, std::size_t at)
{
    return U16(b, at) << 16 | U16(b, at + 2);
}
void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xFFFF);
}

/// The table directory entry of `tag` (its offset in the file).
std::size_t Record(const Bytes& font, const char* tag)
{
    for (std::uint32_t i = 0; i < U16(font, 4); ++i)
        if (std::equal(tag, tag + 4, font.begin() + 12 + 16 * i))
            return 12 + 16 * i;
    ADD_FAILURE() << "the font has no '" << tag << "' table";
    return 12;
}
std::size_t TableOffset(const Bytes& font, const char* tag)
{
    return U32(font, Record(font, tag) + 8);
}

/// Where glyph `g` starts in the file.
std::size_t GlyphStart(const Bytes& font, std::uint32_t g)
{
    const bool longLoca = U16(font, TableOffset(font, "head") + 50) == 1;
    const std::size_t loca = TableOffset(font, "loca");
    const std::size_t relative = longLoca ? U32(font, loca + 4 * g) : 2 * U16(font, loca + 2 * g);
    return TableOffset(font, "glyf") + relative;
}

Bytes DejaVuSans()
{
    std::ifstream in(Engine::DefaultFonts::Regular(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(DamagedFont, OffsetsOutsideTheFileCyclesAndBrokenMetricsAreRefused)
{
    const Bytes sound = DejaVuSans();
    ASSERT_GT(sound.size(), 100000u) << "DejaVu Sans (fonts-dejavu-core) is needed: "
                                     << Engine::DefaultFonts::Regular();
    ASSERT_NE(Engine::FontAtlas::FromBytes(sound, 16), nullptr) << "the undamaged font loads";

    struct Damage
    {
        const char* Name;
        std::function<void(Bytes&)> Apply;
    };
    const Damage damages[] = {
        {"cut to half", [](Bytes& f) { f.resize(f.size() / 2); }},
        {"a table that ends past the file",
         [](Bytes& f) { Put32(f, Record(f, "glyf") + 8, static_cast<std::uint32_t>(f.size() - 16)); }},
        {"a glyph located past its table",
         [](Bytes& f) {
             const bool longLoca = U16(f, TableOffset(f, "head") + 50) == 1;
             const std::size_t glyphs = U16(f, TableOffset(f, "maxp") + 4);
             const std::size_t last = TableOffset(f, "loca") + (longLoca ? 4 : 2) * glyphs;
             longLoca ? Put32(f, last, 0x7FFFFFF0) : Put16(f, last, 0xFFFF);
         }},
        {"a composite glyph that contains itself",
         [](Bytes& f) {
             const std::size_t glyph = GlyphStart(f, 36); // a letter's outline, long enough for a record
             Put16(f, glyph, 0xFFFF);                     // composite
             Put16(f, glyph + 10, 0x0020 | 0x0001);       // more components, word arguments
             Put16(f, glyph + 12, 36);                    // itself
         }},
        {"character maps outside their table",
         [](Bytes& f) {
             const std::size_t cmap = TableOffset(f, "cmap");
             for (std::uint32_t i = 0; i < U16(f, cmap + 2); ++i)
                 Put32(f, cmap + 4 + 8 * i + 4, 0x7FFFFF00);
         }},
        {"a character map of a format not read",
         [](Bytes& f) {
             const std::size_t cmap = TableOffset(f, "cmap");
             for (std::uint32_t i = 0; i < U16(f, cmap + 2); ++i)
                 Put16(f, cmap + U32(f, cmap + 4 + 8 * i + 4), 2);
         }},
        {"no height",
         [](Bytes& f) { Put16(f, TableOffset(f, "hhea") + 6, U16(f, TableOffset(f, "hhea") + 4)); }},
        {"no units per em", [](Bytes& f) { Put16(f, TableOffset(f, "head") + 18, 0); }},
        {"no glyphs", [](Bytes& f) { Put16(f, TableOffset(f, "maxp") + 4, 0); }},
        {"a collection", [](Bytes& f) { std::copy_n("ttcf", 4, f.begin()); }},
    };
    for (const Damage& damage : damages)
    {
        Bytes font = sound;
        damage.Apply(font);
        EXPECT_EQ(Engine::FontAtlas::FromBytes(font, 16), nullptr) << damage.Name;
    }
}

TEST(DamagedFont, GlyphBoxesAndGlyphNumbersNoRealFontHasAreDrawnBlankOrMissing)
{
    // A height of one font unit: every glyph box is thousands of pixels at 16 pixels of text.
    Bytes font = DejaVuSans();
    ASSERT_GT(font.size(), 100000u);
    const std::size_t hhea = TableOffset(font, "hhea");
    Put16(font, hhea + 4, 1);
    Put16(font, hhea + 6, 0);
    const auto atlas = Engine::FontAtlas::FromBytes(font, 16);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->Find(U'A').Size, glm::vec2(0.0f));
    EXPECT_LE(atlas->Texture().Width(), 4096);
    EXPECT_LE(atlas->Texture().Height(), 4096);

    // A 32-bit character map naming glyphs far beyond the font's (negative once read as an int): the
    // characters are missing, drawn as the font's '?'.
    Bytes wrapped = DejaVuSans();
    const std::size_t cmap = TableOffset(wrapped, "cmap");
    for (std::uint32_t i = 0; i < U16(wrapped, cmap + 2); ++i)
    {
        const std::size_t map = cmap + U32(wrapped, cmap + 4 + 8 * i + 4);
        if (U16(wrapped, map) != 12)
            continue;
        for (std::uint32_t g = 0; g < U32(wrapped, map + 12); ++g)
            Put32(wrapped, map + 16 + 12 * g + 8, 0xFFFFFF00);
    }
    const auto missing = Engine::FontAtlas::FromBytes(wrapped, 16);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Find(U'A').Codepoint, U'?');

    const auto sound = Engine::FontAtlas::FromBytes(DejaVuSans(), 16);
    ASSERT_NE(sound, nullptr);
    EXPECT_GT(sound->Find(U'A').Size.x, 0.0f) << "the control: a sound font's glyph is drawn";
}

TEST(DamagedFont, AGlyphWhoseOutlineLeavesTheBoxItsHeaderGivesIsDrawnWhole)
{
    // The rasterizer trusts a glyph's box: an outline reaching outside it stopped the program on one of its
    // checks. Here the box of 'A' lies under the baseline, its outline wholly above; the box is now taken
    // from the outline.
    const auto sound = Engine::FontAtlas::FromBytes(DejaVuSans(), 16);
    ASSERT_NE(sound, nullptr);
    Bytes font = DejaVuSans();
    const std::size_t a = GlyphStart(font, 36); // 'A'
    Put16(font, a + 4, 0x10000 - 100);          // yMin = -100 font units
    Put16(font, a + 8, 0);                      // yMax = 0
    const auto atlas = Engine::FontAtlas::FromBytes(font, 16);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->Find(U'A').Size, sound->Find(U'A').Size);
}
