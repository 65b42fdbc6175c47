// A dial's marks are painted from its manifest, its needle is pointed from the gauge's records:
// the two must describe the same scale, so that a picture never disagrees with its needle. The
// gauge's records are the source of truth; every scale a face declares must be the table of a
// needle turning over it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "manifest.h"
#include "painters.h"

namespace {

std::vector<std::string> split(std::string_view list) {
  std::vector<std::string> parts;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('|'), list.size());
    if (end > 0) parts.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return parts;
}

struct Needle {
  std::string gauge;
  const gauge::ELEMENT_NEEDLE* record;
};

void collect_needles(const gauge::ELEMENT_HEADER* element, const std::string& gauge,
                     std::vector<Needle>& needles) {
  if (element->kind == gauge::ElementKind::needle) {
    needles.push_back({gauge, reinterpret_cast<const gauge::ELEMENT_NEEDLE*>(element)});
  }
  if (element->children == nullptr) return;
  for (const gauge::ELEMENT_HEADER* const* child = element->children; *child != nullptr; ++child) {
    collect_needles(*child, gauge, needles);
  }
}

// A scale of a face: where its needle is pivoted and its entries, value to point, in order.
struct Scale {
  art::Location where;
  double x = 0, y = 0;
  std::vector<gauge::NONLINEARITY> entries;
  bool by_angle = false;  // a disc or a switch plate, marked by angles: no needle behind it
};

double number(const art::Token& token) { return std::stod(token.text); }

std::vector<Scale> scales_of(const art::Manifest& manifest) {
  std::vector<Scale> scales;
  for (const art::Entry& entry : manifest.entries) {
    if (entry.type != art::EntryType::picture) continue;
    Scale* open = nullptr;
    for (const art::Line& line : entry.lines) {
      if (line.key == "calibration" && line.args.size() >= 2) {
        scales.push_back({line.where, number(line.args[0]), number(line.args[1]), {}, false});
        open = &scales.back();
      } else if (open != nullptr && line.key == "point" && line.args.size() >= 3) {
        open->entries.push_back({{static_cast<std::int32_t>(number(line.args[1])),
                                  static_cast<std::int32_t>(number(line.args[2]))},
                                 number(line.args[0])});
      } else if (open != nullptr && line.key == "angle") {
        open->by_angle = true;
      }
    }
  }
  return scales;
}

// The same points in the same order, and values in one fixed ratio: a face may be marked in the
// pilot's unit (feet per minute) while its needle reads the host's (metres per second × 256).
bool same_scale(const Scale& scale, const gauge::ELEMENT_NEEDLE& needle) {
  if (needle.header.position.x != scale.x || needle.header.position.y != scale.y) return false;
  if (needle.table_size != scale.entries.size()) return false;
  double ratio = 0;
  for (std::size_t i = 0; i < scale.entries.size(); ++i) {
    const gauge::NONLINEARITY& painted = scale.entries[i];
    const gauge::NONLINEARITY& pointed = needle.table[i];
    if (painted.point.x != pointed.point.x || painted.point.y != pointed.point.y) return false;
    if (pointed.value == 0 || painted.value == 0) {
      if (pointed.value != painted.value) return false;
      continue;
    }
    const double r = painted.value / pointed.value;
    if (ratio == 0) ratio = r;
    if (!(r > 0) || std::abs(r - ratio) > 1e-6 * ratio) return false;
  }
  return true;
}

struct ModuleArt {
  const char* module;
  const char* manifests;
};

const ModuleArt MODULES[] = {
    {ORVALEN_MODULE, ORVALEN_MANIFESTS},
#ifdef ZANDREL_MODULE
    {ZANDREL_MODULE, ZANDREL_MANIFESTS},
#endif
};

TEST(Calibration, EveryPaintedScaleIsTheTableOfANeedle) {
  for (const ModuleArt& art : MODULES) {
    SCOPED_TRACE(art.module);
    host::Host host;
    const host::Module& module = host.load_module(art.module);
    std::vector<Needle> needles;
    for (const gauge::GAUGEHDR* header : module.gauges()) {
      collect_needles(header->elements[0], header->name, needles);
    }
    const art::Manifest manifest = art::read_manifests(split(art.manifests), art::replaces_key);
    int checked = 0;
    for (const Scale& scale : scales_of(manifest)) {
      if (scale.by_angle) continue;
      bool found = false;
      for (const Needle& needle : needles) found = found || same_scale(scale, *needle.record);
      EXPECT_TRUE(found) << scale.where.file << ":" << scale.where.line
                         << ": no needle of the module at (" << scale.x << ", " << scale.y
                         << ") has this scale's points and values";
      ++checked;
    }
    // A module with needles paints their scales (a module may not have a dial yet).
    if (!needles.empty()) {
      EXPECT_GT(checked, 0);
    }
  }
}

}  // namespace
