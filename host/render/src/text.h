// Text of string elements: the font a family name stands for, by one table that every build
// shares, read from the font files the bench carries, and glyphs drawn as coverage masks.
#pragma once

#include <string>
#include <string_view>

#include "raster.h"

namespace host::render::text {

class Font;

// The font for a family name as a gauge or a panel author writes it ("Arial", "Times New
// Roman"); a family the table does not know gets its default. Null, with the reason in `error`,
// when the file cannot be read. Fonts live for the process.
const Font* font_for(std::string_view family, bool bold, std::string& error);

// The font file of a family name, as the table chooses it.
std::string font_file_for(std::string_view family, bool bold);

// Where the font files are looked for: $GAUGE_BENCH_FONTS, a `fonts` folder beside the program,
// then the folder the build put them in.
std::string font_directory();

// Ascent and descent for a size of one.
double ascent(const Font& font);
double descent(const Font& font);

// Text as code points: the host's Latin-1 bytes are their own code points; `decode` reads UTF-8
// where the bytes are UTF-8, and Latin-1 otherwise, as the Windows tools that write panels do.
std::u32string latin1(std::string_view text);
std::u32string decode(std::string_view text);

// How far the text moves the pen at `size`, in the units of `size`.
double advance(const Font& font, std::u32string_view text, double size);

// The text with its baseline starting at user point (x, y) under `transform` (which must not
// turn), each glyph at the nearest whole device pixel, OVER the canvas inside the clip.
void draw(Image& canvas, const Font& font, std::u32string_view text, double size,
          const raster::Transform& transform, double x, double y, std::uint32_t pixel,
          const raster::Clip& clip);

}  // namespace host::render::text
