// The set of changed cells: what goes in comes out, each cell once and in grid order, across the
// boundaries of the words it is kept in.
#include "console/cell_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace tests {
namespace {

using console::CellSet;

// Indices count from zero, so the last cell is one below the count. As an int it fits std::min
// beside the int bounds.
constexpr int kLast = static_cast<int>(console::kCells) - 1;

// Repeats and order are kept as ForEach gives them, so a cell visited twice or out of turn fails
// the comparison.
std::vector<int> Members(const CellSet& cells) {
  std::vector<int> members;
  cells.ForEach([&](int index) { members.push_back(index); });
  return members;
}

std::vector<int> Expected(const std::set<int>& indices) { return {indices.begin(), indices.end()}; }

TEST(CellSetTest, SpansCoverTheirCellsAcrossWordBoundaries) {
  struct Case {
    int first, last;
  };
  // 63 and 64 lie on either side of a word boundary; 60..200 crosses those at 64, 128 and 192.
  // 5..4 is empty, -3..2 is cut to 0..2, and 1998..2100 stops at kLast.
  const Case cases[] = {
      {0, 0},        {63, 63},       {63, 64},   {0, 63}, {0, 64}, {64, 127},    {60, 200},
      {1990, kLast}, {kLast, kLast}, {0, kLast}, {5, 4},  {-3, 2}, {1998, 2100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    std::set<int> expected;
    for (int index = std::max(c.first, 0); index <= std::min(c.last, kLast); ++index) expected.insert(index);
    const CellSet span = CellSet::Span(c.first, c.last);
    EXPECT_EQ(Members(span), Expected(expected));
    EXPECT_EQ(span.empty(), expected.empty());
    // An empty set answers one past the last cell here and -1 below, so a loop from first to last
    // runs zero times.
    EXPECT_EQ(span.first(), expected.empty() ? kLast + 1 : *expected.begin());
    EXPECT_EQ(span.last(), expected.empty() ? -1 : *expected.rbegin());
  }
  EXPECT_EQ(console::kWholeGrid, CellSet::Span(0, kLast));
  EXPECT_TRUE(console::kNoCells.empty());
}

TEST(CellSetTest, ScatteredCellsComeOutOnceInGridOrder) {
  // 640 and 1999 are added twice and must still come out once.
  const std::vector<int> added = {1999, 0, 640, 64, 63, 640, 1024, 1, 1999, 1087, 128};
  CellSet cells;
  std::set<int> expected;
  for (const int index : added) {
    cells.Add(index);
    expected.insert(index);
    EXPECT_TRUE(cells.contains(index));
  }
  EXPECT_EQ(Members(cells), Expected(expected));
  EXPECT_FALSE(cells.contains(2));
  EXPECT_FALSE(cells.contains(1998));
  EXPECT_EQ(cells.first(), 0);
  EXPECT_EQ(cells.last(), 1999);
  EXPECT_NE(cells, console::kWholeGrid);
  cells.AddSpan(0, kLast);
  EXPECT_EQ(cells, console::kWholeGrid);
}

}  // namespace
}  // namespace tests
