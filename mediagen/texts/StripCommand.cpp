/*
 * Draws a row of glyphs from an installed face onto a transparent PNG strip and reports the
 * baseline row and the face's space width. ParseOptions turns the arguments into StripOptions.
 * MakeStrip then sizes the strip from each glyph's ink width and draws every character with the
 * alpha bitmap font, outline copies before the fill. It shears the rows for a slant, writes the
 * PNG and fills StripMetrics only on success.
 */
#include "mediagen/texts/StripCommand.h"

#include "foundation/ResourceRegistry.h"
#include "ui/AlphaBitmapFont.h"
#include "ui/BitmapCanvas.h"
#include "ui/BitmapFactory.h"
#include "ui/BitmapPng.h"
#include "ui/FontFactory.h"
#include "ui/TextChar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace MediaGen
{

namespace
{

// Needs at least three comma-separated numbers, or colour is left as it was; a missing alpha stays
// 255, so "12,34,56" gives an opaque colour.
bool ParseColour(const std::string& text, BaseLib::CColor& colour)
{
    int r = 0, g = 0, b = 0, a = 255;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &r, &g, &b, &a) < 3)
    {
        return false;
    }
    colour = BaseLib::CColor(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                             static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a));
    return true;
}

struct StripOptions
{
    std::string output;
    std::string face;
    int height = 0;
    std::string characters;
    BaseLib::CColor fill;
    bool outlined = false;
    BaseLib::CColor outline;
    int outlineWidth = 0;
    int slant = 0;
    int gap = 2;
    std::map<char16_t, int> clips; // a character's ink kept within that many columns from its left
};

bool ParseOptions(const std::vector<std::string>& arguments, StripOptions& options)
{
    // The positional arguments are output, face, pixel height, characters and fill; the height
    // must lie in 1..512 and the characters must not be empty.
    if (arguments.size() < 5)
    {
        return false;
    }
    options.output = arguments[0];
    options.face = arguments[1];
    options.height = std::atoi(arguments[2].c_str());
    options.characters = arguments[3];
    if (!ParseColour(arguments[4], options.fill) || options.height <= 0 || options.height > 512 ||
        options.characters.empty())
    {
        return false;
    }
    // An unknown flag, or one short of its values, fails the whole parse; a repeated flag
    // overrides the earlier one, and a repeated --clip for a character keeps the last width.
    for (std::size_t i = 5; i < arguments.size(); ++i)
    {
        const bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == "--outline" && i + 2 < arguments.size())
        {
            options.outlined = ParseColour(arguments[i + 1], options.outline);
            // The width is clamped to 0..16; whether the colour parsed is kept in outlined and
            // checked at the end.
            options.outlineWidth = std::clamp(std::atoi(arguments[i + 2].c_str()), 0, 16);
            i += 2;
        }
        else if (arguments[i] == "--slant" && hasValue)
        {
            options.slant = std::clamp(std::atoi(arguments[++i].c_str()), -256, 256);
        }
        else if (arguments[i] == "--gap" && hasValue)
        {
            options.gap = std::clamp(std::atoi(arguments[++i].c_str()), 0, 256);
        }
        else if (arguments[i] == "--clip" && i + 2 < arguments.size() && !arguments[i + 1].empty())
        {
            // The character argument must be exactly one UTF-8 character, so the cursor left past
            // the decoded one has to stand at the string's end; the clip must be at least one
            // column.
            const char* cursor = arguments[i + 1].c_str();
            const char16_t character = UILib::DecodeTextChar(cursor);
            const int width = std::atoi(arguments[i + 2].c_str());
            if (*cursor != '\0' || width < 1)
            {
                return false;
            }
            options.clips[character] = width;
            i += 2;
        }
        else
        {
            return false;
        }
    }
    // A nonzero outline width with a colour that did not parse fails here, while width 0 with a
    // bad colour passes as no outline.
    return options.outlined || options.outlineWidth == 0;
}

} // namespace

const char* StripUsage()
{
    return "  strip <out.png> <face> <pixel height> <characters> <fill r,g,b[,a]>\n"
           "        [--outline r,g,b[,a] <width>] [--slant <pixels>] [--gap <pixels>]\n"
           "        [--clip <character> <pixels>]...\n"
           "      draws the characters (UTF-8) side by side on a transparent strip for a bitmap font and\n"
           "      prints the baseline row and a suggested space width; --clip keeps a character's ink "
           "within\n"
           "      that many columns (a letter open on its right, such as L, would read as a word's end)\n";
}

int RunStripCommand(const std::vector<std::string>& arguments)
{
    StripMetrics metrics;
    const int status = MakeStrip(arguments, metrics);
    if (status == 0)
    {
        std::printf("baseline %d\nspacewidth %d\n", metrics.baseline, metrics.spaceWidth);
    }
    return status;
}

