#include "services/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace corvane {

namespace {

// A directory of ours that nobody else may enter: a real directory (not a
// link to one), owned by this user, mode 0700 (tightened when it is ours but
// looser).
bool isPrivateDir(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string ensurePrivateRuntimeDir(const std::string& tempDir) {
  const char* set = std::getenv("XDG_RUNTIME_DIR");
  if (set && *set) return {};
  const std::string base = (tempDir.empty() ? std::string("/tmp") : tempDir) + "/corvane-runtime-" +
                           std::to_string(static_cast<unsigned long>(::getuid()));
  std::string dir = base;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!isPrivateDir(dir)) {
    std::vector<char> name(base.begin(), base.end());
    for (const char c : std::string("-XXXXXX")) name.push_back(c);
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return {};  // mkdtemp makes it 0700 and ours
    dir = name.data();
  }
  if (::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1) != 0) return {};
  return dir;
}

}  // namespace corvane
