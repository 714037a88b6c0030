// The platform's binary type library as far as RelinkImports reads it: a
// header of 0x54 bytes ("MSFT", the number of type infos at 0x20, flags at
// 0x14 whose bit 0x100 adds a 4-byte field after it), an array of the type
// infos' offsets, a directory of 15 segments {offset, length, -1, 0x0F}
// (type infos first, references fourth, GUIDs sixth), type infos of 0x64
// bytes (the kind in the low nibble of their first word, their GUID's offset
// at 0x2C, their first reference or parent at 0x54), references of 16
// bytes {reference, flags, custom data, next}, GUID entries of 24 bytes.
// A reference to an imported type has its low bit set.
#include "imports_relink.h"

#include <cstring>

#include "com/typeinfo.h"

namespace velcom_tlc {
namespace {

constexpr std::size_t kHeaderSize = 0x54;
constexpr std::size_t kTypeInfoSize = 0x64;
constexpr int kSegTypeInfo = 0, kSegReferences = 3, kSegGuid = 5, kSegments = 15;

class Image {
 public:
  explicit Image(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

  bool Has(std::size_t at, std::size_t size) const { return at <= bytes_.size() && size <= bytes_.size() - at; }
  std::int32_t Int(std::size_t at) const {
    std::int32_t v = 0;
    if (Has(at, 4)) std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  void SetInt(std::size_t at, std::int32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
  com::GUID Guid(std::size_t at) const {
    com::GUID g{};
    if (Has(at, sizeof g)) std::memcpy(&g, bytes_.data() + at, sizeof g);
    return g;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

com::GUID AnchorIid(const com::GUID& coclass, std::size_t impl_index) {
  com::GUID anchor = coclass;
  anchor.Data4[7] = static_cast<unsigned char>(anchor.Data4[7] ^ (0x80 | (impl_index & 0x7F)));
  return anchor;
}

std::string RelinkImports(std::vector<std::uint8_t>& tlb, const std::vector<Relink>& relinks) {
  Image image(tlb);
  if (!image.Has(0, kHeaderSize) || std::memcmp(tlb.data(), "MSFT", 4) != 0) return "not a compiled type library";
  const std::int32_t count = image.Int(0x20);
  std::size_t offsets = kHeaderSize + ((image.Int(0x14) & 0x100) ? 4 : 0);
  if (count < 0 || !image.Has(offsets, static_cast<std::size_t>(count) * 4 + kSegments * 16))
    return "the type library is cut short";
  const std::size_t directory = offsets + static_cast<std::size_t>(count) * 4;
  auto segment = [&](int index) { return static_cast<std::size_t>(image.Int(directory + index * 16)); };

  struct Found {
    std::size_t entry = 0;
    std::int32_t offset = -1;
  };
  auto find = [&](const com::GUID& guid, int kind) {
    Found found;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t offset = image.Int(offsets + static_cast<std::size_t>(i) * 4);
      const std::size_t entry = segment(kSegTypeInfo) + static_cast<std::size_t>(offset);
      if (!image.Has(entry, kTypeInfoSize)) continue;
      if ((image.Int(entry) & 0xF) != kind) continue;
      if (image.Guid(segment(kSegGuid) + static_cast<std::size_t>(image.Int(entry + 0x2C))) == guid)
        return Found{entry, offset};
    }
    return found;
  };

  for (const Relink& relink : relinks) {
    const Found coclass = find(relink.coclass, com::TKIND_COCLASS);
    const Found anchor = find(relink.anchor, com::TKIND_INTERFACE);
    if (coclass.offset < 0 || anchor.offset < 0) return "a coclass or its anchor is missing";
    const std::int32_t imported = image.Int(anchor.entry + 0x54);
    if (!(imported & 1)) return "the anchor does not derive from an imported interface";
    bool relinked = false;
    std::int32_t reference = image.Int(coclass.entry + 0x54);
    for (int guard = 0; reference >= 0 && guard < 64; ++guard) {
      const std::size_t record = segment(kSegReferences) + static_cast<std::size_t>(reference);
      if (!image.Has(record, 16)) return "a reference lies outside the file";
      if (image.Int(record) == anchor.offset) {
        image.SetInt(record, imported);
        relinked = true;
      }
      reference = image.Int(record + 12);
    }
    if (!relinked) return "the coclass does not implement its anchor";
  }
  return {};
}

}  // namespace velcom_tlc
