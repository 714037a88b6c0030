// The zip package of a workbook, read with libzip and written with zlib.
#include "excel/xlsx/package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "excel/xlsx/internal.h"

namespace xlsx {

namespace {

// A worksheet part, by the name every writer gives it.
bool IsSheetPart(const std::string& part) {
  std::string lower = Lower(part);
  return lower.find("worksheets/") != std::string::npos && EndsWith(lower, ".xml");
}

}  // namespace

const std::string* FindPart(const Parts& parts, const std::string& name) {
  for (const auto& p : parts)
    if (p.first == name) return &p.second;
  std::string lower = Lower(name);
  for (const auto& p : parts)
    if (Lower(p.first) == lower) return &p.second;
  return nullptr;
}

Parts Unzip(std::string_view bytes, const std::string& name, const Limits& limits) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) throw Error(ErrorKind::Io, "Out of memory while reading '" + name + "'.");
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!za) {
    std::string why = zip_error_strerror(&err);
    zip_source_free(src);
    zip_error_fini(&err);
    throw Error(ErrorKind::NotPackage, "'" + name + "' cannot be opened: the file is damaged (" + why +
                                           ") or is not an Excel workbook (.xlsx).");
  }
  struct Closer {
    zip_t* za;
    ~Closer() { zip_discard(za); }
  } closer{za};
  zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0 || static_cast<std::uint64_t>(n) > limits.max_parts)
    throw Error(ErrorKind::TooLarge, "'" + name + "' holds too many parts (" + std::to_string(n) +
                                         ") to be a workbook.");
  Parts parts;
  std::set<std::string> names;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
      throw Error(ErrorKind::NotPackage, "'" + name + "' is damaged: an entry of its zip directory cannot be read.");
    std::string entry = st.name;
    if (!entry.empty() && entry.back() == '/') continue;
    if (!names.insert(Lower(entry)).second)
      throw Error(ErrorKind::Malformed, "'" + name + "' is damaged: the part " + entry + " occurs twice.");
    std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    std::uint64_t comp = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    std::string limit;
    if (size > limits.max_part_size)
      limit = std::to_string(limits.max_part_size) + " bytes for one part";
    else if (total + size > limits.max_total_size)
      limit = std::to_string(limits.max_total_size) + " bytes for all parts";
    else if (size > (1u << 20) && comp * limits.max_ratio < size)
      limit = std::to_string(limits.max_ratio) + " times a part's packed size";
    if (!limit.empty()) {
      std::string what = "'" + name + "' cannot be opened: the part " + entry + " would unpack to " +
                         std::to_string(size) + " bytes, ";
      // A sheet that large is a real workbook beyond what is read here; anything else is suspect.
      what += IsSheetPart(entry) ? "beyond this system's limit of " + limit + "."
                                 : "beyond what a workbook needs (a zip bomb?).";
      throw Error(ErrorKind::TooLarge, what);
    }
    total += size;
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!f)
      throw Error(ErrorKind::NotPackage, "'" + name + "' is damaged: the part " + entry + " cannot be read (" +
                                             zip_strerror(za) + ").");
    std::string data;
    data.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    bool failed = false;
    for (;;) {
      if (got == data.size()) break;  // more than declared
      zip_int64_t r = zip_fread(f, data.data() + got, data.size() - got);
      if (r < 0) { failed = true; break; }
      if (r == 0) break;
      got += static_cast<std::size_t>(r);
    }
    std::string why = failed ? zip_file_strerror(f) : "";
    zip_fclose(f);
    if (failed)
      throw Error(ErrorKind::NotPackage, "'" + name + "' is damaged: the part " + entry + " cannot be unpacked (" +
                                             why + ").");
    if (got != size)
      throw Error(ErrorKind::NotPackage, "'" + name + "' is damaged: the part " + entry +
                                             " does not have the size its directory gives.");
    data.resize(got);
    parts.emplace_back(std::move(entry), std::move(data));
  }
  return parts;
}

// The package written with zlib directly: one deflate stream reused for
// every part (a fresh one per part costs more than the compression).
std::string Zip(const std::vector<std::pair<std::string, const std::string*>>& parts) {
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Error(ErrorKind::Io, "The workbook cannot be packed: out of memory.");
  struct Closer {
    z_stream* zs;
    ~Closer() { deflateEnd(zs); }
  } closer{&zs};
  auto put16 = [](std::string& o, unsigned v) {
    o += static_cast<char>(v & 0xFF);
    o += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::string& o, std::uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
  };
  const unsigned kTime = 0, kDate = (0 << 9) | (1 << 5) | 2;  // 2 January 1980, as other writers do
  std::string out, central;
  std::size_t total = 0;
  for (const auto& p : parts) total += p.second->size();
  out.reserve(total / 3 + 4096);
  // Packed straight into the package, in pieces: a buffer of a part's
  // packed bound would cost as much memory as the part.
  std::vector<char> piece(1 << 16);
  for (const auto& [name, data] : parts) {
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data->data()), static_cast<uInt>(data->size())));
    bool utf8 = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    unsigned flags = utf8 ? 0x0800 : 0;
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, flags);
    put16(out, 8);
    put16(out, kTime);
    put16(out, kDate);
    put32(out, crc);
    const std::size_t packed_size_at = out.size();
    put32(out, 0);  // the packed size, known below
    put32(out, static_cast<std::uint32_t>(data->size()));
    put16(out, static_cast<unsigned>(name.size()));
    put16(out, 0);
    out += name;
    const std::size_t packed_start = out.size();
    deflateReset(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data->data()));
    zs.avail_in = static_cast<uInt>(data->size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
      zs.next_out = reinterpret_cast<Bytef*>(piece.data());
      zs.avail_out = static_cast<uInt>(piece.size());
      status = deflate(&zs, Z_FINISH);
      if (status != Z_OK && status != Z_STREAM_END)
        throw Error(ErrorKind::Io, "The workbook cannot be packed.");
      out.append(piece.data(), piece.size() - zs.avail_out);
    }
    const std::size_t packed_size = out.size() - packed_start;
    for (int i = 0; i < 4; ++i)
      out[packed_size_at + static_cast<std::size_t>(i)] =
          static_cast<char>((packed_size >> (8 * i)) & 0xFF);
    put32(central, 0x02014B50);
    put16(central, 20);
    put16(central, 20);
    put16(central, flags);
    put16(central, 8);
    put16(central, kTime);
    put16(central, kDate);
    put32(central, crc);
    put32(central, static_cast<std::uint32_t>(packed_size));
    put32(central, static_cast<std::uint32_t>(data->size()));
    put16(central, static_cast<unsigned>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += name;
  }
  std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(parts.size()));
  put16(out, static_cast<unsigned>(parts.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

}  // namespace xlsx
