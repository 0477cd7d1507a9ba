// Lists of globals, each entry X(type, name, starting value), and what is made of them.
//
// A module keeps such a list beside its globals; their declarations, their
// definitions and their reset are expanded from it, and so is whatever else
// must name each one (a topic set aside, its test), so that a global added to
// the list cannot be left out of any of them. An array's type is an alias
// (TocTable), its starting value {} (every element zero).
#pragma once

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace tutor {

// One global given a value; an array element by element.
template <typename T>
void set_global(T& global, const std::type_identity_t<T>& value) {
  if constexpr (std::is_array_v<T>)
    std::copy(std::begin(value), std::end(value), std::begin(global));
  else
    global = value;
}

// Two values of a global alike; an array's element by element.
template <typename T>
bool same_global(const T& a, const T& b) {
  if constexpr (std::is_array_v<T>)
    return std::equal(std::begin(a), std::end(a), std::begin(b));
  else
    return a == b;
}

}  // namespace tutor

#define TUTOR_DECLARE_GLOBAL(type, name, start) extern type name;
#define TUTOR_DEFINE_GLOBAL(type, name, start) type name;
#define TUTOR_START_GLOBAL(type, name, start) set_global<type>(name, start);
