// The one result shape: a value, or the failure that took its place. In the
// file layer the failure is a Failure, which says what the run tells (the
// IoErrorNumber) and where the system refused (the call, the step of the
// routine, errno); a caller with failures of another kind names its own.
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

template <typename T = Done, typename F = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::move(value)) {}      // NOLINT: a value is a result
  Result(F failure) : held_(std::move(failure)) {}  // NOLINT: so is a failure

  bool Ok() const { return std::holds_alternative<T>(held_); }
  explicit operator bool() const { return Ok(); }

  // Only when Ok().
  T& Value() { return std::get<T>(held_); }
  const T& Value() const { return std::get<T>(held_); }

  // Only when not Ok().
  const F& Fail() const { return std::get<F>(held_); }
  // The number the run tells, 0 when the result is a value (of a Failure only).
  IoErrorNumber Number() const { return Ok() ? 0 : Fail().number; }

 private:
  std::variant<T, F> held_;
};

}  // namespace tarvelonix
