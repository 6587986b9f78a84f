# The anchors' accurate exponential exp_double_double, operation by
# operation as the code runs it (Gappa).
#
# A template: the checker puts in, from anchor.sollya, %step_share% (a bound
# on t_n below), %taylor% (the degree-9 Taylor polynomial's relative error
# on |z| <= its bound) and the reduction's factor %reduction_low%,
# %reduction_high% (exp of the reduced argument's absolute error); from
# pair_product.g, %product_error%.
#
# exp(a) = 2^k exp(r), r = a - k ln2 reduced with the double-double ln 2;
# z = r 2^-10 (exact); e = Horner of sum z^n / n!, n <= 9, in double-double:
#   e_10 = 1, e_n = divided(e_(n+1) * z, n) + 1;
# then e squared ten times, times 2^k (exact). Each double-double operation
# is modelled by a bound on its relative error (u = 2^-53): product of two
# pairs m, q: pair_product.g's; sum of pairs (AccurateDWPlusDW) s: 3u^2, as
# Joldes, Muller and Popescu (2017) prove up to a factor (1 - 4u)^-1, which
# the bound below covers by (1 + 2^-40); the quotient of a pair by n
# (divided) d: 5u^2, since its remainder ah - q n is exact (one fma) and its
# two roundings each err by at most u times 2u |ah| (1 + u), so 4u^2 (1 + 3u).
#
# With E_n the exact Horner values and e_n = E_n (1 + r_n):
#   e_n = (1 + z e_(n+1) (1 + m_n) / n (1 + d_n)) (1 + s_n), so
#   r_n = (1 + t_n ((1 + r_(n+1)) (1 + m_n) (1 + d_n) - 1)) (1 + s_n) - 1,
#   t_n = (z E_(n+1) / n) / E_n, |t_n| <= step_share,
# and r_10 = 0. The squarings: (1 + r) -> (1 + r)^2 (1 + q).
#
# Proves:
#   exp_dd_error = exp_double_double(a) / exp(a) - 1
#   horner_step    the recurrence of r_n above for one generic step (Gappa
#                  checks its rewriting as an identity; the enclosure itself
#                  is not used)
r9 = (1 + t9 * ((1 + m9) * (1 + d9) - 1)) * (1 + s9) - 1;
r8 = (1 + t8 * ((1 + r9) * (1 + m8) * (1 + d8) - 1)) * (1 + s8) - 1;
r7 = (1 + t7 * ((1 + r8) * (1 + m7) * (1 + d7) - 1)) * (1 + s7) - 1;
r6 = (1 + t6 * ((1 + r7) * (1 + m6) * (1 + d6) - 1)) * (1 + s6) - 1;
r5 = (1 + t5 * ((1 + r6) * (1 + m5) * (1 + d5) - 1)) * (1 + s5) - 1;
r4 = (1 + t4 * ((1 + r5) * (1 + m4) * (1 + d4) - 1)) * (1 + s4) - 1;
r3 = (1 + t3 * ((1 + r4) * (1 + m3) * (1 + d3) - 1)) * (1 + s3) - 1;
r2 = (1 + t2 * ((1 + r3) * (1 + m2) * (1 + d2) - 1)) * (1 + s2) - 1;
r1 = (1 + t1 * ((1 + r2) * (1 + m1) * (1 + d1) - 1)) * (1 + s1) - 1;

# Relative to exp(r): the Taylor polynomial's error, then ten squarings.
e0 = (1 + r1) * (1 + taylor);
e1 = e0 * e0 * (1 + q0);
e2 = e1 * e1 * (1 + q1);
e3 = e2 * e2 * (1 + q2);
e4 = e3 * e3 * (1 + q3);
e5 = e4 * e4 * (1 + q4);
e6 = e5 * e5 * (1 + q5);
e7 = e6 * e6 * (1 + q6);
e8 = e7 * e7 * (1 + q7);
e9 = e8 * e8 * (1 + q8);
e10 = e9 * e9 * (1 + q9);
exp_dd_error = e10 * reduction - 1;

