/*
 * Builds a complete bitmap file in memory from flattened pixels, with either three colour bytes or
 * one palette index a pixel. Both writers begin with headers and then append the rows from last to
 * first, each padded to a multiple of four bytes; that padding has to agree with the row size
 * headers computed. The indexed writer first counts the visible colours, has palette_of reduce
 * them to at most 255 and finds the nearest entry for each. Pure black is kept out of that count,
 * because index 0 is reserved for it.
 */
#include "bmp.h"

#include <algorithm>
#include <array>
#include <map>

namespace art {
namespace {

constexpr std::uint32_t FILE_HEADER = 14;
constexpr std::uint32_t INFO_HEADER = 40;
constexpr std::int32_t PIXELS_PER_METRE = 2835;  // 72 dpi

// Low byte first, as the format wants, whatever the byte order of the machine.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::vector<std::uint8_t> headers(const Pixels& p, std::uint16_t bits, std::uint32_t colours) {
  // Rounds the row up to a multiple of four bytes: a width of 5 at 24 bits is 15 bytes, stored as
  // 16.
  const std::uint32_t row = (static_cast<std::uint32_t>(p.width) * bits / 8 + 3) & ~3u;
  const std::uint32_t image = row * static_cast<std::uint32_t>(p.height);
  // Where the pixels begin: 54 without a colour table, 14 + 40 + 256 * 4 = 1078 with a full one.
  const std::uint32_t offset = FILE_HEADER + INFO_HEADER + colours * 4;
  std::vector<std::uint8_t> out;
  out.reserve(offset + image);
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + image);
  put32(out, 0);
  put32(out, offset);
  put32(out, INFO_HEADER);
  put32(out, static_cast<std::uint32_t>(p.width));
  put32(out, static_cast<std::uint32_t>(p.height));  // positive: bottom-up
  put16(out, 1);
  put16(out, bits);
  put32(out, 0);  // BI_RGB
  put32(out, image);
  put32(out, PIXELS_PER_METRE);
  put32(out, PIXELS_PER_METRE);
  put32(out, colours);
  put32(out, 0);
  return out;
}

using Rgb = std::array<std::uint8_t, 3>;

Rgb at(const Pixels& p, std::size_t i) {
  return {p.rgb[i * 3], p.rgb[i * 3 + 1], p.rgb[i * 3 + 2]};
}

bool transparent(const Rgb& c) { return c[0] == 0 && c[1] == 0 && c[2] == 0; }

struct Box {
  std::vector<std::pair<Rgb, std::uint32_t>> colours;  // with their pixel counts

  // Returns the channel with the largest spread and puts that spread in range. Starting from -1
  // lets the first channel win even with a spread of 0, and a tie keeps the earlier channel.
  int widest_channel(int& range) const {
    int best = 0;
    range = -1;
    for (int ch = 0; ch < 3; ++ch) {
      int lo = 255, hi = 0;
      for (const auto& [c, n] : colours) {
        lo = std::min<int>(lo, c[ch]);
        hi = std::max<int>(hi, c[ch]);
      }
      if (hi - lo > range) {
        range = hi - lo;
        best = ch;
      }
    }
    return best;
  }

  // Average weighted by pixel count, rounded to nearest. The box must not be empty, or total would
  // be 0.
  Rgb mean() const {
    double sum[3] = {0, 0, 0}, total = 0;
    for (const auto& [c, n] : colours) {
      for (int ch = 0; ch < 3; ++ch) sum[ch] += c[ch] * static_cast<double>(n);
      total += n;
    }
    Rgb m;
    for (int ch = 0; ch < 3; ++ch) m[ch] = static_cast<std::uint8_t>(sum[ch] / total + 0.5);
    // Very dark colours can average to pure black: equal counts of (1,0,0), (0,1,0) and (0,0,1)
    // give a third in each channel, which rounds to 0. That would show as transparent, so a dark
    // grey stands in.
    if (transparent(m)) m = {8, 8, 8};
    return m;
  }
};

