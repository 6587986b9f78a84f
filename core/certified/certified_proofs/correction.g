# The anchor's correction for its rounded square: A = Gh + RN(Gl + RN(Gh v))
# (then a fast two-sum, exact) against G (1 + v), with G = Gh + Gl the
# chain's pair and v = e_A / 2 (exact: half of the square's error, |v| <=
# vmax), operation by operation as the code runs it (Gappa).
#
# A template: the checker puts in %vmax% (xmax^2 2^-54). Gh scales exactly
# by powers of two (no value is subnormal), so it is taken in [1, 2].
#
# Proves:
#   correction_error = A / (G (1 + v)) - 1
@rnd = float<ieee_64, ne>;

gh = rnd(gh_in);
gl = lam * gh;
r = rnd(gh * v);
c = rnd(gl + r);
correction_error = (gh + c) / ((gh + gl) * (1 + v)) - 1;

{ gh in [1, 2] /\ lam in [-1b-53, 1b-53] /\ v in [-%vmax%, %vmax%]
  -> correction_error in ? }

correction_error -> ((c - (gl + r)) + (r - gh * v) - gl * v) / ((gh + gl) * (1 + v));
