// The live panel's page, script and style sheet, carried in the bench's binary.
#pragma once

#include <cstddef>
#include <span>

namespace bench {

struct Asset {
  const char* name;  // "index.html", "panel.js"...
  const unsigned char* data;
  std::size_t size;
};

std::span<const Asset> serve_assets();

}  // namespace bench
