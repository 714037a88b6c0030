#pragma once
// VBScript's operators on Variants.
//
// Arithmetic widens instead of overflowing: a Byte result that does not fit
// becomes an Integer, an Integer a Long, a Long a Double; only a Double or a
// Currency out of range raises "Overflow". "/" and "^" give a Double; "\" and
// Mod round their operands half to even to whole numbers first. Booleans are
// -1 and 0. Null in an operand makes the result Null (except where And, Or
// and Imp decide without it). A number compared with a string: when the
// number is a literal of the source, the string is read as a number ("42" =
// 42 is True; a string that is no number is a type mismatch); else when the
// string is a literal, the number is written as text and the texts are
// compared ("True" = True is True); else the number is less than the string.
#include "value.h"

namespace vbs {

enum class BinaryOp : std::uint8_t {
  Power,
  Multiply,
  Divide,
  IntDivide,
  Mod,
  Add,
  Subtract,
  Concat,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Is,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
};
enum class UnaryOp : std::uint8_t { Negate, Plus, Not };

// Which operands are literals written in the source (numbers, strings).
struct Literals {
  bool left = false, right = false;
};

Value Apply(BinaryOp op, const Value& a, const Value& b, Literals literals = {});
Value Apply(UnaryOp op, const Value& a);

}  // namespace vbs
