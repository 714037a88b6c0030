#pragma once
// The VBScript expression engine: evaluates one expression at a time as
// Windows VBScript does (Variant subtypes, widening arithmetic, VBScript's
// comparisons and error numbers). No statements; "=" compares. An identifier
// that names nothing is Empty. Cheap to create; one engine is not shared
// between threads.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "builtins.h"
#include "error.h"
#include "program.h"
#include "value.h"

namespace vbs {

// An evaluation ran past the engine's deadline and was abandoned.
class DeadlinePassed : public std::runtime_error {
 public:
  DeadlinePassed() : std::runtime_error("the evaluation ran past its deadline") {}
};

class Engine {
 public:
  using Clock = std::chrono::steady_clock;

  // `create_object` serves CreateObject; without it CreateObject fails with
  // "ActiveX component can't create object".
  explicit Engine(ObjectFactory create_object = {}) : create_object_(std::move(create_object)) {}

  // The value of the expression; throws ScriptError. A compilation error is
  // reported before any part of the expression has run.
  Value Eval(std::u16string_view expression);

  // Evaluations from now on throw DeadlinePassed once the clock passes the
  // deadline (checked before every step of the evaluation); none: no limit.
  void SetDeadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }

 private:
  Value Run();

  ObjectFactory create_object_;
  std::optional<Clock::time_point> deadline_;
  Program program_;
  std::vector<Value> stack_;
};

}  // namespace vbs
