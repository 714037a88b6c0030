#include "excel/xls/biff_records.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "excel/object_model/rules.h"
#include "platform/win/code_page.h"

namespace xls {

namespace {

// Record numbers (the same in BIFF5 and BIFF8).
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kFilePass = 0x002F, kBoundSheet = 0x0085,
                        kDimensions = 0x0200, kFormula = 0x0006, kString = 0x0207, kBoolErr = 0x0205;
// BOF's substream types.
constexpr std::uint16_t kGlobals = 0x0005;

struct Record {
  std::size_t offset;  // of its header in the stream
  std::uint16_t id;
  std::string_view data;
};

std::uint16_t U16(std::string_view data, std::size_t at) {
  if (at + 2 > data.size()) throw DamagedStream("a record is shorter than its contents");
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    static_cast<unsigned char>(data[at + 1]) << 8);
}

std::uint32_t U32(std::string_view data, std::size_t at) {
  return U16(data, at) | static_cast<std::uint32_t>(U16(data, at + 2)) << 16;
}

double F64(std::string_view data, std::size_t at) {
  if (at + 8 > data.size()) throw DamagedStream("a record is shorter than its contents");
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The record whose header starts at offset; nothing at the stream's end.
std::optional<Record> RecordAt(std::string_view stream, std::size_t offset) {
  if (offset + 4 > stream.size()) return std::nullopt;
  const std::uint16_t id = U16(stream, offset), size = U16(stream, offset + 2);
  if (offset + 4 + size > stream.size()) throw DamagedStream("a record runs past the end of the workbook stream");
  return Record{offset, id, stream.substr(offset + 4, size)};
}

xlsx::Value ErrorValue(unsigned code) {
  const std::string text = excel::ErrorText(2000 + static_cast<int>(code));  // automation's codes are 2000 + BIFF's
  return xlsx::Value::Err(text.empty() ? "#N/A" : text);
}

// A STRING record's text: BIFF8 holds a count, a flag byte and Latin-1 or
// UTF-16 characters.
std::string StringResult(const Record& record, int version) {
  if (version != 8)
    throw DamagedStream("a formula's text result in an Excel 5.0/95 workbook is not read here");
  const std::uint16_t count = U16(record.data, 0);
  if (record.data.size() < 3) throw DamagedStream("a formula's text result is cut short");
  const bool wide = static_cast<unsigned char>(record.data[2]) & 0x01;
  const std::size_t bytes = static_cast<std::size_t>(count) * (wide ? 2 : 1);
  if (3 + bytes > record.data.size())
    throw DamagedStream("a formula's text result goes on in another record, which is not read here");
  std::u16string text;
  text.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    text.push_back(wide ? static_cast<char16_t>(U16(record.data, 3 + 2 * i))
                        : static_cast<char16_t>(static_cast<unsigned char>(record.data[3 + i])));
  return win::WideToUtf8(text);
}

// The FORMULA, STRING and BOOLERR records of one sheet's substream (its BOF
// at offset), up to the EOF that closes it; the substreams of charts
// embedded in it are stepped over.
void ReadSheetCells(std::string_view stream, std::size_t offset, int version, BiffSheet& sheet) {
  std::optional<Record> record = RecordAt(stream, offset);
  if (!record || record->id != kBof) throw DamagedStream("a sheet does not begin where the workbook says");
  int depth = 0;
  std::optional<BiffCell> awaiting_text;  // a formula whose text result comes in the next STRING
  for (; record; record = RecordAt(stream, record->offset + 4 + record->data.size())) {
    if (record->id == kBof) {
      ++depth;
      continue;
    }
    if (record->id == kEof) {
      if (--depth == 0) return;
      continue;
    }
    if (depth != 1) continue;
    const std::string_view d = record->data;
    switch (record->id) {
      case kDimensions: {  // first row, one past the last; first column, one past the last
        const std::uint64_t first_row = version == 8 ? U32(d, 0) : U16(d, 0);
        const std::uint64_t end_row = version == 8 ? U32(d, 4) : U16(d, 2);
        const std::size_t columns_at = version == 8 ? 8 : 4;
        const std::uint64_t first_column = U16(d, columns_at), end_column = U16(d, columns_at + 2);
        sheet.declared_cells = (end_row > first_row ? end_row - first_row : 0) *
                               (end_column > first_column ? end_column - first_column : 0);
        break;
      }
      case kFormula: {
        BiffCell cell{U16(d, 0), U16(d, 2), {}};
        if (U16(d, 12) != 0xFFFF) {
          cell.value = xlsx::Value::Number(F64(d, 6));
        } else {
          switch (static_cast<unsigned char>(d[6])) {
            case 0: awaiting_text = cell; continue;  // the text follows in a STRING record
            case 1: cell.value = xlsx::Value::Bool(d[8] != 0); break;
            case 2: cell.value = ErrorValue(static_cast<unsigned char>(d[8])); break;
            default: cell.value = xlsx::Value::Text(""); break;
          }
        }
        sheet.cells.push_back(std::move(cell));
        break;
      }
      case kString:
        if (awaiting_text) {
          awaiting_text->value = xlsx::Value::Text(StringResult(*record, version));
          sheet.cells.push_back(std::move(*awaiting_text));
          awaiting_text.reset();
        }
        break;
      case kBoolErr: {
        BiffCell cell{U16(d, 0), U16(d, 2), {}};
        if (d.size() < 8) throw DamagedStream("a Boolean or error cell is cut short");
        const unsigned value = static_cast<unsigned char>(d[6]);
        cell.value = d[7] ? ErrorValue(value) : xlsx::Value::Bool(value != 0);
        sheet.cells.push_back(std::move(cell));
        break;
      }
      default: break;
    }
  }
  throw DamagedStream("a sheet has no end");
}

}  // namespace

BiffFacts ReadBiffFacts(std::string_view stream) {
  BiffFacts facts;
  std::optional<Record> record = RecordAt(stream, 0);
  if (!record || record->id != kBof || U16(record->data, 2) != kGlobals)
    throw DamagedStream("the workbook stream does not begin with the workbook's globals");
  facts.version = U16(record->data, 0) == 0x0500 ? 5 : 8;
  std::vector<std::size_t> offsets;
  for (record = RecordAt(stream, 4 + record->data.size()); record && record->id != kEof;
       record = RecordAt(stream, record->offset + 4 + record->data.size())) {
    if (record->id == kFilePass) {
      facts.encrypted = true;
      return facts;
    }
    if (record->id == kBoundSheet) {
      BiffSheet sheet;
      if (record->data.size() < 6) throw DamagedStream("a sheet's entry is cut short");
      const unsigned state = static_cast<unsigned char>(record->data[4]) & 0x03;
      sheet.visibility = state == 0   ? xlsx::Visibility::Visible
                         : state == 1 ? xlsx::Visibility::Hidden
                                      : xlsx::Visibility::VeryHidden;
      switch (static_cast<unsigned char>(record->data[5])) {
        case 0: sheet.kind = SheetKind::Worksheet; break;
        case 1: sheet.kind = SheetKind::MacroSheet; break;
        case 2: sheet.kind = SheetKind::Chart; break;
        default: sheet.kind = SheetKind::Module; break;
      }
      offsets.push_back(U32(record->data, 0));
      facts.sheets.push_back(std::move(sheet));
    }
  }
  if (!record) throw DamagedStream("the workbook's globals have no end");
  // Each sheet's records end before the next sheet's begin, so no record is
  // read twice, whatever the offsets claim.
  std::vector<std::size_t> starts = offsets;
  std::sort(starts.begin(), starts.end());
  if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
    throw DamagedStream("two sheets begin at the same place");
  for (std::size_t i = 0; i < facts.sheets.size(); ++i) {
    if (facts.sheets[i].kind != SheetKind::Worksheet) continue;
    const auto next = std::upper_bound(starts.begin(), starts.end(), offsets[i]);
    const std::size_t end = next == starts.end() ? stream.size() : std::min(*next, stream.size());
    ReadSheetCells(stream.substr(0, end), offsets[i], facts.version, facts.sheets[i]);
  }
  return facts;
}

}  // namespace xls
