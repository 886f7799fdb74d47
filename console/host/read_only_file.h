// A file opened for reading by name in the current directory, with its failures as error numbers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "console/caller_location.h"
#include "console/host/host_only.h"

namespace console {

class ReadOnlyFile {
 public:
  // Opens the name, or else a file whose name differs only in letter case (where the system does not
  // match it so itself); raises the error on failure. Only a regular file is opened: a pipe or a device
  // would make the menu hang.
  explicit ReadOnlyFile(const std::string& name, CallerLocation where = CallerLocation::Current());
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ReadOnlyFile(ReadOnlyFile&&) = delete;
  ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;

  // Up to size bytes; 0 at the end of the file. A failure raises its error.
  std::size_t Read(char* buffer, std::size_t size);

 private:
  struct Opened;  // the platform's open file
  std::unique_ptr<Opened> file_;
  CallerLocation where_;
};

}  // namespace console
