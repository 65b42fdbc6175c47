// The simulated aircraft behind the host: tokens, simulator variables, the ATC identifier and
// the failed systems.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class Aircraft {
 public:
  Aircraft();

  double token(std::uint32_t id) const { return id < tokens_.size() ? tokens_[id] : far_token(id); }
  void set_token(std::uint32_t id, double value);

  // Numbered variables read by aircraft_varget.
  double variable(std::uint32_t number) const;
  void set_variable(std::uint32_t number, double value);

  // Named variables of host expressions, "(A:HYDRAULIC PRESSURE, psi)": the name before the comma.
  double named(std::string_view name) const;
  void set_named(std::string_view name, double value);

  const std::string& atc_id() const { return atc_id_; }
  void set_atc_id(std::string text) { atc_id_ = std::move(text); }

  bool failed(std::uint32_t kind) const { return kind < failures_.size() && failures_[kind]; }
  void set_failure(std::uint32_t kind, bool failed);
  // Whether any system has failed: while none has, no element needs its failure list read.
  bool any_failed() const { return any_failed_; }

 private:
  double far_token(std::uint32_t id) const;

  std::vector<double> tokens_;
  std::map<std::uint32_t, double> far_tokens_;  // ids past the flat table, which a script may set
  std::map<std::uint32_t, double> variables_;
  std::map<std::string, double, std::less<>> named_;
  std::string atc_id_;
  std::bitset<256> failures_;
  bool any_failed_ = false;
};

}  // namespace host
