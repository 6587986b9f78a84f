#pragma once
// A lane width of the vector walk as a type: the number of binary64 lanes,
// the vector types of that width and the builders of its constants. Every
// constant of a lane width goes through `of`, which takes exactly one value
// per lane (a brace initialiser with fewer values would compile and fill the
// missing lanes with zeros). The builders are variables, not functions: a
// function returning a vector wider than 16 bytes outside the code built for
// its instruction set changes the ABI, which GCC warns about.

#include <cstdint>
#include <utility>

namespace utrapeze::lanes {

template <int Width> struct LaneWidth {
  static_assert(Width == 2 || Width == 4 || Width == 8, "a lane width of SSE2, AVX2 or AVX-512");
  static constexpr int kWidth = Width;
  typedef double D __attribute__((vector_size(8 * Width)));
  typedef std::int64_t I __attribute__((vector_size(8 * Width)));
  typedef std::int32_t K __attribute__((vector_size(4 * Width)));
  using LaneIndices = std::make_integer_sequence<int, Width>;

private:
  template <double... Values> struct Constant {
    static_assert(sizeof...(Values) == Width, "one value for every lane");
    static constexpr D value = D{Values...};
  };
  template <class Indices> struct Numbers;
  template <int... Lanes> struct Numbers<std::integer_sequence<int, Lanes...>> {
    static constexpr D from_one = Constant<(1.0 + Lanes)...>::value;
  };

public:
  // The vector of the given lane values, lane 0 first.
  template <double... Values> static constexpr D of = Constant<Values...>::value;

  // The lane numbers counted from 1: 1, 2, ..., Width.
  static constexpr D kFromOne = Numbers<LaneIndices>::from_one;
};

} // namespace utrapeze::lanes
