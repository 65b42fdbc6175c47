#include "host/aircraft.h"

namespace host {

// Tokens are small numbers; a flat table keeps every lookup of a cycle free of allocation.
Aircraft::Aircraft() : tokens_(1024, 0.0) {}

void Aircraft::set_token(std::uint32_t id, double value) {
  if (id >= tokens_.size()) tokens_.resize(id + 1, 0.0);
  tokens_[id] = value;
}

double Aircraft::variable(std::uint32_t number) const {
  auto found = variables_.find(number);
  return found == variables_.end() ? 0.0 : found->second;
}

void Aircraft::set_variable(std::uint32_t number, double value) { variables_[number] = value; }

double Aircraft::named(std::string_view name) const {
  auto found = named_.find(name);
  return found == named_.end() ? 0.0 : found->second;
}

void Aircraft::set_named(std::string_view name, double value) {
  named_.insert_or_assign(std::string(name), value);
}

void Aircraft::set_failure(std::uint32_t kind, bool failed) {
  if (kind < failures_.size()) failures_[kind] = failed;
}

}  // namespace host
