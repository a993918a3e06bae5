// A texture's drawing made when its pixels are first read: once, with the revision of a write, and carried
// by copies that have not made it yet.
#include "engine/render/Texture2D.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Engine::Texture2D;
using Engine::TextureFormat;

// The drawing captures this, so the object has to stay where it was built: the texture of a copied
// DrawnTexture would still count its draws in the first one.
struct DrawnTexture
{
    int Draws = 0;
    Texture2D Texture{2, 1, TextureFormat::Alpha8};

    DrawnTexture()
    {
        Texture.DrawOnFirstRead([this](std::vector<std::uint8_t>& pixels) {
            ++Draws;
            // The drawing replaces the whole vector, so its length has to match the texture: 2 x 1
            // pixels at one byte each is two bytes.
            pixels = {10, 20};
        });
    }
};

TEST(Texture2D, ADrawingIsMadeOnceAtTheFirstReadOfThePixelsAndNotBefore)
{
    struct Case
    {
        const char* Read;
        // Captureless lambdas convert to this plain pointer only if their return type is spelled
        // out as a reference; without it they would return the vector by value.
        const std::vector<std::uint8_t>& (*ReadPixels)(Texture2D&);
    };
    for (const Case c :
         {Case{"Pixels", [](Texture2D& t) -> const std::vector<std::uint8_t>& { return t.Pixels(); }},
          Case{"EditPixels",
               [](Texture2D& t) -> const std::vector<std::uint8_t>& { return t.EditPixels(); }}})
    {
        SCOPED_TRACE(c.Read);
        // Each case gets a fresh texture, so the accessor under test is the one that makes the
        // first read.
        DrawnTexture drawn;
        EXPECT_EQ(drawn.Draws, 0);
        EXPECT_TRUE(drawn.Texture.DrawingPending());
        EXPECT_EQ(drawn.Texture.Width(), 2) << "the size is known without drawing";
        EXPECT_EQ(c.ReadPixels(drawn.Texture), (std::vector<std::uint8_t>{10, 20}));
        EXPECT_EQ(c.ReadPixels(drawn.Texture), (std::vector<std::uint8_t>{10, 20}));
        EXPECT_EQ(drawn.Draws, 1);
        EXPECT_FALSE(drawn.Texture.DrawingPending());
    }
}

TEST(Texture2D, GivingADrawingChangesTheRevisionAsAWriteWouldAndReadingItDoesNot)
{
    Texture2D texture(1, 1, TextureFormat::Alpha8);
    const std::uint64_t blank = texture.Revision();
    // Only the first byte is written and nothing is resized, so the vector passed in must already
    // hold the single byte of a 1 x 1 texture.
    texture.DrawOnFirstRead([](std::vector<std::uint8_t>& pixels) { pixels[0] = 7; });
    const std::uint64_t given = texture.Revision();
    EXPECT_NE(given, blank) << "a renderer that uploaded the blank texture uploads again";
    EXPECT_EQ(texture.Pixels()[0], 7);
    EXPECT_EQ(texture.Revision(), given) << "the pixels read are the revision given";
}

TEST(Texture2D, ACopyKeepsTheDrawingItHasNotMadeAndACopyOfADrawnTextureHasItsPixels)
{
    // Captured by reference, so the original and its copies add to one total.
    int draws = 0;
    Texture2D original(1, 1, TextureFormat::Alpha8);
    original.DrawOnFirstRead([&draws](std::vector<std::uint8_t>& pixels) {
        ++draws;
        pixels[0] = 9;
    });
    const Texture2D undrawn = original;
    EXPECT_EQ(undrawn.Pixels()[0], 9);
    EXPECT_EQ(original.Pixels()[0], 9);
    EXPECT_EQ(draws, 2) << "each copy draws its own pixels";
    // Copied after the original was read, so it takes finished pixels and the total stays at 2.
    const Texture2D drawn = original;
    EXPECT_FALSE(drawn.DrawingPending());
    EXPECT_EQ(drawn.Pixels()[0], 9);
    EXPECT_EQ(draws, 2);
}

} // namespace
