#include "host/check/json_spool.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace velmora::check {

namespace {
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno ? errno : EIO, std::generic_category(), what);
}
}  // namespace

JsonSpool::JsonSpool(std::size_t count) : file_(std::tmpfile()), where_(count) {
  if (!file_) ThrowErrno("the temporary file of the reports cannot be made");
}

JsonSpool::~JsonSpool() = default;

bool JsonSpool::Add(std::size_t index, const nlohmann::json& value) {
  if (index >= where_.size() || Has(index)) return false;
  const std::string line = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (std::fseek(file_.get(), static_cast<long>(end_), SEEK_SET) != 0 ||
      std::fwrite(line.data(), 1, line.size(), file_.get()) != line.size())
    ThrowErrno("the temporary file of the reports cannot be written");
  where_[index] = {end_, static_cast<std::uint32_t>(line.size())};
  end_ += line.size();
  return true;
}

nlohmann::json JsonSpool::At(std::size_t index) const {
  if (!Has(index)) return nullptr;
  std::string line(where_[index].length, '\0');
  if (std::fseek(file_.get(), static_cast<long>(where_[index].offset), SEEK_SET) != 0 ||
      std::fread(line.data(), 1, line.size(), file_.get()) != line.size())
    ThrowErrno("the temporary file of the reports cannot be read");
  return nlohmann::json::parse(line);
}

void JsonSpool::ForEach(const std::function<void(std::size_t, const nlohmann::json&)>& visit) const {
  for (std::size_t index = 0; index < where_.size(); ++index)
    if (Has(index)) visit(index, At(index));
}

}  // namespace velmora::check
