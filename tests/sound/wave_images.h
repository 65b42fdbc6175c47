// RIFF WAVE images built in memory: the fixture module's sounds and the tests' own, well formed
// or broken on purpose.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

using Bytes = std::vector<unsigned char>;

struct Chunk {
  std::string id;  // four characters
  Bytes data;
};

inline void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

inline void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline void put_id(Bytes& out, const std::string& id) {
  out.insert(out.end(), id.begin(), id.end());
}

// A chunk with its header and, after an odd size, its pad byte.
inline void put_chunk(Bytes& out, const Chunk& chunk) {
  put_id(out, chunk.id);
  put32(out, static_cast<std::uint32_t>(chunk.data.size()));
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  if (chunk.data.size() % 2 != 0) out.push_back(0);
}

inline Bytes riff(const std::string& form, const std::vector<Chunk>& chunks) {
  Bytes body;
  put_id(body, form);
  for (const Chunk& chunk : chunks) put_chunk(body, chunk);
  Bytes out;
  put_chunk(out, {"RIFF", body});
  return out;
}

struct Format {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 8;
};

inline Chunk fmt(const Format& f) {
  Bytes d;
  const std::uint32_t block = f.channels * f.bits / 8u;
  put16(d, f.tag);
  put16(d, f.channels);
  put32(d, f.rate);
  put32(d, f.rate * block);
  put16(d, block);
  put16(d, f.bits);
  return {"fmt ", d};
}

// A click: a 1.5 kHz tone that dies away, loud enough to be heard over any mixer's rounding.
inline Chunk click_data(const Format& f, std::uint32_t bytes) {
  Bytes d;
  const std::uint32_t block = f.channels * f.bits / 8u;
  const std::uint32_t frames = bytes / block;
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / f.rate;
    const double decay = std::exp(-3.0 * i / frames);
    const double v = 0.8 * decay * std::sin(2 * 3.141592653589793 * 1500 * t);
    for (std::uint16_t c = 0; c < f.channels; ++c) {
      if (f.bits == 8) {
        d.push_back(static_cast<unsigned char>(128 + std::lround(v * 127)));
      } else {
        put16(d, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
      }
    }
  }
  d.resize(bytes, f.bits == 8 ? 0x80 : 0);
  return {"data", d};
}

// A LIST of form INFO naming the software, odd-sized so that its pad byte counts.
inline Chunk info_list() {
  Bytes d;
  put_id(d, "INFO");
  put_chunk(d, {"ISFT", Bytes{'g', 'a', 'u', 'g', 'e', 0, 0}});
  d.pop_back();
  return {"LIST", d};
}

inline Bytes click_wave(const Format& f, std::uint32_t bytes, bool list_first = false) {
  if (list_first) return riff("WAVE", {info_list(), fmt(f), click_data(f, bytes)});
  return riff("WAVE", {fmt(f), click_data(f, bytes), info_list()});
}

}  // namespace sound_test
