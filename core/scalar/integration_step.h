#pragma once
// The integration step: the module's EPSILON and the step of every walk
// (a header of its own, below everything that walks).

namespace utrapeze {

inline constexpr double kIntegrationStep = 1e-05;

} // namespace utrapeze
