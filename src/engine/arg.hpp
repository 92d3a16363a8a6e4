#pragma once
// The one optional argument of a call by name or a bound control: none, int, float, bool,
// text or colour.

#include <string>
#include <variant>

#include "engine/math.hpp"

namespace eng {

using Arg = std::variant<std::monostate, int, float, bool, std::string, Color>;

enum class ArgKind { None, Int, Float, Bool, String, Color };

inline ArgKind kindOf(const Arg& a) { return static_cast<ArgKind>(a.index()); }
const char* kindName(ArgKind k);
std::string describe(const Arg& a);

} // namespace eng
