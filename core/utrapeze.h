#pragma once
// The numerical module utrapeze: the standard normal probability Phi(q) by a
// trapezoid walk at the fixed step EPSILON = 1e-05.
//
// Both routines keep their upper-case names in the symbol table and in the
// debug information, which the failure reports print. Normlib exports FNORM
// under the lower-case name "fnorm".
//
// Kept as the module has always had them, for whoever reads its image and
// debug information (normlib_structure checks both): the routines'
// parameters and locals have the module's upper-case names (A, B, TEMP,
// SURFACE, X, Q); and the step EPSILON is a variable of the image's writable
// data, initialised from the image, where a debugger or a patch of the data
// finds it. Nothing writes it, and each walk reads it (a volatile load)
// instead of folding the constant in.

extern "C" {

// Trapezoid integral of the standard normal density from A up to B; 0 when B < A.
double TRAPEZE_NORMALE(double A, double B);

// Phi(Q): 0.5 for Q = +-0; 0.5 - TRAPEZE_NORMALE(Q, 0) for Q < 0;
// TRAPEZE_NORMALE(0, Q) + 0.5 otherwise. A NaN argument raises invalid-operation
// at the first comparison.
double FNORM(double Q);
}
