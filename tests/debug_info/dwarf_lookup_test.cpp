// The debug-information reader against an independent resolver: every code
// address of a small Windows module (built by the test build with -gdwarf-4)
// is looked up here and by the cross binutils' addr2line, and the two must
// agree. Damaged copies of the module must give address-only results.
#include "debug_info/dwarf_lookup.h"
#include "debug_info/pe_debug_sections.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixture module and the cross tools, from the build; without the cross
// compiler there is no fixture, and every test here is skipped.
#ifdef QP_DEBUG_FIXTURE
constexpr const char *kFixture = QP_DEBUG_FIXTURE;
constexpr const char *kAddr2line = QP_ADDR2LINE;
constexpr const char *kObjdump = QP_OBJDUMP;
#else
constexpr const char *kFixture = nullptr;
constexpr const char *kAddr2line = nullptr;
constexpr const char *kObjdump = nullptr;
#endif

class DebugLookup : public testing::Test {
protected:
  void SetUp() override {
    if (kFixture == nullptr)
      GTEST_SKIP() << "no fixture module: the cross compiler and binutils were not found";
  }
};

std::vector<std::uint8_t> read_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run(const std::string &command) {
  std::string output;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return output;
  char chunk[4096];
  std::size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
    output.append(chunk, n);
  pclose(pipe);
  return output;
}

debug_info::ByteSpan span_of(const std::vector<std::uint8_t> &bytes) {
  return {bytes.data(), bytes.size()};
}

struct TextRange {
  std::uint64_t start = 0;
  std::uint64_t size = 0;
};

// The .text section's address and size as objdump lists them.
TextRange text_range() {
  std::istringstream lines(run(std::string(kObjdump) + " -h " + kFixture));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string index, name, size, vma;
    fields >> index >> name >> size >> vma;
    if (name == ".text")
      return {std::stoull(vma, nullptr, 16), std::stoull(size, nullptr, 16)};
  }
  return {};
}

// What addr2line says about one address: the outermost routine of the inline
// chain (the routine whose code range holds the address), the line and the
// file name without directory of the innermost location.
struct OracleAnswer {
  std::string routine; // empty for "??"
  bool has_line = false;
  std::uint32_t line = 0;
  std::string file;
};

std::map<std::uint64_t, OracleAnswer> ask_addr2line(const std::vector<std::uint64_t> &addresses) {
  // Beside the fixture, in this build tree: a run of another build or worktree
  // cannot overwrite the list while addr2line reads it.
  const std::string list = std::string(kFixture) + ".addresses.txt";
  {
    std::ofstream out(list);
    for (std::uint64_t a : addresses)
      out << std::hex << "0x" << a << "\n";
  }
  std::istringstream lines(
      run(std::string(kAddr2line) + " -a -f -i -e " + kFixture + " < " + list));
  std::map<std::uint64_t, OracleAnswer> answers;
  std::string line;
  std::uint64_t current = 0;
  bool first_location = false;
  while (std::getline(lines, line)) {
    if (line.rfind("0x", 0) == 0) {
      current = std::stoull(line, nullptr, 16);
      answers[current] = {};
      first_location = true;
      continue;
    }
    // Function line, then location line.
    std::string location;
    std::getline(lines, location);
    OracleAnswer &answer = answers[current];
    answer.routine = line == "??" ? "" : line;
    if (!first_location)
      continue;
    first_location = false;
    const std::size_t discriminator = location.find(" (discriminator");
    if (discriminator != std::string::npos)
      location.resize(discriminator);
    const std::size_t colon = location.rfind(':');
    const std::string file = location.substr(0, colon);
    const std::string number = location.substr(colon + 1);
    if (file != "??" && !number.empty() && number != "?") {
      answer.has_line = true;
      answer.line = static_cast<std::uint32_t>(std::stoul(number));
      answer.file = file.substr(file.find_last_of('/') + 1);
    }
  }
  return answers;
}

// addr2line names C++ routines by their linkage names; the reader gives the
// recorded name, which is one length-prefixed component of the mangled name.
bool same_routine(std::string_view ours, const std::string &oracle) {
  if (ours == oracle)
    return true;
  if (oracle.rfind("_Z", 0) != 0 || ours.empty())
    return false;
  return oracle.find(std::to_string(ours.size()) + std::string(ours)) != std::string::npos;
}

