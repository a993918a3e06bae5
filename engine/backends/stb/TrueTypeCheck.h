// TrueTypeCheck: what stb_truetype needs checked before it reads a font file.
//
// stb_truetype trusts its input: it follows every offset in the file without a bounds check. A font file
// can come from anywhere a setting names, so before the face is made the 32-bit offsets it follows are
// checked against the file (the table directory, the glyph locations, the character map's subtables and
// group counts), composite glyphs are checked to form no cycle, and the metrics it divides by are checked
// to be sound. Every other read it makes lies within a distance bounded by 16-bit counts and offsets of
// one of those places (PaddingBytes at most); the face keeps that many zero bytes after the file, so
// those reads stay inside its buffer. Kerning tables it would overrun are hidden from it instead: text
// then has no kerning.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Engine::Backends {

struct TrueTypeCheck
{
    /// Zero bytes a face keeps after the file: more than any read stb_truetype makes past a checked offset.
    static constexpr std::size_t PaddingBytes = std::size_t{2} << 20;

    /// Checks `font` (a TrueType file with glyph outlines, not a collection) and hides kerning tables that
    /// are not sound by renaming them; returns the problem, or an empty text when stb_truetype may read it.
    /// On success `glyphCount` is the number of glyphs (glyph indices at or above it are not in the font).
    static std::string Prepare(std::vector<unsigned char>& font, int& glyphCount);
};

} // namespace Engine::Backends
