// A file opened for reading by name in the current directory, with its failures as error numbers.
#pragma once

#include <cstddef>
#include <string>

#include "console/caller_location.h"
#include "console/host/host_only.h"

namespace console {

class ReadOnlyFile {
 public:
  // Opens the name (the system matches it without regard to letter case); raises the error on failure.
  // Only a disk file is opened: a pipe or a device would make the menu hang.
  explicit ReadOnlyFile(const std::string& name, CallerLocation where = CallerLocation::Current());
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ReadOnlyFile(ReadOnlyFile&&) = delete;
  ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;

  // Up to size bytes; 0 at the end of the file. A failure raises its error.
  std::size_t Read(char* buffer, std::size_t size);

 private:
  void* handle_ = nullptr;
  CallerLocation where_;
};

}  // namespace console
