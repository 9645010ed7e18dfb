// Small helpers shared by the test programs of every area: where the shared
// fixtures are, and temporary folders that clean up after themselves.
#pragma once

#include <filesystem>
#include <string>

namespace vx::testing {

// The shared fixtures folder: $VX_SHARED_DIR, else the one configured at build time.
std::filesystem::path SharedDir();

// A file below the shared fixtures folder, e.g. FixturePath("clipper/people.dbf").
std::filesystem::path FixturePath(const std::string& relative);

// A fresh, empty folder below the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Path() / name, as a string.
  std::string File(const std::string& name) const;
  // Copies a file into the folder (writable) and gives the copy's path.
  std::string CopyIn(const std::filesystem::path& source, const std::string& name = {}) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file, as bytes.
std::string ReadFileBytes(const std::filesystem::path& path);
// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vx::testing
