/*
 * Turns one click entry of a manifest into the bytes of an uncompressed mono WAVE file. make_sound
 * reads the lines into settings and a list of parts, checks them as a whole, sums the parts into
 * one floating-point signal, scales and fades it, and only then rounds it to samples. Bad settings
 * therefore throw before any synthesis starts. The put functions append to a byte vector with the
 * low byte first, and nested chunks are built from the inside out because a chunk's size stands
 * ahead of its body.
 */
#include "sound.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "args.h"
#include "canvas.h"

namespace art {
namespace {

struct Part {
  enum Type { strike, resonance, noise } type;
  double gain = 1;
  double start = 0;      // seconds
  double decay = 0.001;  // seconds to fall to 1/e
  double frequency = 0;  // Hz
  std::uint32_t seed = 1;
};

// Each cast keeps the low eight bits, so anything above bit 15 is dropped: 0x5622 goes out as 22
// 56.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void put_id(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

void put_chunk(std::vector<std::uint8_t>& out, const char* id,
               const std::vector<std::uint8_t>& body) {
  put_id(out, id);
  put32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // The padding keeps the next chunk at an even offset and is not counted in the size: a body of
  // 1913 bytes says 1913 and takes 1914.
  if (body.size() % 2 != 0) out.push_back(0);
}

// Returns the body of a LIST chunk without its header, which the caller's put_chunk adds. Each
// string's closing zero counts in its size, so "gauge-art" makes a body of 10 bytes.
std::vector<std::uint8_t> info_list(const std::string& name) {
  std::vector<std::uint8_t> body;
  put_id(body, "INFO");
  auto text = [](const std::string& s) {
    std::vector<std::uint8_t> t(s.begin(), s.end());
    t.push_back(0);
    return t;
  };
  put_chunk(body, "INAM", text(name));
  put_chunk(body, "ISFT", text("gauge-art"));
  return body;
}

// Values in -1..1 from a 32-bit xorshift: the same on every run.
double next_noise(std::uint32_t& state) {
  // The caller's state moves on with each call. Shifts and exclusive-ors turn zero into zero
  // again, which is why make_sound refuses a seed of 0.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<double>(state) / 2147483648.0 - 1.0;
}

}  // namespace

std::vector<std::uint8_t> make_sound(const Entry& entry, const Manifest& manifest) {
  if (entry.kind != "click") {
    throw ManifestError(entry.where, "unknown kind of sound '" + entry.kind + "' (click)");
  }
  int bits = 0;
  long bytes = 0;
  double rate = 22050, level = 0.8;
  bool info = false, info_first = false;
  std::string info_name;
  std::vector<Part> parts;
  // Lines may come in any order, so checks that need two of them wait until the loop is done. A
  // repeated setting replaces the earlier one, while parts add up.
  for (const Line& line : entry.lines) {
    Args a(line, manifest);
    if (line.key == "bits") {
      bits = static_cast<int>(a.number());
      if (bits != 8 && bits != 16) a.fail("PCM samples of 8 or 16 bits");
    } else if (line.key == "bytes") {
      bytes = std::lround(a.number());
      if (bytes < 2 || bytes > 10'000'000) a.fail("sample bytes out of range");
    } else if (line.key == "rate") {
      rate = a.number();
      if (rate < 4000 || rate > 96000) a.fail("sample rate out of 4000..96000");
    } else if (line.key == "level") {
      level = a.number();
      // Written as a negation so that a NaN is refused too.
      if (!(level > 0 && level <= 1)) a.fail("level in (0, 1]");
    } else if (line.key == "info") {
      info = true;
      info_name = a.text();
      // Some sounds carry their LIST chunk ahead of the format chunk; readers must cope.
      info_first = a.flag("first");
    } else if (line.key == "strike" || line.key == "resonance" || line.key == "noise") {
      Part part;
      part.type = line.key == "strike"      ? Part::strike
                  : line.key == "resonance" ? Part::resonance
                                            : Part::noise;
      if (part.type == Part::resonance) part.frequency = a.number();
      part.gain = a.option("gain", 1.0);
      // The manifest gives times in milliseconds; a Part holds seconds.
      part.start = a.option("at", 0.0) / 1000;
      part.decay = a.option("decay", part.type == Part::strike ? 0.25 : 3.0) / 1000;
      part.seed = static_cast<std::uint32_t>(a.option("seed", 1.0));
      if (part.type == Part::strike) part.frequency = a.option("pitch", 6000.0);
      if (!(part.decay > 0)) a.fail("decay must be positive");
      if (part.type == Part::noise && part.gain > 0.25) {
        a.fail("noise is a small part of a click (gain at most 0.25)");
      }
      if (part.seed == 0) a.fail("seed must not be 0");
      parts.push_back(part);
    } else {
      throw ManifestError(line.where, "unknown property '" + line.key +
                                          "' of a click (bits, bytes, rate, level, info, "
                                          "strike, resonance, noise)");
    }
    a.finish();
  }
  // Zero can only mean that no line set it, since the loop accepts nothing but 8 and 16.
  if (bits == 0)
    throw ManifestError(entry.where, "sound " + std::to_string(entry.id) + ": needs 'bits'");
  if (bytes == 0)
    throw ManifestError(entry.where, "sound " + std::to_string(entry.id) + ": needs 'bytes'");
  if (parts.empty())
    throw ManifestError(entry.where, "sound " + std::to_string(entry.id) +
                                         ": a click needs a strike or a resonance");
  const int width = bits / 8;
  if (bytes % width != 0)
    throw ManifestError(entry.where, "sample bytes not a whole number of samples");

  const std::size_t count = static_cast<std::size_t>(bytes / width);
  std::vector<double> signal(count, 0.0);
  for (Part part : parts) {
    std::uint32_t state = part.seed;
    for (std::size_t i = 0; i < count; ++i) {
      const double u = static_cast<double>(i) / rate - part.start;
      if (u < 0) continue;
      const double envelope = part.gain * std::exp(-u / part.decay);
      // From here on the envelope only falls, so the rest of the part is skipped. With gain 1 and
      // a decay of 0.25 ms this comes after about 3.5 ms, or 77 samples at 22050 Hz.
      if (envelope < 1e-6) break;
      switch (part.type) {
        // The cosine starts at full height, which gives the strike its sharp edge; the sine of a
        // resonance swells from zero.
        case Part::strike: signal[i] += envelope * std::cos(2 * PI * part.frequency * u); break;
        case Part::resonance: signal[i] += envelope * std::sin(2 * PI * part.frequency * u); break;
        case Part::noise: signal[i] += envelope * next_noise(state); break;
      }
    }
  }
  // Peak at `level`, and a short fade so the buffer ends at rest whatever the decays.
  double peak = 0;
  for (const double v : signal) peak = std::max(peak, std::abs(v));
  // Four milliseconds are 88 samples at 22050 Hz. On the last sample `left` is 0 and the factor is
  // exactly 0; a sound shorter than the fade is faded over its whole length.
  const std::size_t fade = std::min<std::size_t>(count, static_cast<std::size_t>(rate * 0.004));
  for (std::size_t i = 0; i < count; ++i) {
    double v = peak > 0 ? signal[i] * level / peak : 0;
    const std::size_t left = count - 1 - i;
    if (left < fade) {
      v *= 0.5 - 0.5 * std::cos(PI * static_cast<double>(left) / static_cast<double>(fade));
    }
    signal[i] = v;
  }

  std::vector<std::uint8_t> samples;
  samples.reserve(static_cast<std::size_t>(bytes));
  for (const double v : signal) {
    // A value of 0.8 becomes 230, -0.8 becomes 26 and silence 128.
    if (bits == 8) {  // unsigned, centred on 128
      samples.push_back(
          static_cast<std::uint8_t>(std::clamp(std::lround(128 + v * 127), 0L, 255L)));
    } else {
      put16(samples, static_cast<std::uint16_t>(static_cast<std::int16_t>(
                         std::clamp(std::lround(v * 32767), -32768L, 32767L))));
    }
  }

  std::vector<std::uint8_t> format;
  const auto samples_per_second = static_cast<std::uint32_t>(rate);
  put16(format, 1);  // PCM
  put16(format, 1);  // mono
  put32(format, samples_per_second);
  put32(format, samples_per_second * static_cast<std::uint32_t>(width));
  put16(format, static_cast<std::uint32_t>(width));
  put16(format, static_cast<std::uint32_t>(bits));

  std::vector<std::uint8_t> body;
  put_id(body, "WAVE");
  if (info && info_first) put_chunk(body, "LIST", info_list(info_name));
  put_chunk(body, "fmt ", format);
  put_chunk(body, "data", samples);
  if (info && !info_first) put_chunk(body, "LIST", info_list(info_name));
  std::vector<std::uint8_t> file;
  // The pad bytes inside keep this body even. Without a LIST chunk the file is 44 bytes plus the
  // samples, and a pad byte if their number is odd.
  put_chunk(file, "RIFF", body);
  return file;
}

}  // namespace art
