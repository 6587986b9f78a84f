// What the certified kernel itself computes, for the mpmath checks of
// check_certified_anchors.py and check_certified_densities.py: the code the
// paths run (certified_lanes.h and double_double.h, instantiated for the
// operations of the path named: avx512_certified, avx2_certified, or the
// emulated avx512_certified_emulated), not a copy of it.
//
// usage: kernel_values PATH anchors INVERSE_ULP
//          per block of the longest run a walk has (|x| in [4, 8)) and of a
//          short one, the anchor x_A and (Ah, Al) for the 1/u given (C =
//          RN(eps / 2) / u),
//          from the anchors along the run as the walk takes them: "x_A Ah Al"
//        kernel_values PATH densities INVERSE_ULP
//          every walk run of certified steps from -9.5 to -2^-8, its anchors
//          along it, and for every 8th block and the last one each step's
//          abscissa x_j and approximation v_j ~ exp(RN(x_j^2) * -0.5) F C:
//          "x_j v_j"
//        kernel_values PATH exp
//          exp_double_double over its range |a| <= 64, the argument's low
//          part drawn at random: "a_high a_low e_high e_low"
// Numbers in hexadecimal, one item a line. Where the CPU lacks AVX-512,
// avx512_certified gives its emulated form (with a note on standard error),
// as the certified tests take it; exit status 77 (skipped) where this CPU or
// system runs neither.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/certified/certified_lanes.h"
#include "core/dispatch/cpu_features.h"
#include "core/lanes/ops_avx2_fma.h"
#include "core/lanes/ops_avx512_dq.h"
#include "core/lanes/ops_avx512_emulated.h"

