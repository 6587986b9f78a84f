# The anchor's products of a double-double by a double (A * F, then * C, and
# G * (e_A / 2)), operation by operation as the code runs them (Gappa).
#
#   (ph, pl) = two_product(ah, b)     ph = fl(ah b), pl = ah b - ph exactly (one fma)
#   (zh, zl) = fast_two_sum(ph, fl(pl + fl(al b)))    zh + zl exactly that sum
# with |al| <= 2^-53 |ah| (al = lam ah). Both factors scale exactly by powers
# of two (no value is subnormal or overflows), so ah and b are taken in
# [1, 2).
#
# Proves:
#   scaling_error = (zh + zl) / ((ah + al) b) - 1
@rnd = float<ieee_64, ne>;

ah = rnd(ah_in);
b = rnd(b_in);
al = lam * ah;
ph = rnd(ah * b);
pl = ah * b - ph;
t = rnd(al * b);
c = rnd(pl + t);
scaling_error = (ph + c) / ((ah + al) * b) - 1;

{ ah in [1, 2] /\ b in [1, 2] /\ lam in [-1b-53, 1b-53]
  -> scaling_error in ? }

scaling_error -> ((c - (pl + t)) + (t - al * b)) / ((ah + al) * b);
$ ah in 16, b in 16;
