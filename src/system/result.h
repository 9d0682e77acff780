// The one result shape of the file layer: a value, or the failure that took
// its place, which says what the run tells (the IoErrorNumber) and where the
// system refused (the call, the step of the routine, errno).
#pragma once

#include <string_view>
#include <utility>
#include <variant>

#include "system/fatal_stop.h"

namespace tarvelonix {

struct Failure {
  IoErrorNumber number = 0;
  std::string_view call;  // the system call that failed ("open", "flock", ...), or empty
  std::string_view step;  // what the routine was doing ("open the ledger", ...)
  int error = 0;          // errno as the call left it, 0 when no call failed
};

// The value of a result that carries none.
struct Done {};

template <typename T = Done>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::move(value)) {}  // NOLINT: a value is a result
  Result(Failure failure) : held_(failure) {}   // NOLINT: so is a failure

  bool Ok() const { return std::holds_alternative<T>(held_); }
  explicit operator bool() const { return Ok(); }

  // Only when Ok().
  T& Value() { return std::get<T>(held_); }
  const T& Value() const { return std::get<T>(held_); }

  // Only when not Ok().
  const Failure& Fail() const { return std::get<Failure>(held_); }
  // The number the run tells, 0 when the result is a value.
  IoErrorNumber Number() const { return Ok() ? 0 : Fail().number; }

 private:
  std::variant<T, Failure> held_;
};

}  // namespace tarvelonix
