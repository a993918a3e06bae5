/*
 * Walks a font file's tables and turns the first problem found into a text, empty on success. The
 * directory pass bounds the tables to the file and notes where the known ones lie, so the later
 * checks need only compare against a table's length. The header check comes next because it sets
 * the glyph count and the location format that the metrics and glyph checks use. The font's bytes
 * change only after these checks have passed, when a kerning table that does not fit loses its
 * tag.
 */
#include "engine/backends/stb/TrueTypeCheck.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace Engine::Backends {
namespace {

constexpr int MaxCompositeDepth = 16; // stb_truetype recurses once per level

/// Big-endian reads that fail outside the file instead of reading past it.
class Reader
{
public:
    // Keeps a reference, not a copy: the vector must outlive the reader.
    explicit Reader(const std::vector<unsigned char>& bytes) : _bytes(bytes) {}

    bool Has(std::uint64_t offset, std::uint64_t length) const noexcept
    {
        // Subtracting from the size avoids the sum of offset and length, which could wrap. In a
        // file of 100 bytes, offset 98 with length 2 fits (2 <= 2), and offset 99 does not (2 >
        // 1).
        return offset <= _bytes.size() && length <= _bytes.size() - offset;
    }
    std::optional<std::uint16_t> U16(std::uint64_t offset) const noexcept
    {
        if (!Has(offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(_bytes[offset] << 8 | _bytes[offset + 1]);
    }
    std::optional<std::int16_t> S16(std::uint64_t offset) const noexcept
    {
        const auto v = U16(offset);
        return v ? std::optional<std::int16_t>(static_cast<std::int16_t>(*v)) : std::nullopt;
    }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const noexcept
    {
        // Reading two halves means a value of which only the first half lies in the file yields
        // nothing rather than a partial number.
        const auto high = U16(offset);
        const auto low = U16(offset + 2);
        if (!high || !low)
            return std::nullopt;
        return static_cast<std::uint32_t>(*high) << 16 | *low;
    }

private:
    const std::vector<unsigned char>& _bytes;
};

struct Table
{
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    std::uint64_t RecordOffset = 0; // of its entry in the table directory
};

class Checker
{
public:
    explicit Checker(std::vector<unsigned char>& font) : _font(font), _read(font) {}

    std::string Run(int& glyphCount)
    {
        if (std::string problem = ReadDirectory(); !problem.empty())
            return problem;
        // The braced list calls all four checks, left to right, before the loop looks at any
        // result. A later check therefore also runs after an earlier one has failed, perhaps with
        // _glyphs still 0, and has to cope with that. CheckHead must stay first, since it sets
        // what the others read.
        for (const char* problem : {CheckHead(), CheckMetrics(), CheckGlyphs(), CheckCharacterMap()})
            if (*problem)
                return problem;
        HideUnsoundKerning();
        // Written only on success; after a problem the caller's value is untouched.
        glyphCount = _glyphs;
        return {};
    }

private:
    std::string ReadDirectory()
    {
        const auto version = _read.U32(0);
        if (!version)
            return "too short for a font";
        if (*version == 0x74746366) // 'ttcf'
            return "a font collection; only single fonts are read";
        if (*version != 0x00010000 && *version != 0x74727565) // 1.0, 'true'
            return "not a TrueType font with glyph outlines";
        // A file that ends before the count is treated as having no tables, so the required-table
        // loop below reports it.
        const std::uint16_t tables = _read.U16(4).value_or(0);
        for (std::uint32_t i = 0; i < tables; ++i)
        {
            // The header takes 12 bytes and each record 16, so record 2 starts at byte 44. Within
            // a record the tag is at +0, the offset at +8 and the length at +12.
            const std::uint64_t record = 12 + 16ull * i;
            const auto tag = _read.U32(record);
            const auto offset = _read.U32(record + 8);
            const auto length = _read.U32(record + 12);
            if (!tag || !offset || !length)
                return "the table directory runs past the end of the file";
            if (!_read.Has(*offset, *length))
                return "a table lies outside the file";
            // stb_truetype uses the first table of each tag.
            Table& table = _tables[TagIndex(*tag)];
            // Unknown tags get the spare slot to bind to, and this test keeps it from being
            // written. An entry of length 0 at a nonzero offset still counts as the first of its
            // tag, so a later duplicate does not replace it.
            if (TagIndex(*tag) < TagCount && table.Length == 0 && table.Offset == 0)
                table = Table{*offset, *length, record};
        }
        for (int t = 0; t < TagCount; ++t)
            if (Required[t] && _tables[t].Length == 0)
                return std::string("the required table '") + Tags[t] + "' is missing or empty";
        return {};
    }

    const char* CheckHead()
    {
        const Table& head = _tables[Head];
        if (head.Length < 54)
            return "the 'head' table is too short";
        // The optional can be dereferenced unchecked because the table lies in the file and is
        // known to hold at least 54 bytes. The other checks use the same pattern: length first,
        // then reads.
        const std::uint16_t unitsPerEm = *_read.U16(head.Offset + 18);
        if (unitsPerEm < 16 || unitsPerEm > 16384)
            return "the units per em are out of range";
        const std::int16_t locaFormat = *_read.S16(head.Offset + 50);
        if (locaFormat != 0 && locaFormat != 1)
            return "the glyph location format is unknown";
        _longLoca = locaFormat == 1;
        const Table& maxp = _tables[Maxp];
        if (maxp.Length < 6)
            return "the 'maxp' table is too short";
        _glyphs = *_read.U16(maxp.Offset + 4);
        if (_glyphs == 0)
            return "the font has no glyphs";
        return "";
    }

    const char* CheckMetrics()
    {
        const Table& hhea = _tables[Hhea];
        if (hhea.Length < 36)
            return "the 'hhea' table is too short";
        // The 16-bit values are subtracted as int, so the extremes cannot overflow. An ascent of
        // 1900 and a descent of -500 give 2400.
        if (*_read.S16(hhea.Offset + 4) - *_read.S16(hhea.Offset + 6) <= 0) // ascent - descent
            return "the font's height is not positive";
        const std::uint16_t longMetrics = *_read.U16(hhea.Offset + 34);
        if (longMetrics == 0)
            return "the font has no horizontal metrics";
        // Glyphs past the long metrics have 2 bytes each instead of 4. With 100 glyphs and 40 long
        // metrics the table needs 160 + 120 = 280 bytes.
        const std::uint64_t shortMetrics = _glyphs > longMetrics ? _glyphs - longMetrics : 0;
        if (_tables[Hmtx].Length < 4ull * longMetrics + 2 * shortMetrics)
            return "the 'hmtx' table is too short for the glyphs";
        return "";
    }

    // Gives the glyph's start relative to 'glyf'. The short format stores half the offset, so an
    // entry of 50 means byte 100. The bound is the table's own length, which keeps an index too
    // high from picking up bytes of whatever follows 'loca'.
    std::optional<std::uint64_t> GlyphLocation(std::uint32_t glyph) const
    {
        const Table& loca = _tables[Loca];
        if (_longLoca)
            return 4ull * glyph + 4 <= loca.Length ? _read.U32(loca.Offset + 4ull * glyph) : std::nullopt;
        if (2ull * glyph + 2 > loca.Length)
            return std::nullopt;
        const auto half = _read.U16(loca.Offset + 2ull * glyph);
        return half ? std::optional<std::uint64_t>(2ull * *half) : std::nullopt;
    }

    const char* CheckGlyphs()
    {
        // One entry more than there are glyphs: glyph g spans _starts[g] to _starts[g + 1], and
        // the last entry closes the last glyph.
        _starts.assign(_glyphs + 1, 0);
        for (std::uint32_t g = 0; g <= static_cast<std::uint32_t>(_glyphs); ++g)
        {
            const auto location = GlyphLocation(g);
            if (!location)
                return "the 'loca' table is too short for the glyphs";
            // Equal neighbours are allowed and mean an empty glyph. The rising order is what lets
            // CheckComposite compute end - start without wrapping.
            if (*location > _tables[Glyf].Length || (g > 0 && *location < _starts[g - 1]))
                return "a glyph lies outside the 'glyf' table";
            _starts[g] = *location;
        }
        _state.assign(_glyphs, Unvisited);
        for (int g = 0; g < _glyphs; ++g)
            if (!CheckComposite(g, 0))
                return "a composite glyph is cut short or contains itself";
        return "";
    }

    /// True when glyph `g`'s components lie within it and nest without a cycle, at most MaxCompositeDepth.
    bool CheckComposite(int g, int depth)
    {
        // The states are shared by the whole pass over the font, so a component used by many
        // glyphs is walked once.
        if (_state[g] == Sound)
            return true;
        // Visiting marks the glyphs on the current recursion path, so meeting one again is a
        // cycle: if glyph 5 uses 7 and 7 uses 5, the second entry into 5 stops here.
        if (_state[g] == Visiting || depth > MaxCompositeDepth)
            return false;
        const std::uint64_t start = _tables[Glyf].Offset + _starts[g];
        const std::uint64_t end = _tables[Glyf].Offset + _starts[g + 1];
        // A glyph's header is 10 bytes and opens with a signed contour count, negative for a
        // composite. The size test comes first so that the count is read only when it lies within
        // the glyph.
        if (end - start < 10 || *_read.S16(start) >= 0)
        {
            _state[g] = Sound; // empty, or a simple glyph: its reads are bounded by 16-bit counts
            return true;
        }
        _state[g] = Visiting;
        for (std::uint64_t at = start + 10;;)
        {
            if (at + 4 > end)
                return false;
            const std::uint16_t flags = *_read.U16(at);
            const std::uint16_t component = *_read.U16(at + 2);
            if (!(flags & 2)) // placed by matching points, which stb_truetype asserts it never meets
                return false;
            // Steps over one component record: flags and index (4 bytes), the two arguments as
            // words or bytes, then an optional scale of 2, 4 or 8 bytes. Flags of 0x2B give 4 + 4
            // + 2 = 10 bytes, with another record to follow.
            at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
            if (at > end)
                return false;
            // An index past the last glyph has no state and is passed over, not refused.
            if (component < _glyphs && !CheckComposite(component, depth + 1))
                return false;
            if (!(flags & 0x20)) // no more components
                break;
        }
        _state[g] = Sound;
        return true;
    }

    const char* CheckCharacterMap()
    {
        const Table& cmap = _tables[Cmap];
        const std::uint64_t end = cmap.Offset + cmap.Length;
        const auto count = _read.U16(cmap.Offset + 2);
        // The encoding records must fit before the loop reads them unchecked: three records need 4
        // + 24 = 28 bytes.
        if (!count || 4 + 8ull * *count > cmap.Length)
            return "the 'cmap' table is too short for its encodings";
        // The map stb_truetype reads: the last Unicode one (Unicode platform, or Windows BMP or full).
        std::optional<std::uint64_t> chosen;
        for (std::uint32_t i = 0; i < *count; ++i)
        {
            const std::uint64_t record = cmap.Offset + 4 + 8ull * i;
            const std::uint16_t platform = *_read.U16(record);
            const std::uint16_t encoding = *_read.U16(record + 2);
            // The subtable's offset counts from the start of 'cmap'. It is not bounded here; the
            // tests after the loop do that for the one finally chosen.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
                chosen = cmap.Offset + *_read.U32(record + 4);
        }
        if (!chosen)
            return "the font has no Unicode character map";
        const auto format = _read.U16(*chosen);
        if (*chosen + 2 > end || !format)
            return "the character map lies outside the 'cmap' table";
        if (!CharacterMapFits(*chosen, *format, end))
            return "the character map is of a format not read, or runs past the end of the 'cmap' table";
        return "";
    }

    bool CharacterMapFits(std::uint64_t at, std::uint16_t format, std::uint64_t end) const
    {
        switch (format)
        {
        case 0:
        // Both formats state their own length at +2, and that length has to end within the table.
        case 6:
            return at + 4 <= end && at + *_read.U16(at + 2) <= end;
        case 4:
        {
            // Its search fields are read as they stand: 16-bit steps, within the padding.
            if (at + 14 > end)
                return false;
            // The field holds twice the segment count. The map needs 16 fixed bytes and four
            // 2-byte values per segment, so a field of 20 means 10 segments and 96 bytes.
            const std::uint16_t segments = *_read.U16(at + 6) / 2;
            return at + 16 + 8ull * segments <= end;
        }
        case 12:
        case 13:
        {
            // The 32-bit group count is multiplied in 64 bits, so even the largest cannot wrap
            // round to a small size. Three groups need 16 + 36 = 52 bytes.
            const auto groups = _read.U32(at + 12);
            return groups && at + 16 + 12ull * *groups <= end;
        }
        default:
            return false; // stb_truetype asserts on other formats
        }
    }

    /// Renames a kerning table stb_truetype would read past, so it finds none.
    void HideUnsoundKerning()
    {
        // A font without GPOS has length 0 here and is skipped. Overwriting the tag in the
        // directory record is enough to hide the table, and it leaves every offset and the file's
        // size as they were.
        if (_tables[Gpos].Length && !PairAdjustmentsFit(_tables[Gpos]))
            std::memcpy(&_font[_tables[Gpos].RecordOffset], "xPOS", 4);
    }

    /// True when the class-pair tables of every pair-adjustment lookup lie within the GPOS table (the only
    /// reads there whose distance two 16-bit counts multiply).
    bool PairAdjustmentsFit(const Table& gpos) const
    {
        const std::uint64_t end = gpos.Offset + gpos.Length;
        const auto lookupList = _read.U16(gpos.Offset + 8);
        if (!lookupList)
            return false;
        const std::uint64_t list = gpos.Offset + *lookupList;
        // A count that cannot be read is taken as 0 and passes, while an unreadable offset inside
        // a list fails the table.
        const std::uint16_t lookups = _read.U16(list).value_or(0);
        for (std::uint32_t i = 0; i < lookups; ++i)
        {
            const auto lookupOffset = _read.U16(list + 2 + 2ull * i);
            if (!lookupOffset)
                return false;
            const std::uint64_t lookup = list + *lookupOffset;
            // Lookup type 2 is pair adjustment; within it, subtable format 2 is the one laid out
            // by class pairs.
            if (_read.U16(lookup).value_or(0) != 2)
                continue;
            const std::uint16_t subtables = _read.U16(lookup + 4).value_or(0);
            for (std::uint32_t s = 0; s < subtables; ++s)
            {
                const auto subtableOffset = _read.U16(lookup + 6 + 2ull * s);
                if (!subtableOffset)
                    return false;
                const std::uint64_t table = lookup + *subtableOffset;
                if (_read.U16(table).value_or(0) != 2)
                    continue;
                const auto class1 = _read.U16(table + 12);
                const auto class2 = _read.U16(table + 14);
                // Each class pair is counted as 2 bytes, so 50 by 40 classes need 16 + 4000. The
                // leading 2ull makes the product 64-bit; two counts near 65535 would overflow an
                // int.
                if (!class1 || !class2 || table + 16 + 2ull * *class1 * *class2 > end)
                    return false;
            }
        }
        return true;
    }

    // These values index _tables, Tags and Required, so the three lists must keep the same order.
    enum TagId
    {
        Cmap,
        Head,
        Hhea,
        Hmtx,
        Loca,
        Glyf,
        Maxp,
        Gpos,
        TagCount
    };
    static constexpr const char* Tags[TagCount] = {"cmap", "head", "hhea", "hmtx",
                                                   "loca", "glyf", "maxp", "GPOS"};
    static constexpr bool Required[TagCount] = {true, true, true, true, true, true, true, false};

    // Gives TagCount for an unknown tag, which is still a valid index into _tables. The first
    // character is widened before its shift so that it cannot reach the sign bit of an int.
    static int TagIndex(std::uint32_t tag) noexcept
    {
        for (int t = 0; t < TagCount; ++t)
        {
            const auto* c = reinterpret_cast<const unsigned char*>(Tags[t]);
            if (tag == (static_cast<std::uint32_t>(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3]))
                return t;
        }
        return TagCount;
    }

    enum State : unsigned char
    {
        Unvisited,
        Visiting,
        Sound
    };

    std::vector<unsigned char>& _font;
    Reader _read;
    Table _tables[TagCount + 1]; // the last collects the tags not checked here
    bool _longLoca = false;
    int _glyphs = 0;
    std::vector<std::uint64_t> _starts;
    std::vector<State> _state;
};

} // namespace

std::string TrueTypeCheck::Prepare(std::vector<unsigned char>& font, int& glyphCount)
{
    return Checker(font).Run(glyphCount);
}

} // namespace Engine::Backends
