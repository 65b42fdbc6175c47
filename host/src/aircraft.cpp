#include "host/aircraft.h"

namespace host {

// Tokens are small numbers; a flat table keeps every lookup of a cycle free of allocation. A
// script may still name any 32-bit id: those past the table live in a map, so that one typo does
// not ask for gigabytes.
constexpr std::uint32_t FLAT_TOKENS = 4096;

Aircraft::Aircraft() : tokens_(FLAT_TOKENS, 0.0) {}

void Aircraft::set_token(std::uint32_t id, double value) {
  if (id < tokens_.size()) {
    tokens_[id] = value;
  } else {
    far_tokens_[id] = value;
  }
}

double Aircraft::far_token(std::uint32_t id) const {
  auto found = far_tokens_.find(id);
  return found == far_tokens_.end() ? 0.0 : found->second;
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
  any_failed_ = failures_.any();
}

}  // namespace host
