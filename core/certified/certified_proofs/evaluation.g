# The approximation's evaluation, operation by operation as the code runs it,
# against the exact polynomial on its exact argument (Gappa).
#
# A template: the checker puts in %c2% .. %c6% (the coefficients as the code
# holds them) and %ybound% (the bound on |y| that truncation.sollya proves).
#
# Per step, with y exact (the difference of two halved squares, Sterbenz),
# the polynomial in Estrin's order:
#   y2 = fl(y*y), l = fma(y, c3, c2), h = fma(y, c5, c4), h = fma(y2, c6, h),
#   p = fma(y2, h, l), P = fma(y2, p, y)         ~ expm1(y)
#   f = ah + fl(fma(ah, P, al))                  ~ (ah + al)(1 + P)
# where (ah, al) is the anchor's value, a pair normalised by a fast two-sum:
# al = lam ah with |lam| <= 2^-53. f is the value before its last rounding
# RN(ah + g), which the budget counts on its own.
#
# Proves, as the enclosures Gappa reports:
#   eval_error = (f - fe)/fe, fe = (ah + al)(1 + p(y)) with the exact polynomial
#   head_ratio = f/ah, the largest approximate density over the anchor's head
@rnd = float<ieee_64, ne>;

c2 = %c2%;
c3 = %c3%;
c4 = %c4%;
c5 = %c5%;
c6 = %c6%;

y = rnd(y_in);
y2 rnd= y * y;
l rnd= y * c3 + c2;
h1 rnd= y * c5 + c4;
h2 rnd= y2 * c6 + h1;
p rnd= y2 * h2 + l;
P rnd= y2 * p + y;

y2e = y * y;
le = y * c3 + c2;
h1e = y * c5 + c4;
h2e = y2e * c6 + h1e;
pe = y2e * h2e + le;
Pe = y2e * pe + y;

# The fma's rounding g - (ah P + al), in units of ah, is rg (P + lam) with
# |rg| <= 2^-53; where P + lam is 0 so is the rounding.
al = lam * ah;
g = (ah * P + al) * (1 + rg);
f = ah + g;
fe = (ah + al) * (1 + Pe);

eval_error = (f - fe) / fe;
head_ratio = f / ah;

{ y in [-%ybound%, %ybound%] /\ ah in [1b-1000, 1b1000] /\ lam in [-1b-53, 1b-53]
  /\ rg in [-1b-53, 1b-53]
  -> eval_error in ? /\ head_ratio in ? }

eval_error -> ((P - Pe) + (P + lam) * rg - lam * Pe) / ((1 + lam) * (1 + Pe));
head_ratio -> 1 + (P + lam) * (1 + rg);
$ y in (0);
