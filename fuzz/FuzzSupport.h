// Helpers of the fuzz drivers: a private scratch folder for readers that
// take file names, and the one rule of every driver: the errors the
// readers raise on bad input (the project's Exception family) are the
// expected outcome of damaged input; anything else that escapes (a standard
// library exception, std::bad_alloc) is a finding, and so is every
// sanitizer report.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"

namespace vx::fuzz {

// A folder of this process (in memory where /dev/shm exists), removed at exit.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path Dir = [] {
    std::filesystem::path Base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::filesystem::path D = Base / ("vx-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(D);
    static struct TRemove {
      std::filesystem::path P;
      ~TRemove() {
        std::error_code E;
        std::filesystem::remove_all(P, E);
      }
    } Remove{D};
    return D;
  }();
  return Dir;
}

// Writes Data to the scratch file Name; its path.
inline std::string ScratchFile(const std::string& Name, std::string_view Data) {
  const std::filesystem::path P = ScratchDir() / Name;
  std::ofstream Out(P, std::ios::binary | std::ios::trunc);
  Out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
  return P.string();
}

inline std::string_view AsText(const uint8_t* Data, size_t Size) {
  return std::string_view(reinterpret_cast<const char*>(Data), Size);
}

// A finding of a driver's own check (what a reader would not take, a round
// trip that changes something): says what, and ends the run as a crash does.
[[noreturn]] inline void Finding(const std::string& What) {
  std::fprintf(stderr, "fuzz: %s\n", What.c_str());
  std::abort();
}

// Runs Body; the project's Exception family ends it quietly.
template <typename F>
void Expect(F&& Body) {
  try {
    Body();
  } catch (const Exception&) {
  }
}

}  // namespace vx::fuzz
