#pragma once
// A lane width of the vector walk as a type: the number of binary64 lanes,
// the vector types of that width and the builders of its constants. Every
// constant of a lane width goes through `of`, which takes exactly one value
// per lane (a brace initialiser with fewer values would compile and fill the
// missing lanes with zeros).

#include <cstdint>
#include <utility>

namespace utrapeze::lanes {

// The builders are consteval: they never become code, so the ABI of passing
// vectors wider than 16 bytes, which GCC notes for functions built without
// AVX, does not apply to them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <int Width> struct LaneWidth {
  static_assert(Width == 2 || Width == 4 || Width == 8 || Width == 16,
                "a lane width of 2, 4, 8 or 16 binary64 lanes");
  static constexpr int kWidth = Width;
  typedef double D __attribute__((vector_size(8 * Width)));
  typedef std::int64_t I __attribute__((vector_size(8 * Width)));
  typedef std::int32_t K __attribute__((vector_size(4 * Width)));
  using LaneIndices = std::make_integer_sequence<int, Width>;

  // The vector of the given lane values, lane 0 first.
  template <class... Values> static consteval D of(Values... values) {
    static_assert(sizeof...(Values) == Width, "one value for every lane");
    return D{static_cast<double>(values)...};
  }

  // The lane numbers counted from 1: 1, 2, ..., Width.
  static consteval D from_one() { return from_one_of(LaneIndices{}); }

private:
  template <int... Lanes> static consteval D from_one_of(std::integer_sequence<int, Lanes...>) {
    return of((1.0 + Lanes)...);
  }
};

#pragma GCC diagnostic pop

} // namespace utrapeze::lanes
