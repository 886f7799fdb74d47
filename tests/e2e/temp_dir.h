// A test's own folder under /tmp, and the whole-file reads and writes the tests do in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace tests {

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file's content; throws when it cannot, so that a test does not go on without its input.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Made empty as /tmp/<prefix>_XXXXXX, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix) : path_("/tmp/" + std::string(prefix) + "_XXXXXX") {
    if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + path_);
  }
  ~TempDir() {
    std::error_code ignored;  // a test may have removed it already
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file in the folder.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  std::string Read(std::string_view name) const { return ReadFile(*this / name); }
  void Write(std::string_view name, std::string_view bytes) const { WriteFile(*this / name, bytes); }

 private:
  std::string path_;
};

}  // namespace tests
