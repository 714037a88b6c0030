#pragma once
// What some cells keep beside their packed form: a formula, and raw
// attributes of <c> the model does not know. Kept so that what a cell costs
// stays bounded whatever a file gives it: each distinct side is kept once,
// and a row's cells that share one side are a run of columns (12 bytes), so
// that a million cells carrying the same unknown attribute, or the same
// shared formula, cost a few runs rather than a million strings.
//
// Which cells have a side is their own flag (PackedCell::kSide): a run may
// span cells without one, and At answers only for cells that have one.
// Used by one thread at a time, as the sheet it belongs to.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace xlsx {

struct CellSide {
  bool has_formula = false;  // an <f> element (shared formulas may have empty text)
  std::string formula;       // without "="
  std::string formula_attrs; // raw attributes of <f> (t="shared" si="0" ...)
  std::string extra_attrs;   // raw attributes of <c> the model does not know (cm, vm, ph, ...)
  bool empty() const {
    return !has_formula && formula.empty() && formula_attrs.empty() && extra_attrs.empty();
  }
  bool operator==(const CellSide&) const = default;
};

class CellSides {
 public:
  CellSides();
  CellSides(const CellSides&) = delete;  // the index refers to this object's kinds
  CellSides& operator=(const CellSides&) = delete;

  // The side of a cell that has one; an empty side where no run covers the
  // cell. The reference holds until the next Set.
  const CellSide& At(int row, int column) const;
  // Gives a cell its side; an empty side takes it away. Cells given in
  // (row, column) order, as a reader does, take constant time; any other
  // order a search and a shift of the runs after it.
  void Set(int row, int column, const CellSide& side);
  // Some cell was given a formula (now or since the sheet was read).
  bool AnyFormula() const { return any_formula_; }
  // Each run: its row, its columns and their side.
  void ForEachRun(const std::function<void(int row, int first, int last, const CellSide& side)>& visit) const;

 private:
  struct Run {
    std::uint32_t row;
    std::uint16_t first, last;
    std::uint32_t kind;  // into kinds_
  };
  struct KindHash {
    const std::deque<CellSide>* kinds;
    std::size_t operator()(std::uint32_t kind) const;
  };
  struct KindEqual {
    const std::deque<CellSide>* kinds;
    bool operator()(std::uint32_t a, std::uint32_t b) const { return (*kinds)[a] == (*kinds)[b]; }
  };
  std::uint32_t KindOf(const CellSide& side);
  std::vector<Run>::iterator Covering(int row, int column, std::vector<Run>::iterator& after);

  std::vector<Run> runs_;  // by (row, first); never overlapping
  // Every distinct side met, the empty one first. Sides an edit replaced are
  // kept: edits are few beside what a file brings.
  std::deque<CellSide> kinds_;
  std::unordered_set<std::uint32_t, KindHash, KindEqual> index_;
  bool any_formula_ = false;
};

}  // namespace xlsx
