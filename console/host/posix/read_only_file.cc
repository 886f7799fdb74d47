// Opening the launch file: never blocking, never following anything but a regular file.
#include "console/host/read_only_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <optional>

#include "console/errno_errors.h"
#include "console/run_error.h"

namespace console {

namespace {

// Opens a file by name for reading and hands out its bytes, refusing whatever is not a regular
// file. The constructor opens it, tries once more under a name that differs only in case if none
// was found, then checks the type on the open descriptor; Read and the destructor work on the
// descriptor it stored.
int OpenForReading(const std::string& name) {
  // O_NONBLOCK so that a FIFO of this name cannot hang the open; it is refused below.
  return open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// A copy from a DOS disk may be called QUAMENU.DAT.
std::optional<std::string> NameIgnoringCase(const std::string& name) {
  DIR* directory = opendir(".");
  if (!directory) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(directory)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = entry->d_name;
      break;
    }
  }
  closedir(directory);
  return found;
}

bool CurrentDirectoryGone() {
  std::array<char, 4096> path;
  // getcwd fails with ENOENT once the directory was removed; a path too long for the buffer gives
  // ERANGE and does not count as gone.
  return getcwd(path.data(), path.size()) == nullptr && errno == ENOENT;
}

}  // namespace

struct ReadOnlyFile::Opened {
  int fd;
};

ReadOnlyFile::ReadOnlyFile(const std::string& name, CallerLocation where) : where_(where) {
  int fd = OpenForReading(name);
  // Kept at once, since the calls below may overwrite errno.
  int err = errno;
  if (fd < 0 && err == ENOENT) {
    if (CurrentDirectoryGone()) RaiseError(kDirectoryGoneError, where);
    if (const std::optional<std::string> other = NameIgnoringCase(name)) {
      fd = OpenForReading(*other);
      err = errno;
    }
  }
  if (fd < 0) RaiseError(ErrorForErrno(err), where);
  struct stat status {};
  const bool known = fstat(fd, &status) == 0;
  err = errno;
  if (known && S_ISREG(status.st_mode)) {
    file_ = std::make_unique<Opened>(Opened{fd});
    return;
  }
  // The destructor does not run when the constructor throws, so the descriptor is closed here;
  // close may change errno, hence the copy above.
  close(fd);
  if (!known) RaiseError(ErrorForErrno(err), where);
  RaiseError(S_ISDIR(status.st_mode) ? ErrorForErrno(EISDIR) : kNotRegularFileError, where);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (file_) close(file_->fd);
}

std::size_t ReadOnlyFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = read(file_->fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) RaiseError(ErrorForErrno(errno), where_);
  }
}

}  // namespace console
