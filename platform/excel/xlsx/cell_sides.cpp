// Cell sides as runs of columns over sides kept once.
#include "excel/xlsx/cell_sides.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace xlsx {

CellSides::CellSides() : index_(16, KindHash{&kinds_}, KindEqual{&kinds_}) {
  kinds_.emplace_back();
  index_.insert(0);
}

std::size_t CellSides::KindHash::operator()(std::uint32_t kind) const {
  const CellSide& side = (*kinds)[kind];
  std::size_t h = side.has_formula;
  for (const std::string* text : {&side.formula, &side.formula_attrs, &side.extra_attrs})
    h = h * 1000003u ^ std::hash<std::string_view>()(*text);
  return h;
}

std::uint32_t CellSides::KindOf(const CellSide& side) {
  // Tried as the next kind, and let go again when it is one already.
  const auto next = static_cast<std::uint32_t>(kinds_.size());
  kinds_.push_back(side);
  auto [at, added] = index_.insert(next);
  if (!added) kinds_.pop_back();
  else any_formula_ = any_formula_ || side.has_formula;
  return *at;
}

// The run covering (row, column), or end(); after is set to the first run
// that begins after it.
std::vector<CellSides::Run>::iterator CellSides::Covering(int row, int column,
                                                          std::vector<Run>::iterator& after) {
  after = std::upper_bound(runs_.begin(), runs_.end(), std::pair(row, column), [](const auto& at, const Run& run) {
    return at.first < static_cast<int>(run.row) || (at.first == static_cast<int>(run.row) && at.second < run.first);
  });
  if (after == runs_.begin()) return runs_.end();
  auto run = std::prev(after);
  return static_cast<int>(run->row) == row && column <= run->last ? run : runs_.end();
}

const CellSide& CellSides::At(int row, int column) const {
  std::vector<Run>::iterator after;
  auto run = const_cast<CellSides*>(this)->Covering(row, column, after);
  return run == runs_.end() ? kinds_.front() : kinds_[run->kind];
}

void CellSides::Set(int row, int column, const CellSide& side) {
  const auto r = static_cast<std::uint32_t>(row);
  const auto c = static_cast<std::uint16_t>(column);
  // After every run: the reader's case.
  if (runs_.empty() || runs_.back().row < r || (runs_.back().row == r && runs_.back().last < c)) {
    if (side.empty()) return;
    const std::uint32_t kind = KindOf(side);
    if (!runs_.empty() && runs_.back().row == r && runs_.back().kind == kind)
      runs_.back().last = c;
    else
      runs_.push_back({r, c, c, kind});
    return;
  }
  std::vector<Run>::iterator after;
  auto run = Covering(row, column, after);
  const std::uint32_t kind = KindOf(side);
  if (run == runs_.end()) {
    if (kind != 0) runs_.insert(after, {r, c, c, kind});
    return;
  }
  if (run->kind == kind) return;
  // The run is cut around the cell: what is left of it on either side, and
  // the cell's own run unless its side is now empty.
  const Run whole = *run;
  std::vector<Run> pieces;
  if (whole.first < c) pieces.push_back({r, whole.first, static_cast<std::uint16_t>(c - 1), whole.kind});
  if (kind != 0) pieces.push_back({r, c, c, kind});
  if (c < whole.last) pieces.push_back({r, static_cast<std::uint16_t>(c + 1), whole.last, whole.kind});
  const auto at = runs_.erase(run);
  runs_.insert(at, pieces.begin(), pieces.end());
}

void CellSides::ForEachRun(
    const std::function<void(int row, int first, int last, const CellSide& side)>& visit) const {
  for (const Run& run : runs_) visit(static_cast<int>(run.row), run.first, run.last, kinds_[run.kind]);
}

}  // namespace xlsx
