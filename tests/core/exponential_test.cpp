#include "core/exponential.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

#include "tests/core/bits.h"

namespace {

struct ReferencePair {
  std::uint64_t argument;
  std::uint64_t result;
};

constexpr ReferencePair kReference[] = {
#include "tests/core/exp_reference_table.inc"
};

TEST(Exponential, MatchesTheFdlibmReferenceBitForBit) {
  int mismatches = 0;
  for (const ReferencePair &pair : kReference) {
    const double x = std::bit_cast<double>(pair.argument);
    const double y = utrapeze::exponential(x);
    if (bits_of(y) != pair.result) {
      ADD_FAILURE() << std::hexfloat << "exp(" << x << ") = " << y << ", expected "
                    << std::bit_cast<double>(pair.result);
      if (++mismatches > 20) {
        break;
      }
    }
  }
  EXPECT_GT(std::size(kReference), 3000u);
}

TEST(Exponential, NanGivesNan) {
  EXPECT_TRUE(std::isnan(utrapeze::exponential(std::nan(""))));
}

} // namespace
