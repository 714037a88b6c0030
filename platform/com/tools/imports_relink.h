#pragma once
// The platform's interface compiler (widl) cannot make a coclass implement
// an interface of an imported type library: it copies the interface into the
// library it compiles. So the IDL velcom-tlc writes lets the coclass
// implement a small anchor interface of its own instead, which derives from
// the imported one (that reference the compiler does record as an import),
// and RelinkImports then points the coclass at the import itself, in the
// compiled library (the platform's binary type library format, "MSFT").
#include <cstdint>
#include <string>
#include <vector>

#include "com/guid.h"

namespace velcom_tlc {

// The anchor of an imported interface that a coclass implements: an IID of
// the compiled library's own, made from the coclass's CLSID and the
// implemented interface's place among its interfaces.
com::GUID AnchorIid(const com::GUID& coclass, std::size_t impl_index);

struct Relink {
  com::GUID coclass;
  com::GUID anchor;
};

// Points each coclass's reference to its anchor at the anchor's parent (an
// imported interface). Empty on success, else what is wrong with the file.
std::string RelinkImports(std::vector<std::uint8_t>& tlb, const std::vector<Relink>& relinks);

}  // namespace velcom_tlc