TEST_F(DebugLookup, AgreesWithAddr2lineOnEveryCodeAddress) {
  const std::vector<std::uint8_t> file = read_file(kFixture);
  debug_info::DebugSections sections;
  ASSERT_TRUE(debug_info::find_debug_sections(span_of(file), sections));
  EXPECT_EQ(sections.image_base, 0x140000000u);
  ASSERT_GT(sections.info.size, 0u);

  const TextRange text = text_range();
  ASSERT_GT(text.size, 0u);
  std::vector<std::uint64_t> addresses;
  for (std::uint64_t a = text.start; a < text.start + text.size + 16; ++a)
    addresses.push_back(a);
  const auto oracle = ask_addr2line(addresses);
  ASSERT_EQ(oracle.size(), addresses.size());

  std::size_t with_routine = 0, with_line = 0, address_only = 0;
  std::map<std::string, int> routines_seen;
  for (std::uint64_t a : addresses) {
    debug_info::SourcePosition ours;
    const bool found = debug_info::lookup_source_position(sections, a, ours);
    const OracleAnswer &expected = oracle.at(a);
    // addr2line falls back to COFF symbols where there is no DWARF line
    // entry; its routine then is only meaningful with a line.
    const std::string expected_routine = expected.has_line ? expected.routine : "";
    EXPECT_TRUE(same_routine(ours.routine, expected_routine) ||
                (ours.routine.empty() && expected_routine.empty()))
        << std::hex << a << " ours " << ours.routine << " addr2line " << expected.routine;
    EXPECT_EQ(ours.has_line, expected.has_line) << std::hex << a;
    if (ours.has_line && expected.has_line) {
      EXPECT_EQ(ours.line, expected.line) << std::hex << a;
      EXPECT_EQ(ours.file, expected.file) << std::hex << a;
    }
    EXPECT_EQ(found, !ours.routine.empty() || ours.has_line);
    if (!ours.routine.empty()) {
      ++with_routine;
      ++routines_seen[std::string(ours.routine)];
    }
    if (ours.has_line)
      ++with_line;
    if (!found)
      ++address_only;
  }
  // The fixture exercises every kind: resolved routines with lines in both
  // .text and .text.startup, and code without debug information.
  EXPECT_GT(with_routine, 100u);
  EXPECT_GT(with_line, 100u);
  EXPECT_GT(address_only, 16u);
  for (const char *name : {"SQUARE_SUM", "WALK", "SPLIT", "scaled", "main"})
    EXPECT_GT(routines_seen[name], 0) << name;
  EXPECT_EQ(routines_seen["untraced_value"], 0);
}

// Looks up a spread of addresses in damaged bytes; must neither crash nor
// read outside the buffer (checked by the sanitizer build) nor hang.
std::size_t lookups_that_resolve(const std::vector<std::uint8_t> &bytes,
                                 const std::vector<std::uint64_t> &addresses) {
  debug_info::DebugSections sections;
  if (!debug_info::find_debug_sections(span_of(bytes), sections))
    return 0;
  std::size_t resolved = 0;
  for (std::uint64_t a : addresses) {
    debug_info::SourcePosition position;
    if (debug_info::lookup_source_position(sections, a, position))
      ++resolved;
  }
  return resolved;
}

std::vector<std::uint64_t> sample_addresses() {
  const TextRange text = text_range();
  std::vector<std::uint64_t> addresses;
  for (std::uint64_t a = text.start; a < text.start + text.size; a += 7)
    addresses.push_back(a);
  return addresses;
}

TEST_F(DebugLookup, TruncatedModuleGivesNoCrash) {
  const std::vector<std::uint8_t> file = read_file(kFixture);
  const std::vector<std::uint64_t> addresses = sample_addresses();
  ASSERT_GT(lookups_that_resolve(file, addresses), 0u);
  for (std::size_t length = 0; length < file.size(); length += 13) {
    // An exactly sized copy, so that any read past its end is caught.
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<long>(length));
    lookups_that_resolve(cut, addresses);
  }
  // Cut before the debug sections: nothing resolves.
  std::vector<std::uint8_t> headers_only(file.begin(), file.begin() + 0x400);
  EXPECT_EQ(lookups_that_resolve(headers_only, addresses), 0u);
}

TEST_F(DebugLookup, CorruptedDebugBytesGiveNoCrash) {
  const std::vector<std::uint8_t> file = read_file(kFixture);
  debug_info::DebugSections sections;
  ASSERT_TRUE(debug_info::find_debug_sections(span_of(file), sections));
  const std::vector<std::uint64_t> addresses = sample_addresses();
  const debug_info::ByteSpan damaged[] = {sections.info, sections.abbrev, sections.line,
                                          sections.ranges};
  for (const debug_info::ByteSpan &section : damaged) {
    const std::size_t start = static_cast<std::size_t>(section.data - file.data());
    for (std::size_t offset = 0; offset < section.size; offset += 3) {
      for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x80},
                                 static_cast<std::uint8_t>(file[start + offset] ^ 0x5A)}) {
        std::vector<std::uint8_t> copy = file;
        copy[start + offset] = value;
        lookups_that_resolve(copy, {addresses[offset % addresses.size()]});
      }
    }
  }
}

TEST_F(DebugLookup, MissingDebugSectionsGiveAddressOnly) {
  std::vector<std::uint8_t> file = read_file(kFixture);
  const std::vector<std::uint64_t> addresses = sample_addresses();
  debug_info::DebugSections sections;
  ASSERT_TRUE(debug_info::find_debug_sections(span_of(file), sections));
  // Rename the long section name ".debug_info" in the COFF string table.
  const std::string name = ".debug_info";
  auto at = std::search(file.begin(), file.end(), name.begin(), name.end());
  ASSERT_NE(at, file.end());
  at[1] = 'X';
  EXPECT_EQ(lookups_that_resolve(file, addresses), 0u);
  // Not a PE image at all.
  std::vector<std::uint8_t> text(64, 'M');
  EXPECT_FALSE(debug_info::find_debug_sections(span_of(text), sections));
}

} // namespace