// Median cut: split the box with the widest channel range at its pixel-weighted median, until
// there are `count` boxes or nothing is left to split. Ties break by order, so the palette is
// the same on every run.
std::vector<Rgb> palette_of(const std::map<Rgb, std::uint32_t>& histogram, std::size_t count) {
  std::vector<Rgb> palette;
  // Few enough colours are kept exactly, so each later finds itself at distance 0.
  if (histogram.size() <= count) {
    for (const auto& [c, n] : histogram) palette.push_back(c);
    return palette;
  }
  std::vector<Box> boxes(1);
  boxes[0].colours.assign(histogram.begin(), histogram.end());
  while (boxes.size() < count) {
    std::size_t pick = boxes.size();
    int pick_range = 0, pick_channel = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      // A box of one colour cannot be split. Two or more are distinct map keys, so their widest
      // range is at least 1 and beats the initial pick_range.
      if (boxes[i].colours.size() < 2) continue;
      int range = 0;
      const int channel = boxes[i].widest_channel(range);
      if (range > pick_range) {
        pick = i;
        pick_range = range;
        pick_channel = channel;
      }
    }
    if (pick == boxes.size()) break;
    auto& colours = boxes[pick].colours;
    std::stable_sort(colours.begin(), colours.end(), [&](const auto& a, const auto& b) {
      return a.first[pick_channel] < b.first[pick_channel];
    });
    std::uint64_t total = 0, running = 0;
    for (const auto& [c, n] : colours) total += n;
    // Split stays between 1 and size - 1, so neither half is empty. Counts 5, 3, 2 split after the
    // first, where 5 * 2 reaches the total of 10; counts 1, 1, 10 never reach half before the loop
    // ends and split after the second.
    std::size_t split = 1;
    for (std::size_t i = 0; i + 1 < colours.size(); ++i) {
      running += colours[i].second;
      split = i + 1;
      if (running * 2 >= total) break;
    }
    Box upper;
    upper.colours.assign(colours.begin() + static_cast<std::ptrdiff_t>(split), colours.end());
    // The lower half is trimmed before push_back, which may reallocate boxes and leave the colours
    // reference dangling.
    colours.resize(split);
    boxes.push_back(std::move(upper));
  }
  for (const Box& b : boxes) palette.push_back(b.mean());
  return palette;
}

}  // namespace

std::vector<std::uint8_t> bmp_24(const Pixels& p) {
  std::vector<std::uint8_t> out = headers(p, 24, 0);
  // Width 5 gives 15 bytes of colour and 1 of padding, matching the 16 in headers; the outer
  // modulo turns a pad of 4 into 0.
  const std::size_t pad = (4 - (static_cast<std::size_t>(p.width) * 3) % 4) % 4;
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = at(p, static_cast<std::size_t>(y) * p.width + x);
      out.push_back(c[2]);
      out.push_back(c[1]);
      out.push_back(c[0]);
    }
    out.insert(out.end(), pad, 0);
  }
  return out;
}

std::vector<std::uint8_t> bmp_8(const Pixels& p) {
  const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
  std::map<Rgb, std::uint32_t> histogram;
  for (std::size_t i = 0; i < n; ++i) {
    const Rgb c = at(p, i);
    if (!transparent(c)) ++histogram[c];
  }
  std::vector<Rgb> palette = palette_of(histogram, 255);
  // With this entry in front there are at most 256, so an index fits a byte.
  palette.insert(palette.begin(), Rgb{0, 0, 0});

  // Worked out once for each distinct colour, not for each pixel. The nearest entry may be the
  // mean of another box than the colour's own.
  std::map<Rgb, std::uint8_t> nearest;
  for (const auto& [c, count] : histogram) {
    int best = 1, best_distance = 1 << 30;
    // Starts at 1 so that a visible colour cannot land on the transparent entry. Strict comparison
    // keeps the lowest index on a tie.
    for (std::size_t k = 1; k < palette.size(); ++k) {
      int d = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const int e = static_cast<int>(c[ch]) - palette[k][ch];
        d += e * e;
      }
      if (d < best_distance) {
        best_distance = d;
        best = static_cast<int>(k);
      }
    }
    nearest[c] = static_cast<std::uint8_t>(best);
  }

  std::vector<std::uint8_t> out = headers(p, 8, 256);
  // The header promises 256 entries, so a shorter palette is filled up with black that no pixel
  // refers to. Each entry is blue, green, red and a zero byte.
  for (std::size_t k = 0; k < 256; ++k) {
    const Rgb c = k < palette.size() ? palette[k] : Rgb{0, 0, 0};
    out.push_back(c[2]);
    out.push_back(c[1]);
    out.push_back(c[0]);
    out.push_back(0);
  }
  const std::size_t pad = (4 - static_cast<std::size_t>(p.width) % 4) % 4;
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = at(p, static_cast<std::size_t>(y) * p.width + x);
      out.push_back(transparent(c) ? 0 : nearest.at(c));
    }
    out.insert(out.end(), pad, 0);
  }
  return out;
}

}  // namespace art
