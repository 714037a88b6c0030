#pragma once
// The county's figures as the returns come: per figure cell the exact sum of
// the returns' figures, in how many returns the cell applies (is open) and
// whether any return typed a figure into it; and for a few main figures the
// schools that contribute most.
//
//   CountyTable table(cells.Cells().size());
//   table.Add(figures.figures);
//   table.Sum(i), table.Open(i), table.Typed(i)
#include <cstddef>
#include <string>
#include <vector>

#include "host/sum/decimal.h"
#include "host/sum/return_figures.h"

namespace velmora::sum {

class CountyTable {
 public:
  explicit CountyTable(std::size_t cells) : sums_(cells), open_(cells, 0), typed_(cells, false) {}

  // One return's figures, one per cell; a closed cell adds nothing.
  void Add(const std::vector<Figure>& figures);

  std::size_t Returns() const { return returns_; }
  const Decimal& Sum(std::size_t cell) const { return sums_[cell]; }
  std::size_t Open(std::size_t cell) const { return open_[cell]; }
  bool Typed(std::size_t cell) const { return typed_[cell]; }

 private:
  std::size_t returns_ = 0;
  std::vector<Decimal> sums_;
  std::vector<std::size_t> open_;
  std::vector<bool> typed_;
};

// The largest contributions to one figure: the schools with the largest
// figures, most first, and what all the others add up to.
struct Contribution {
  std::string school;  // "11069 嵩山工学院"
  Decimal value;
};
class LargestContributions {
 public:
  explicit LargestContributions(std::size_t keep) : keep_(keep) {}
  void Add(const std::string& school, const Decimal& value);
  const std::vector<Contribution>& Largest() const { return largest_; }  // most first
  const Decimal& Others() const { return others_; }
  std::size_t OtherCount() const { return other_count_; }

 private:
  std::size_t keep_;
  std::vector<Contribution> largest_;
  Decimal others_;
  std::size_t other_count_ = 0;
};

}  // namespace velmora::sum
