// The extension's UNO services, in the component library velmora.oxt
// carries:
// - org.velmora.office.WindowJob, the job Jobs.xcu runs on OnViewCreated:
//   the document's new window is handed to the session (office_session.h);
// - org.velmora.office.ClickHandler, the protocol handler ProtocolHandler.xcu
//   registers for "vnd.velmora:*": a click on one of the add-in's toolbar
//   buttons or menu entries fires that control's Click.
#include <uno/lbnames.h>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/DispatchDescriptor.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatch.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XInitialization.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase4.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <iostream>

#include "office_session.h"
#include "platform/uno/uno_text.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using ::rtl::OUString;

namespace velmora::office_host {
namespace {

constexpr char kJobName[] = "org.velmora.office.WindowJob";
constexpr char kHandlerName[] = "org.velmora.office.ClickHandler";

// Errors stop here: LibreOffice must not see our exceptions.
template <class F>
void Guarded(const char* what, F&& step) {
  try {
    step();
  } catch (const css::uno::Exception& error) {
    std::cerr << "velmora: " << what << ": " << error.Message.toUtf8().getStr() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "velmora: " << what << ": " << error.what() << "\n";
  }
}

class WindowJob : public ::cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
 public:
  explicit WindowJob(const Reference<css::uno::XComponentContext>& context) : context_(context) {}

  css::uno::Any SAL_CALL execute(const Sequence<css::beans::NamedValue>& arguments) override {
    Reference<css::frame::XModel> model;
    for (const auto& argument : arguments) {
      if (argument.Name != "Environment") continue;
      Sequence<css::beans::NamedValue> environment;
      argument.Value >>= environment;
      for (const auto& value : environment)
        if (value.Name == "Model") value.Value >>= model;
    }
    Reference<css::frame::XController> controller =
        model.is() ? model->getCurrentController() : nullptr;
    if (controller.is()) {
      Reference<css::frame::XFrame> frame = controller->getFrame();
      Guarded("a window could not be given the add-in",
              [&] { OfficeSession::Get().WindowOpened(context_, frame); });
    }
    return css::uno::Any();
  }

  OUString SAL_CALL getImplementationName() override { return kJobName; }
  sal_Bool SAL_CALL supportsService(const OUString& name) override {
    return ::cppu::supportsService(this, name);
  }
  Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return Services(); }
  static Sequence<OUString> Services() { return Sequence<OUString>(&kJobService, 1); }

 private:
  static inline const OUString kJobService = "com.sun.star.task.Job";
  Reference<css::uno::XComponentContext> context_;
};

class ClickHandler
    : public ::cppu::WeakImplHelper4<css::frame::XDispatchProvider, css::frame::XDispatch,
                                     css::lang::XInitialization, css::lang::XServiceInfo> {
 public:
  explicit ClickHandler(const Reference<css::uno::XComponentContext>&) {}

  Reference<css::frame::XDispatch> SAL_CALL queryDispatch(const css::util::URL& url,
                                                          const OUString&, sal_Int32) override {
    return url.Complete.startsWith("vnd.velmora:") ? this : nullptr;
  }
  Sequence<Reference<css::frame::XDispatch>> SAL_CALL
  queryDispatches(const Sequence<css::frame::DispatchDescriptor>& requests) override {
    Sequence<Reference<css::frame::XDispatch>> dispatches(requests.getLength());
    for (sal_Int32 i = 0; i < requests.getLength(); ++i)
      dispatches.getArray()[i] =
          queryDispatch(requests[i].FeatureURL, requests[i].FrameName, requests[i].SearchFlags);
    return dispatches;
  }

  void SAL_CALL dispatch(const css::util::URL& url,
                         const Sequence<css::beans::PropertyValue>&) override {
    Guarded("a click could not be carried out",
            [&] { OfficeSession::Get().Click(lo::ToU16(url.Complete)); });
  }
  // The entries can be clicked while no command of the add-in runs.
  void SAL_CALL addStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                  const css::util::URL& url) override {
    Guarded("an entry's state could not be told", [&] {
      OfficeSession::Get().AddStatusListener(listener, url,
                                             static_cast<css::frame::XDispatch*>(this));
    });
  }
  void SAL_CALL removeStatusListener(const Reference<css::frame::XStatusListener>& listener,
                                     const css::util::URL& url) override {
    OfficeSession::Get().RemoveStatusListener(listener, url);
  }

  void SAL_CALL initialize(const Sequence<css::uno::Any>&) override {}

  OUString SAL_CALL getImplementationName() override { return kHandlerName; }
  sal_Bool SAL_CALL supportsService(const OUString& name) override {
    return ::cppu::supportsService(this, name);
  }
  Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return Services(); }
  static Sequence<OUString> Services() { return Sequence<OUString>(&kHandlerService, 1); }

 private:
  static inline const OUString kHandlerService = "com.sun.star.frame.ProtocolHandler";
};

template <class T>
Reference<css::uno::XInterface> SAL_CALL
Create(const Reference<css::uno::XComponentContext>& context) {
  return static_cast<::cppu::OWeakObject*>(new T(context));
}
OUString SAL_CALL JobName() { return kJobName; }
OUString SAL_CALL HandlerName() { return kHandlerName; }

const ::cppu::ImplementationEntry kEntries[] = {
    {Create<WindowJob>, JobName, WindowJob::Services, ::cppu::createSingleComponentFactory, nullptr,
     0},
    {Create<ClickHandler>, HandlerName, ClickHandler::Services,
     ::cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0}};

}  // namespace
}  // namespace velmora::office_host

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation,
                                                                    void* service_manager,
                                                                    void* registry_key) {
  return ::cppu::component_getFactoryHelper(implementation, service_manager, registry_key,
                                            velmora::office_host::kEntries);
}

extern "C" SAL_DLLPUBLIC_EXPORT void SAL_CALL
component_getImplementationEnvironment(const char** environment, uno_Environment**) {
  *environment = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}
