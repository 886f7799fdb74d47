// CellSet: the cells of the grid that may have changed, kept cell by cell and visited in grid order, so
// that an output looks only at the cells a burst of scattered changes touched, not at the span between.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "console/screen_cell.h"

namespace console {

class CellSet {
 public:
  constexpr CellSet() = default;
  // The grid indices first to last, both included.
  static constexpr CellSet Span(int first, int last) {
    CellSet set;
    set.AddSpan(first, last);
    return set;
  }

  constexpr void Add(int index) { words_[Word(index)] |= Bit(index); }
  constexpr void AddSpan(int first, int last) {
    const int end = std::min(last, kLastIndex);
    for (int index = std::max(first, 0); index <= end;) {
      const int count = std::min(kWordBits - index % kWordBits, end - index + 1);
      const uint64_t ones = count == kWordBits ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
      words_[Word(index)] |= ones << (index % kWordBits);
      index += count;
    }
  }

  bool contains(int index) const { return (words_[Word(index)] & Bit(index)) != 0; }
  bool empty() const {
    return std::all_of(words_.begin(), words_.end(), [](uint64_t word) { return word == 0; });
  }
  int size() const {
    int count = 0;
    for (const uint64_t word : words_) count += std::popcount(word);
    return count;
  }
  // The first and the last index in the set; kCells and -1 when it is empty.
  int first() const;
  int last() const;

  // Calls `visit` with every index in the set, lowest first.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t word = 0; word < words_.size(); ++word) {
      for (uint64_t bits = words_[word]; bits != 0; bits &= bits - 1) {
        visit(static_cast<int>(word) * kWordBits + std::countr_zero(bits));
      }
    }
  }

  friend bool operator==(const CellSet&, const CellSet&) = default;

 private:
  static constexpr int kWordBits = 64;
  static constexpr int kLastIndex = static_cast<int>(kCells) - 1;
  static constexpr std::size_t Word(int index) { return static_cast<std::size_t>(index / kWordBits); }
  static constexpr uint64_t Bit(int index) { return uint64_t{1} << (index % kWordBits); }

  std::array<uint64_t, (kCells + kWordBits - 1) / kWordBits> words_{};
};

inline constexpr CellSet kWholeGrid = CellSet::Span(0, static_cast<int>(kCells) - 1);
inline constexpr CellSet kNoCells{};

inline int CellSet::first() const {
  for (std::size_t word = 0; word < words_.size(); ++word) {
    if (words_[word] != 0) return static_cast<int>(word) * kWordBits + std::countr_zero(words_[word]);
  }
  return static_cast<int>(kCells);
}

inline int CellSet::last() const {
  for (std::size_t word = words_.size(); word-- > 0;) {
    if (words_[word] != 0) return static_cast<int>(word) * kWordBits + kWordBits - 1 - std::countl_zero(words_[word]);
  }
  return -1;
}

}  // namespace console
