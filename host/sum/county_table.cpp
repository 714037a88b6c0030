#include "host/sum/county_table.h"

#include <algorithm>

namespace velmora::sum {

void CountyTable::Add(const std::vector<Figure>& figures) {
  ++returns_;
  for (std::size_t i = 0; i < figures.size() && i < sums_.size(); ++i) {
    if (!figures[i].open) continue;
    ++open_[i];
    if (figures[i].typed) {
      typed_[i] = true;
      sums_[i] += figures[i].value;
    }
  }
}

void LargestContributions::Add(const std::string& school, const Decimal& value) {
  // Ties keep the earlier school first.
  const auto at = std::upper_bound(largest_.begin(), largest_.end(), value,
                                   [](const Decimal& v, const Contribution& c) { return v > c.value; });
  largest_.insert(at, {school, value});
  if (largest_.size() > keep_) {
    others_ += largest_.back().value;
    ++other_count_;
    largest_.pop_back();
  }
}

}  // namespace velmora::sum
