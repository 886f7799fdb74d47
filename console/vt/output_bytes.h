// OutputBytes: the renderer's output, grown in place. A short piece of known room (a glyph, a pen) goes in
// with one copy of fixed size: the end screen appends three of them for every cell it draws.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace console {

// At most kRoom bytes, kept in place with their count.
template <std::size_t kRoom>
struct Piece {
  static_assert(kRoom < 256);
  std::array<char, kRoom> bytes{};
  uint8_t size = 0;

  // False, and nothing kept, where `from` does not fit.
  bool Keep(std::string_view from) {
    if (from.size() > kRoom) return false;
    std::copy(from.begin(), from.end(), bytes.begin());
    size = static_cast<uint8_t>(from.size());
    return true;
  }
  std::string_view view() const { return {bytes.data(), size}; }
};

class OutputBytes {
 public:
  void Reserve(std::size_t more) {
    if (used_ + more > bytes_.size()) Grow(more);
  }
  OutputBytes& operator+=(std::string_view more) {
    Reserve(more.size());
    std::memcpy(bytes_.data() + used_, more.data(), more.size());
    used_ += more.size();
    return *this;
  }
  OutputBytes& operator+=(char byte) {
    Reserve(1);
    bytes_[used_++] = byte;
    return *this;
  }
  template <std::size_t kRoom>
  OutputBytes& operator+=(const Piece<kRoom>& piece) {
    // The whole room, whatever the piece's size: a copy of fixed size is a move or two, not a call.
    Reserve(kRoom);
    std::memcpy(bytes_.data() + used_, piece.bytes.data(), kRoom);
    used_ += piece.size;
    return *this;
  }

  // Room for `most` bytes written in place, then the end of what was written there.
  char* Room(std::size_t most) {
    Reserve(most);
    return bytes_.data() + used_;
  }
  void Wrote(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }

  std::size_t size() const { return used_; }
  std::string Take() {
    bytes_.resize(used_);
    used_ = 0;
    return std::move(bytes_);
  }

 private:
  void Grow(std::size_t more);  // out of line, so that the checks before it stay small enough to inline

  std::string bytes_;  // its size is the room; the first used_ bytes are the output
  std::size_t used_ = 0;
};

}  // namespace console
