# The double-double product of two pairs (the anchors' exponential and the
# Gaussian chain), operation by operation as the code runs it (Gappa).
#
#   (ph, pl) = two_product(ah, bh)    ph = fl(ah bh), pl = ah bh - ph exactly (one fma)
#   c = fl(pl + fl(fl(ah bl) + fl(al bh)))
#   (zh, zl) = fast_two_sum(ph, c)    zh + zl = ph + c exactly
# with |al| <= 2^-53 |ah|, |bl| <= 2^-53 |bh| (al = la ah, bl = lb bh); al bl
# is left out. Both factors scale exactly by powers of two (no value is
# subnormal or overflows), so ah and bh are taken in [1, 2).
#
# Proves:
#   product_error = (zh + zl) / ((ah + al)(bh + bl)) - 1
@rnd = float<ieee_64, ne>;

ah = rnd(ah_in);
bh = rnd(bh_in);
al = la * ah;
bl = lb * bh;
ph = rnd(ah * bh);
pl = ah * bh - ph;
t1 = rnd(ah * bl);
t2 = rnd(al * bh);
c2 = rnd(t1 + t2);
c = rnd(pl + c2);
product_error = (ph + c) / ((ah + al) * (bh + bl)) - 1;

{ ah in [1, 2] /\ bh in [1, 2] /\ la in [-1b-53, 1b-53] /\ lb in [-1b-53, 1b-53]
  -> product_error in ? }

product_error -> ((c - (pl + c2)) + (c2 - (t1 + t2)) + (t1 - ah * bl) + (t2 - al * bh) - al * bl)
  / ((ah + al) * (bh + bl));
$ ah in 32, bh in 32;
