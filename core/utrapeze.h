#pragma once
// The numerical module utrapeze: the standard normal probability Phi(q) by a
// trapezoid walk at the fixed step EPSILON = 1e-05. core/'s own files are its
// entry (utrapeze.cpp; utrapeze_on_path.h, the same on a given path, for the
// tests), over the sub-folders of the walk in their order
// (cmake/core_layers.txt): scalar/, tables/, lanes/, certified/, dispatch/.
//
// Both routines keep their upper-case names in the symbol table and in the
// debug information, which the failure reports print. Normlib exports FNORM
// under the lower-case name "fnorm".
//
// Kept as the module has always had them, for whoever reads its image and
// debug information (normlib_structure checks both): the routines'
// parameters and locals have the module's upper-case names (A, B, TEMP,
// SURFACE, X, Q); and the step EPSILON is a variable of the image's writable
// data, initialised from the image to 1e-05, where a debugger or a reader of
// the image finds it. It records the step; it is no setting. Every walk takes
// the step kIntegrationStep (walk.h), for which the fast paths, the
// closed-form crossing of the zero densities, the early end and the
// checkpoints are proven, so a write to EPSILON changes no result (and no
// walk can be made endless by a step of 0, a negative one or a NaN). It is
// not exported, and nothing in the system writes it.

extern "C" {

// Trapezoid integral of the standard normal density from A up to B; 0 when B < A.
double TRAPEZE_NORMALE(double A, double B);

// Phi(Q): 0.5 for Q = +-0; 0.5 - TRAPEZE_NORMALE(Q, 0) for Q < 0;
// TRAPEZE_NORMALE(0, Q) + 0.5 otherwise. A NaN argument raises invalid-operation
// at the first comparison.
double FNORM(double Q);
}
