/*
 * Implements the shared test helpers: fixture paths, the table of variables that name the user's
 * own folders and a check that an environment points each one below the temporary folder,
 * self-removing temporary folders, whole-file reads and writes, and scoped changes to
 * capabilities, file system ids or the file size limit. Each scoped class saves what it changes in
 * its constructor and puts it back in its destructor, so it must end on the thread that made it.
 */
#include "testing/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vx::testing {

namespace fs = std::filesystem;

fs::path FixturePath(const std::string& relative) { return fs::path(VX_FIXTURES_DIR) / relative; }

std::span<const TOwnStateVariable> OwnStateVariables() {
  // Static storage, so the span returned below stays valid for the whole program.
  static constexpr TOwnStateVariable Variables[] = {
      {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"},      {"XDG_STATE_HOME", "state"},
      {"XDG_CACHE_HOME", "cache"}, {"XDG_DATA_HOME", "data"},          {"XDG_RUNTIME_DIR", "runtime"},
      {"VX_SETTINGS_DIR", "settings"},
  };
  return Variables;
}

std::string ForeignStateVariable(const std::vector<std::pair<std::string, std::string>>& Env) {
  const fs::path Temporary = fs::weakly_canonical(fs::temp_directory_path());
  for (const TOwnStateVariable& Variable : OwnStateVariables()) {
    std::optional<std::string> Value;
    if (const char* Own = std::getenv(Variable.Name)) Value = Own;
    // An entry of Env overrides this process's value; of several entries with one name, the last
    // wins.
    for (const auto& [Name, Given] : Env)
      if (Name == Variable.Name) Value = Given;
    // A value that is missing, empty or relative counts as foreign.
    if (!Value || Value->empty() || Value->front() != '/') return Variable.Name;
    // Below it, never the temporary folder itself (a home there would be
    // every program's).
    const fs::path Folder = fs::weakly_canonical(*Value);
    // With the temporary folder /tmp: /tmp/run/home gives "run/home" and passes, /tmp gives "."
    // and /home/u gives "../home/u", both refused. Both paths went through weakly_canonical, so a
    // symbolic link to /tmp compares the same.
    const fs::path Inside = Folder.lexically_relative(Temporary);
    if (Inside.empty() || Inside == "." || *Inside.begin() == "..") return Variable.Name;
  }
  return {};
}

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place and creates the folder with mode 0700.
  std::string pattern = (fs::temp_directory_path() / "vxtest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing; a folder that cannot be removed is
  // left.
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::CopyIn(const fs::path& source, const std::string& name) const {
  // An empty name keeps the source's file name.
  fs::path target = path_ / (name.empty() ? source.filename() : fs::path(name));
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  // copy_file keeps the source's permissions, so a read-only fixture would stay read-only without
  // this.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return target.string();
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A fixture that was not written whole must not let a test pass on old or short data.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, std::string> ReadFilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  // Keys are full paths, so the map is ordered by path; a missing folder throws.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path());
  return files;
}

// The capability calls act on the calling thread alone, which is what is
// wanted here; glibc has no wrapper for them.
ObeyFilePermissions::ObeyFilePermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) throw std::runtime_error("capget failed");
  FSaved[0] = data[0].effective;
  FSaved[1] = data[1].effective;
  // Only the first word changes: these capability numbers are all below 32, and the second word
  // holds 32 to 63.
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
  if (::syscall(SYS_capset, &header, data) != 0) throw std::runtime_error("capset failed");
}

ObeyFilePermissions::~ObeyFilePermissions() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  // The permitted set was never touched, so capset can raise the saved effective bits again.
  data[0].effective = FSaved[0];
  data[1].effective = FSaved[1];
  ::syscall(SYS_capset, &header, data);
}

// The credential calls go to the system directly: glibc's wrappers of
// setgroups would change every thread of the process, and the file system
// ids belong to the calling thread alone.
AsAnotherUser::AsAnotherUser(unsigned Uid, unsigned Gid) {
  // Without root nothing is changed: FChanged stays false and the destructor does nothing.
  if (::geteuid() != 0) return;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
  // A group list that changed size between the two calls gives up before anything is changed.
  if (count < 0 || ::getgroups(count, groups.data()) != count) return;
  if (::syscall(SYS_setgroups, 0, nullptr) != 0) return;
  FChanged = true;
  FGroups.assign(groups.begin(), groups.end());
  // Each call answers the id before it, which the destructor restores.
  FGid = static_cast<unsigned>(::syscall(SYS_setfsgid, Gid));
  FUid = static_cast<unsigned>(::syscall(SYS_setfsuid, Uid));
  // Each call answers the id before it: asked again, the one now in force.
  FActive = static_cast<unsigned>(::syscall(SYS_setfsuid, Uid)) == Uid &&
            static_cast<unsigned>(::syscall(SYS_setfsgid, Gid)) == Gid;
}

AsAnotherUser::~AsAnotherUser() {
  if (!FChanged) return;
  ::syscall(SYS_setfsuid, FUid);
  ::syscall(SYS_setfsgid, FGid);
  const std::vector<gid_t> groups(FGroups.begin(), FGroups.end());
  ::syscall(SYS_setgroups, groups.size(), groups.data());
}

TSmallDisk::TSmallDisk(const std::string& Folder, std::size_t Bytes) : FFolder(Folder) {
  const std::string options = "size=" + std::to_string(Bytes) + ",mode=0755";
  FMounted =
      ::geteuid() == 0 && ::mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (FMounted) return;
  ::getrlimit(RLIMIT_FSIZE, &FOldLimit);
  FOldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = FOldLimit;
  // Only the soft limit falls, so the destructor can raise it back up to the unchanged hard limit.
  limit.rlim_cur = Bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    ::signal(SIGXFSZ, FOldHandler);
    throw std::runtime_error("cannot limit the file size");
  }
}

TSmallDisk::~TSmallDisk() {
  if (FMounted) {
    ::umount2(FFolder.c_str(), MNT_DETACH);
  } else {
    ::setrlimit(RLIMIT_FSIZE, &FOldLimit);
    ::signal(SIGXFSZ, FOldHandler);
  }
}

// A full tmpfs fails a write with ENOSPC; the size limit fails it with EFBIG.
int TSmallDisk::FullError() const { return FMounted ? ENOSPC : EFBIG; }

}  // namespace vx::testing
