// A gauge module as the host knows it: a library with the two symbols Linkage and ImportTable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/records.h"

namespace host {

class Module {
 public:
  // Loads the library and writes the host's function table into its ImportTable.
  // Throws std::runtime_error when the file is not a gauge module.
  Module(const std::string& path, void* const* host_table);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  const gauge::GAUGESLINKAGE& linkage() const { return *linkage_; }
  const std::vector<const gauge::GAUGEHDR*>& gauges() const { return gauges_; }
  const gauge::GAUGEHDR* find(std::string_view gauge_name) const;

  // What service 2 hands the gauges: the handle through which the module finds its resources.
  // On Windows the module handle; on Linux the module's resource section.
  std::uintptr_t resource_handle() const { return resource_handle_; }

  // The module's own resource of `type` ("BITMAP", "WAVE") and number, as the system finds it
  // on Windows and the resource section holds it on Linux (a bitmap without its file header);
  // empty when the module has none. The bytes live as long as the module.
  struct Resource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
  };
  Resource resource(const char* type, std::uint32_t id) const;

 private:
  std::string path_;
  std::string name_;
  void* handle_ = nullptr;
  std::uintptr_t resource_handle_ = 0;
  const gauge::GAUGESLINKAGE* linkage_ = nullptr;
  std::vector<const gauge::GAUGEHDR*> gauges_;
};

// Every picture id a gauge's elements name, in depth-first order; an icon names its base id and
// the ids after it, one per picture.
std::vector<std::int32_t> gauge_pictures(const gauge::GAUGEHDR& header);

}  // namespace host
