#include "core/scalar/exponential.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

#include "oracles/bits.h"
#include "oracles/exp_reference.h"
#include "oracles/reference_exponential.h"

namespace {

// The core's exponential and the reference walk's own transcription.
TEST(Exponential, BothTranscriptionsMatchTheFdlibmReferenceBitForBit) {
  const struct {
    const char *name;
    double (*exp)(double);
  } transcriptions[] = {{"core", [](double x) { return utrapeze::exponential(x); }},
                        {"reference", [](double x) { return reference::exp(x); }}};
  for (const auto &transcription : transcriptions) {
    exp_reference::mismatches(transcription.exp, [&](double x, double got, double expected) {
      ADD_FAILURE() << transcription.name << std::hexfloat << ": exp(" << x << ") = " << got
                    << ", expected " << expected;
    });
  }
  EXPECT_GT(std::size(exp_reference::kTable), 3000u);
}

TEST(Exponential, NanGivesNan) {
  EXPECT_TRUE(std::isnan(utrapeze::exponential(std::nan(""))));
}

} // namespace
