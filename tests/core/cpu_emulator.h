#pragma once
// What the ctests that run these tests on an emulated CPU (qemu-user) tell
// them: QP_CPU_EMULATOR names the emulator and its CPU model,
// QP_EMULATED_CPU_FEATURES lists the model's features that walk paths need,
// and QP_CPU_EMULATOR_LACKS what the emulator does not model as hardware
// does: "sse-traps" (an unmasked SSE exception delivered as a trap),
// "denormal-flag" (the denormal-operand flag set exactly for subnormal
// operands). The tests never guess that they run emulated.

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace test_emulator {

// The emulator's description, for the reasons of skipped tests.
inline const char *emulator_name() {
  const char *name = std::getenv("QP_CPU_EMULATOR");
  return name == nullptr ? "unnamed" : name;
}

// Whether the ctest says that the emulator lacks `what`.
inline bool emulator_lacks(const std::string &what) {
  const char *lacks = std::getenv("QP_CPU_EMULATOR_LACKS");
  std::istringstream words(lacks == nullptr ? "" : lacks);
  for (std::string word; words >> word;) {
    if (word == what) {
      return true;
    }
  }
  return false;
}

} // namespace test_emulator

// Skips the running test, with the reason, where the emulator that runs it
// does not model what it checks (GTEST_SKIP returns from the test body,
// hence a macro).
#define SKIP_WHERE_THE_EMULATOR_LACKS(what)                                                        \
  if (test_emulator::emulator_lacks(what))                                                         \
  GTEST_SKIP() << "the CPU emulator (" << test_emulator::emulator_name()                           \
               << ") does not model the " << (what) << " of hardware"
