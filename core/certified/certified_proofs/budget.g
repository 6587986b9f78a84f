# The error budget of one certified step against the plain walk (Gappa).
#
# A template: the checker puts in the code's constants (%factor%, %eps%,
# %delta%, %half_margin%, %w_factor%, %largest_w%) and the bounds the other
# scripts proved (%truncation%, %ratio_low%, %ratio_high%, %smallest_exp% from
# truncation.sollya; %eval_low%, %eval_high%, %head_low%, %head_high% from
# evaluation.g; %anchor% from chain.sollya; %delta_needed%, this script's own
# delta_needed from a first run). The exponential's error th is fdlibm's
# published bound, "less than one ulp": |E - X| < ulp(X) <= 2^-52 X.
#
# Steps j - 1 and j (indices 0 and 1 below): X = exp(a), a = fl(x^2) * -0.5,
# the exact exponential of the argument the plain walk rounds. The plain
# walk computes E (the exponential), f = fl(E F), t = fl(fl(f_0 + f_1) eps)
# * 0.5, and in ulps of the sum t/u = fl(fl(f_0 + f_1) eps) K, K = 1/(2u).
# The certified step computes v = fl(V), V = X F eps K (1 + alpha), and w =
# fl(v_0 + v_1). K is a power of two and no value is subnormal or overflows,
# so K = 1 below without changing a rounding. alpha = (1 + anchor)(1 +
# truncation)(1 + evaluation) - 1: the anchor's pair against exp(a_A) F C,
# the polynomial against exp(y) (exp(a) = exp(a_A) exp(y)), and the
# evaluation's roundings before the last.
#
# Proves:
#   alpha          (1 + truncation)(1 + evaluation) - 1, the approximation's
#                  error without the anchor's
#   delta_needed   (t/u - w)/w
#   block_ratio    w / W, W = fl(2 Ah w_factor) the code's per-block bound
#                  (each v = fl(Ah head) with head = f/Ah from evaluation.g)
#   threshold_room 0.5 - thr - delta_needed W, thr = fl(half_margin - fl(delta
#                  W)), for every W <= largest_w where thr >= 0: a lane the
#                  code accepts has |w - m| < thr, so |w - m| + delta_needed w
#                  < 0.5, hence |t/u - m| < 0.5.
@rnd = float<ieee_64, ne>;

factor = %factor%;
eps = %eps%;
delta = %delta%;
half_margin = %half_margin%;
w_factor = %w_factor%;

# The plain walk.
X1 = r * X0;
E0 = X0 * (1 + th0);
E1 = X1 * (1 + th1);
f0 = rnd(E0 * factor);
f1 = rnd(E1 * factor);
sf = rnd(f0 + f1);
t = rnd(sf * eps);

# The certified step.
alpha = (1 + tr) * (1 + ev) - 1;
al0 = (1 + an0) * (1 + tr0) * (1 + ev0) - 1;
al1 = (1 + an1) * (1 + tr1) * (1 + ev1) - 1;
V0 = X0 * factor * eps * (1 + al0);
V1 = X1 * factor * eps * (1 + al1);
v0 = rnd(V0);
v1 = rnd(V1);
w = rnd(v0 + v1);

# Each approximate density against the plain walk's f eps, and the sum of two
# positive terms, which carries the mean of their errors weighted by the
# terms (q = f_1 / f_0).
s = f0 + f1;
q = f1 / f0;
rf0 = (f0 - E0 * factor) / (E0 * factor);
rf1 = (f1 - E1 * factor) / (E1 * factor);
rv0 = (v0 - V0) / V0;
rv1 = (v1 - V1) / V1;
d0 = v0 / (f0 * eps) - 1;
d1 = v1 / (f1 * eps) - 1;
mix = (v0 + v1) / (s * eps) - 1;
rs = (sf - s) / s;
rt = (t - sf * eps) / (sf * eps);
rw = (w - (v0 + v1)) / (v0 + v1);
delta_needed = (t - w) / w;

# The block's bound on w, in units of the anchor's head Ah.
b0 = rnd(ah * h0);
b1 = rnd(ah * h1);
wb = rnd(b0 + b1);
big_w = rnd(2 * ah * w_factor);
block_ratio = wb / big_w;
rb0 = (b0 - ah * h0) / (ah * h0);
rb1 = (b1 - ah * h1) / (ah * h1);
rwb = (wb - (b0 + b1)) / (b0 + b1);
rbig = (big_w - 2 * ah * w_factor) / (2 * ah * w_factor);

# The acceptance threshold.
dw = rnd(delta * big_t);
thr = rnd(half_margin - dw);
threshold_room = 0.5 - thr - delta_needed_bound * big_t;

{ X0 in [%smallest_exp%, 1] /\ r in [%ratio_low%, %ratio_high%]
  /\ th0 in [-1b-52, 1b-52] /\ th1 in [-1b-52, 1b-52]
  /\ an0 in [-%anchor%, %anchor%] /\ an1 in [-%anchor%, %anchor%]
  /\ tr in [-%truncation%, %truncation%] /\ ev in [%eval_low%, %eval_high%]
  /\ tr0 in [-%truncation%, %truncation%] /\ tr1 in [-%truncation%, %truncation%]
  /\ ev0 in [%eval_low%, %eval_high%] /\ ev1 in [%eval_low%, %eval_high%]
  /\ ah in [1b-500, %largest_w%]
  /\ h0 in [%head_low%, %head_high%] /\ h1 in [%head_low%, %head_high%]
  /\ big_t in [1b-500, %largest_w%] /\ thr in [0, 1]
  /\ delta_needed_bound in [%delta_needed%, %delta_needed%]
  -> alpha in ? /\ delta_needed in ? /\ block_ratio in ? /\ threshold_room in ? }

d0 -> (1 + al0) * (1 + rv0) / ((1 + th0) * (1 + rf0)) - 1;
d1 -> (1 + al1) * (1 + rv1) / ((1 + th1) * (1 + rf1)) - 1;
q -> r * (1 + th1) * (1 + rf1) / ((1 + th0) * (1 + rf0));
mix -> (d0 + q * d1) / (1 + q);
delta_needed -> (1 + rs) * (1 + rt) / ((1 + mix) * (1 + rw)) - 1;
block_ratio -> (h0 * (1 + rb0) + h1 * (1 + rb1)) * (1 + rwb) / (2 * w_factor * (1 + rbig));
threshold_room -> (0.5 - half_margin) - (thr - (half_margin - dw))
  + big_t * (delta * (1 + (dw - delta * big_t) / (delta * big_t)) - delta_needed_bound);
