// What a host attaches to the application it made, whichever backend made it.
#include "excel/object_model/automation.h"

namespace excel {

namespace detail {
PrintPreviewHandler& PreviewHandler() {
  static PrintPreviewHandler handler;
  return handler;
}
}  // namespace detail

HRESULT SetCommandBars(_Application* app, com::IDispatch* bars) {
  com::ComPtr<IApplicationHost> host = com::QueryAs<IApplicationHost>(app);
  if (!host) return com::E_NOINTERFACE;
  return host->SetCommandBars(bars);
}

void SetPrintPreviewHandler(PrintPreviewHandler handler) { detail::PreviewHandler() = std::move(handler); }

}  // namespace excel