namespace {

using namespace utrapeze::lanes;
using namespace utrapeze::lanes::certified_steps;
constexpr double kEpsilon = utrapeze::kIntegrationStep;

// Walks the runs of certified steps from x up to `end`, the anchors along
// each as the walk takes them, and calls block(anchors, value, first
// abscissa, increment, index in the run, whether it is the run's last) for
// each full block (anchors.anchor() is its x_A).
template <class Ops, class Block> void each_block(double x, double end, Block block) {
  while (x < end) {
    const utrapeze::ConstantRun run = utrapeze::constant_run(x, end);
    if (run.steps == 0) {
      x = x + kEpsilon;
      continue;
    }
    const std::int64_t blocks = run.steps / kBlockSteps;
    RunAnchors<Ops> anchors;
    if (blocks > 0) {
      anchors.start(x + static_cast<double>(kAnchorStep) * run.increment,
                    static_cast<double>(kBlockSteps) * run.increment);
    }
    for (std::int64_t b = 0; b < blocks; ++b) {
      const AnchorValue value = anchors.next();
      block(anchors, value, x + static_cast<double>(b * kBlockSteps) * run.increment, run.increment,
            b, b == blocks - 1);
    }
    x = x + static_cast<double>(run.steps) * run.increment;
  }
}

template <class Ops> void print_anchors(double x, double end, double inverse_ulp) {
  Ops::run([&] {
    each_block<Ops>(x, end,
                    [&](const RunAnchors<Ops> &anchors, const AnchorValue &value, double, double,
                        std::int64_t, bool) {
                      const BlockAnchor<Ops> anchor = block_anchor<Ops>(value, inverse_ulp);
                      std::printf("%a %a %a\n", anchors.anchor(), anchor.high[0], anchor.low[0]);
                    });
  });
}

template <class Ops> void print_densities(double inverse_ulp) {
  using D = LaneVector<Ops>;
  constexpr int N = kLanes<Ops>;
  Ops::run([&] {
    each_block<Ops>(-kFarthestAbscissa, -kNearestAbscissa,
                    [&](const RunAnchors<Ops> &, const AnchorValue &value, double first,
                        double increment, std::int64_t index, bool last) {
                      if (index % 8 != 0 && !last) {
                        return;
                      }
                      const BlockAnchor<Ops> anchor = block_anchor<Ops>(value, inverse_ulp);
                      for (int j = 0; j <= kBlockSteps; j += N) {
                        D x = D{} + first;
                        for (int l = 0; l < N && j + l <= kBlockSteps; ++l) {
                          x[l] = first + static_cast<double>(j + l) * increment;
                        }
                        const D half_x = x * 0.5; // exact: the kernel works on x / 2
                        D v;
                        approximate_densities<Ops, 1>(&half_x, anchor, &v);
                        for (int l = 0; l < N && j + l <= kBlockSteps; ++l) {
                          std::printf("%a %a\n", x[l], v[l]);
                        }
                      }
                    });
  });
}

template <class Ops> void print_exponentials() {
  Ops::run([&] {
    std::mt19937_64 random(20270102);
    std::uniform_real_distribution<double> fraction(-0.5, 0.5);
    const auto print = [&](double high) {
      const double low =
          high == 0.0 ? 0.0 : fraction(random) * std::ldexp(1.0, std::ilogb(high) - 52);
      const DoubleDouble e = exp_double_double({high, low});
      std::printf("%a %a %a %a\n", high, low, e.high, e.low);
    };
    for (double high = -64.0; high <= 64.0; high += 0x1.3p-4) {
      print(high);
    }
    // Where the reduction's k changes, and tiny arguments.
    for (int k = -92; k <= 92; ++k) {
      const double edge = (k + 0.5) * 0x1.62e42fefa39efp-1;
      print(std::nextafter(edge, -100.0));
      print(std::nextafter(edge, 100.0));
    }
    for (double tiny : {0x1p-30, -0x1p-30, 0x1p-60, -0x1p-60, 0.0}) {
      print(tiny);
    }
  });
}

template <class Ops>
int print_values(utrapeze::WalkPath path, const char *mode, double inverse_ulp) {
  if (!utrapeze::cpu_runs(path)) {
    std::printf("skipped: this CPU or system does not run the %s path\n",
                utrapeze::walk_path_name(path));
    return 77;
  }
  if (std::strcmp(mode, "anchors") == 0) {
    print_anchors<Ops>(-0x1.fffffffffffffp+2, -4.0,
                       inverse_ulp); // the step after -8: |x| in [4, 8)
    print_anchors<Ops>(-0.3, -0.25, inverse_ulp);
  } else if (std::strcmp(mode, "densities") == 0) {
    print_densities<Ops>(inverse_ulp);
  } else {
    print_exponentials<Ops>();
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  const bool given =
      argc == 4 && (std::strcmp(argv[2], "anchors") == 0 || std::strcmp(argv[2], "densities") == 0);
  if (!given && !(argc == 3 && std::strcmp(argv[2], "exp") == 0)) {
    std::fprintf(stderr, "usage: kernel_values PATH anchors|densities INVERSE_ULP | PATH exp\n");
    return 2;
  }
  const double inverse_ulp = given ? std::strtod(argv[3], nullptr) : 0.0;
  const char *path = argv[1];
  if (std::strcmp(path, "avx512_certified") == 0) {
    if (!utrapeze::cpu_runs(utrapeze::WalkPath::kAvx512Certified)) {
      // As the certified tests do: the emulated form where the CPU lacks it.
      std::fprintf(stderr, "note: this CPU lacks AVX-512: the emulated form of the path\n");
      return print_values<Avx512EmulatedOps>(utrapeze::WalkPath::kAvx512CertifiedEmulated, argv[2],
                                             inverse_ulp);
    }
    return print_values<Avx512DqOps>(utrapeze::WalkPath::kAvx512Certified, argv[2], inverse_ulp);
  }
  if (std::strcmp(path, "avx2_certified") == 0) {
    return print_values<Avx2FmaOps>(utrapeze::WalkPath::kAvx2Certified, argv[2], inverse_ulp);
  }
  if (std::strcmp(path, "avx512_certified_emulated") == 0) {
    return print_values<Avx512EmulatedOps>(utrapeze::WalkPath::kAvx512CertifiedEmulated, argv[2],
                                           inverse_ulp);
  }
  std::fprintf(stderr, "no certified path named %s\n", path);
  return 2;
}
