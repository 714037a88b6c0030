#pragma once
// JSON values kept on disk instead of in memory: each is appended to an
// unnamed temporary file as one line, and only where it lies is remembered
// (12 bytes a value), so that what a batch gathers about its files does not
// grow the memory of the process that gathers it. Values come in any order,
// each index once, and are read back in the order of the indices.
//
//   JsonSpool spool(files.size());
//   spool.Add(7, report);                       // in any order
//   spool.ForEach([](std::size_t index, const nlohmann::json& value) { ... });
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::check {

class JsonSpool {
 public:
  // count: the indices 0 .. count - 1. Throws std::system_error when no
  // temporary file can be made.
  explicit JsonSpool(std::size_t count);
  ~JsonSpool();
  JsonSpool(const JsonSpool&) = delete;
  JsonSpool& operator=(const JsonSpool&) = delete;

  // Keeps the value of index; false (and nothing kept) when the index is out
  // of range or already has one. Throws std::system_error when the
  // temporary file cannot be written.
  bool Add(std::size_t index, const nlohmann::json& value);
  bool Has(std::size_t index) const { return index < where_.size() && where_[index].length; }

  // The value of index (null when it has none).
  nlohmann::json At(std::size_t index) const;
  // The values kept, in the order of the indices.
  void ForEach(const std::function<void(std::size_t index, const nlohmann::json& value)>& visit) const;

 private:
  struct Place {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;  // 0: nothing kept
  };
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, CloseFile> file_;
  std::uint64_t end_ = 0;
  std::vector<Place> where_;
};

}  // namespace velmora::check