int MakeStrip(const std::vector<std::string>& arguments, StripMetrics& metrics)
{
    StripOptions options;
    if (!ParseOptions(arguments, options))
    {
        std::fprintf(stderr, "usage:\n%s", StripUsage());
        return 2;
    }
    BaseLib::CResourceRegistry bitmapRegistry;
    BaseLib::CResourceRegistry fontRegistry;
    UILib::CBitmapFactory bitmaps(&bitmapRegistry, nullptr);
    auto fonts = std::make_unique<UILib::CFontFactory>(&fontRegistry);
    int status = 0;
    {
        // The font handle is held inside this block so it is released before the factory is reset
        // below; the cast needs the font to be a CAlphaBitmapFont.
        const BaseLib::CResourcePtr<UILib::CFont> font =
            UILib::CreateAlphaBitmapFont(fonts.get(), options.height, options.face.c_str(), 0, 0, 5, 0);
        auto& alpha = static_cast<UILib::CAlphaBitmapFont&>(*font);
        const int border = options.outlineWidth;
        // Every glyph's ink box plus the border, at least |slant| + 1 empty columns apart.
        const int gap = std::max(options.gap, std::abs(options.slant) + 1);
        std::vector<char16_t> characters;
        for (const char* cursor = options.characters.c_str(); *cursor != '\0';)
        {
            characters.push_back(UILib::DecodeTextChar(cursor));
        }
        // A clipped character's ink ends at its clip, and its outline goes round the cut end.
        const auto inkWidth = [&](char16_t c) {
            const int full = std::max(alpha.GetGlyph(c)->width, 1);
            const auto clip = options.clips.find(c);
            return clip != options.clips.end() ? std::min(full, clip->second) : full;
        };
        // The width is one gap, then per glyph its ink, the border on each side and a gap: ink
        // widths 5 and 6 with border 1 and gap 2 give 2 + 9 + 10 = 21.
        int width = gap;
        for (const char16_t c : characters)
        {
            width += inkWidth(c) + 2 * border + gap;
        }
        const int height = alpha.GetHeight() + 2 * border;
        UILib::CBitmap strip(width, height, true);
        {
            // The canvas's block ends before the pixels are rewritten directly for the slant and
            // the strip is written out.
            UILib::CBitmapCanvas canvas(strip);
            const int baseline = border + alpha.GetAscent();
            int pen = gap;
            for (const char16_t c : characters)
            {
                const UILib::CAlphaGlyph* glyph = alpha.GetGlyph(c);
                const int glyphWidth = inkWidth(c);
                const char16_t wide[2] = {c, 0};
                const BaseLib::CString utf8(wide);
                // Subtracting the left bearing puts the ink itself, not the glyph origin, at pen +
                // border.
                const int x = pen + border - glyph->leftBearing;
                // The ink's right end; the outline drawn at an offset is cut at the same offset.
                const bool clipped = options.clips.count(c) != 0;
                const auto upTo = [&](int right) {
                    return BaseLib::CRect(0, 0, clipped ? right : width, height);
                };
                // Outline copies at every offset of the (2·border+1)² square go down before the
                // fill, which then covers their middle; without an outline the loop condition
                // skips them all.
                for (int dy = -border; dy <= border && options.outlined; ++dy)
                {
                    for (int dx = -border; dx <= border; ++dx)
                    {
                        canvas.DrawText(font, x + dx, baseline + dy, utf8, options.outline,
                                        upTo(pen + border + glyphWidth + dx), 0);
                    }
                }
                canvas.DrawText(font, x, baseline, utf8, options.fill, upTo(pen + border + glyphWidth), 0);
                // The pen advances by the same amount the width sum used, glyph for glyph, so the
                // last glyph ends one gap before the right edge.
                pen += glyphWidth + 2 * border + gap;
            }
        }
        // A one-row strip is left as drawn, which also keeps height − 1 from being a zero divisor.
        if (options.slant != 0 && height > 1)
        {
            // Rows shifted right by up to slant pixels, the top row most for a positive slant.
            BaseLib::CColor* pixels = strip.GetWritablePixels();
            std::vector<BaseLib::CColor> row(static_cast<std::size_t>(width));
            for (int y = 0; y < height; ++y)
            {
                // Shifts stay within 0..|slant|: slant 4 on height 5 gives rows 0..4 the shifts 4,
                // 3, 2, 1, 0; for slant −4 the subtracted term turns −4, −3, −2, −1, 0 into 0, 1,
                // 2, 3, 4, so the bottom row moves most.
                const int shift =
                    options.slant * (height - 1 - y) / (height - 1) - (options.slant < 0 ? options.slant : 0);
                // Each row starts transparent, so the columns a shift uncovers on the left stay
                // empty and pixels pushed past the right edge are dropped.
                std::fill(row.begin(), row.end(), BaseLib::CColor(0, 0, 0, 0));
                for (int x = 0; x + shift < width; ++x)
                {
                    if (x + shift >= 0)
                    {
                        row[static_cast<std::size_t>(x + shift)] =
                            pixels[static_cast<std::size_t>(y) * width + x];
                    }
                }
                std::copy(row.begin(), row.end(), pixels + static_cast<std::size_t>(y) * width);
            }
        }
        if (!UILib::WriteBitmapPng(options.output, strip))
        {
            std::fprintf(stderr, "cannot write %s\n", options.output.c_str());
            status = 1;
        }
        else
        {
            // This is the same row the glyphs were drawn on: the font's ascent moved down by the
            // border.
            metrics.baseline = border + alpha.GetAscent();
            metrics.spaceWidth = alpha.GetCharWidth(u' ');
        }
    }
    fonts.reset();
    return status;
}

} // namespace MediaGen