# One generic step with its exact value, for the identity of the recurrence.
step_exact = 1 + z * next_exact / n;
step_next = next_exact * (1 + next_error);
step = (1 + z * step_next * (1 + m) / n * (1 + d)) * (1 + s);
horner_step = step / step_exact - 1;

{ taylor in [-%taylor%, %taylor%]
  /\ reduction in [%reduction_low%, %reduction_high%]
  /\ t9 in [-%step_share%, %step_share%]
  /\ m9 in [-%product_error%, %product_error%]
  /\ d9 in [-5b-106, 5b-106]
  /\ s9 in [-3298534883331b-146, 3298534883331b-146]
  /\ t8 in [-%step_share%, %step_share%]
  /\ m8 in [-%product_error%, %product_error%]
  /\ d8 in [-5b-106, 5b-106]
  /\ s8 in [-3298534883331b-146, 3298534883331b-146]
  /\ t7 in [-%step_share%, %step_share%]
  /\ m7 in [-%product_error%, %product_error%]
  /\ d7 in [-5b-106, 5b-106]
  /\ s7 in [-3298534883331b-146, 3298534883331b-146]
  /\ t6 in [-%step_share%, %step_share%]
  /\ m6 in [-%product_error%, %product_error%]
  /\ d6 in [-5b-106, 5b-106]
  /\ s6 in [-3298534883331b-146, 3298534883331b-146]
  /\ t5 in [-%step_share%, %step_share%]
  /\ m5 in [-%product_error%, %product_error%]
  /\ d5 in [-5b-106, 5b-106]
  /\ s5 in [-3298534883331b-146, 3298534883331b-146]
  /\ t4 in [-%step_share%, %step_share%]
  /\ m4 in [-%product_error%, %product_error%]
  /\ d4 in [-5b-106, 5b-106]
  /\ s4 in [-3298534883331b-146, 3298534883331b-146]
  /\ t3 in [-%step_share%, %step_share%]
  /\ m3 in [-%product_error%, %product_error%]
  /\ d3 in [-5b-106, 5b-106]
  /\ s3 in [-3298534883331b-146, 3298534883331b-146]
  /\ t2 in [-%step_share%, %step_share%]
  /\ m2 in [-%product_error%, %product_error%]
  /\ d2 in [-5b-106, 5b-106]
  /\ s2 in [-3298534883331b-146, 3298534883331b-146]
  /\ t1 in [-%step_share%, %step_share%]
  /\ m1 in [-%product_error%, %product_error%]
  /\ d1 in [-5b-106, 5b-106]
  /\ s1 in [-3298534883331b-146, 3298534883331b-146]
  /\ q0 in [-%product_error%, %product_error%]
  /\ q1 in [-%product_error%, %product_error%]
  /\ q2 in [-%product_error%, %product_error%]
  /\ q3 in [-%product_error%, %product_error%]
  /\ q4 in [-%product_error%, %product_error%]
  /\ q5 in [-%product_error%, %product_error%]
  /\ q6 in [-%product_error%, %product_error%]
  /\ q7 in [-%product_error%, %product_error%]
  /\ q8 in [-%product_error%, %product_error%]
  /\ q9 in [-%product_error%, %product_error%]
  /\ z in [-1b-11, 1b-11] /\ next_exact in [0.99, 1.01] /\ n in [1, 9]
  /\ next_error in [-1b-100, 1b-100] /\ m in [-7b-106, 7b-106] /\ d in [-5b-106, 5b-106]
  /\ s in [-3b-106, 3b-106]
  -> exp_dd_error in ? /\ horner_step in ? }

horner_step -> (1 + (z * next_exact / n) / step_exact * ((1 + next_error) * (1 + m) * (1 + d) - 1))
  * (1 + s) - 1;
