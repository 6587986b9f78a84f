// Compiled, not run, by core_lane_constant_of_another_width_rejected: a
// constant of the eight-lane width built from two values must not compile
// (a brace initialiser would fill lanes 3 to 8 with zeros); with
// EVERY_LANE_GIVEN defined, the same constant with eight values compiles.
#include "core/lanes/lane_width.h"

using Eight = utrapeze::lanes::LaneWidth<8>;

#ifdef EVERY_LANE_GIVEN
[[maybe_unused]] constexpr Eight::D kConstant = Eight::of(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);
#else
[[maybe_unused]] constexpr Eight::D kConstant = Eight::of(1.0, 2.0);
#endif
