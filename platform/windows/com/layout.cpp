// This system's automation structures are handed to the platform as they
// are: their sizes and the places of their fields are the platform's.
#include <cstddef>

#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/safearray.h"
#include "com/typeinfo.h"
#include "com/variant.h"
#include "platform/windows/windows_api.h"

#define VELMORA_SAME_LAYOUT(ours, theirs, ...) \
  static_assert(sizeof(ours) == sizeof(theirs) && alignof(ours) == alignof(theirs), #ours)
#define VELMORA_SAME_FIELD(ours, theirs, field) \
  static_assert(offsetof(ours, field) == offsetof(theirs, field), #ours "." #field)

VELMORA_SAME_LAYOUT(com::GUID, ::GUID);
VELMORA_SAME_LAYOUT(com::VARIANT, ::VARIANT);
VELMORA_SAME_FIELD(com::VARIANT, ::VARIANT, lVal);
VELMORA_SAME_FIELD(com::VARIANT, ::VARIANT, byref);
VELMORA_SAME_LAYOUT(com::DISPPARAMS, ::DISPPARAMS);
VELMORA_SAME_FIELD(com::DISPPARAMS, ::DISPPARAMS, rgdispidNamedArgs);
VELMORA_SAME_FIELD(com::DISPPARAMS, ::DISPPARAMS, cArgs);
VELMORA_SAME_FIELD(com::DISPPARAMS, ::DISPPARAMS, cNamedArgs);
VELMORA_SAME_LAYOUT(com::EXCEPINFO, ::EXCEPINFO);
VELMORA_SAME_FIELD(com::EXCEPINFO, ::EXCEPINFO, bstrSource);
VELMORA_SAME_FIELD(com::EXCEPINFO, ::EXCEPINFO, bstrDescription);
VELMORA_SAME_FIELD(com::EXCEPINFO, ::EXCEPINFO, pfnDeferredFillIn);
VELMORA_SAME_FIELD(com::EXCEPINFO, ::EXCEPINFO, scode);
VELMORA_SAME_LAYOUT(com::SAFEARRAYBOUND, ::SAFEARRAYBOUND);
VELMORA_SAME_LAYOUT(com::SAFEARRAY, ::SAFEARRAY);
VELMORA_SAME_FIELD(com::SAFEARRAY, ::SAFEARRAY, pvData);
VELMORA_SAME_FIELD(com::SAFEARRAY, ::SAFEARRAY, rgsabound);
VELMORA_SAME_LAYOUT(com::TYPEDESC, ::TYPEDESC);
VELMORA_SAME_LAYOUT(com::ELEMDESC, ::ELEMDESC);
VELMORA_SAME_LAYOUT(com::FUNCDESC, ::FUNCDESC);
VELMORA_SAME_FIELD(com::FUNCDESC, ::FUNCDESC, invkind);
VELMORA_SAME_FIELD(com::FUNCDESC, ::FUNCDESC, oVft);
VELMORA_SAME_FIELD(com::FUNCDESC, ::FUNCDESC, elemdescFunc);
VELMORA_SAME_FIELD(com::FUNCDESC, ::FUNCDESC, wFuncFlags);
VELMORA_SAME_LAYOUT(com::VARDESC, ::VARDESC);
VELMORA_SAME_LAYOUT(com::TYPEATTR, ::TYPEATTR);
VELMORA_SAME_FIELD(com::TYPEATTR, ::TYPEATTR, typekind);
VELMORA_SAME_FIELD(com::TYPEATTR, ::TYPEATTR, cImplTypes);
VELMORA_SAME_FIELD(com::TYPEATTR, ::TYPEATTR, wTypeFlags);
VELMORA_SAME_FIELD(com::TYPEATTR, ::TYPEATTR, wMajorVerNum);
VELMORA_SAME_FIELD(com::TYPEATTR, ::TYPEATTR, idldescType);
VELMORA_SAME_LAYOUT(com::TLIBATTR, ::TLIBATTR);
VELMORA_SAME_FIELD(com::TLIBATTR, ::TLIBATTR, syskind);
VELMORA_SAME_FIELD(com::TLIBATTR, ::TLIBATTR, wLibFlags);
