// Back-trace lines from the module that holds an address: VirtualQuery gives
// the module's base, GetModuleFileNameA its file, which is mapped read-only
// while the line is composed and then released. Nothing is read before a
// report is written.
#include <windows.h>

#include "failure/dwarf_lookup.h"
#include "failure/failure_road.h"
#include "failure/pe_debug_sections.h"

namespace failure {
namespace {

bool lookup_running = false;

// The folder part of a path, up to and including its last backslash.
std::uint32_t folder_length(const char *path, std::uint32_t length) {
  while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/')
    --length;
  return length;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Only the modules of the system itself carry its line information: the
// program and the libraries in the program's own folder. Operating-system
// libraries may carry debug information of their own (Wine's do); their
// addresses are written in the address-only form all the same.
bool in_program_folder(const char *path, std::uint32_t length) {
  static char program[MAX_PATH + 1];
  const DWORD program_length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (program_length == 0 || program_length >= MAX_PATH)
    return false;
  const std::uint32_t folder = folder_length(program, program_length);
  if (folder_length(path, length) != folder)
    return false;
  for (std::uint32_t i = 0; i < folder; ++i)
    if (lower(path[i]) != lower(program[i]))
      return false;
  return true;
}

// A read-only view of a whole file; empty when the file cannot be mapped.
class MappedFile {
public:
  explicit MappedFile(const char *path) {
    file_ = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
      return;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size) || size.QuadPart <= 0)
      return;
    mapping_ = CreateFileMappingA(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping_ == nullptr)
      return;
    view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0);
    if (view_ != nullptr)
      span_ = {static_cast<const std::uint8_t *>(view_), static_cast<std::size_t>(size.QuadPart)};
  }
  ~MappedFile() {
    if (view_ != nullptr)
      UnmapViewOfFile(view_);
    if (mapping_ != nullptr)
      CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
      CloseHandle(file_);
  }
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;

  ByteSpan bytes() const { return span_; }

private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  HANDLE mapping_ = nullptr;
  void *view_ = nullptr;
  ByteSpan span_{};
};

void compose_from_module(std::uint64_t address, LineBuffer &line) {
  compose_backtrace_line(address, nullptr, line);
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(reinterpret_cast<const void *>(address), &region, sizeof region) == 0)
    return;
  if (region.Type != MEM_IMAGE || region.AllocationBase == nullptr)
    return;
  static char path[MAX_PATH + 1];
  const DWORD length =
      GetModuleFileNameA(static_cast<HMODULE>(region.AllocationBase), path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return;
  path[length] = 0;
  if (!in_program_folder(path, length))
    return;
  const MappedFile file(path);
  DebugSections sections;
  if (!find_debug_sections(file.bytes(), sections))
    return;
  const std::uint64_t module_base = reinterpret_cast<std::uint64_t>(region.AllocationBase);
  SourcePosition position;
  if (lookup_source_position(sections, address - module_base + sections.image_base, position))
    compose_backtrace_line(address, &position, line);
}

} // namespace

void compose_module_backtrace(std::uint64_t address, LineBuffer &line) {
  if (lookup_running) {
    // A report written while a lookup was interrupted: no second lookup.
    compose_backtrace_line(address, nullptr, line);
    return;
  }
  lookup_running = true;
  compose_from_module(address, line);
  lookup_running = false;
}

} // namespace failure
