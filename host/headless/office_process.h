#pragma once
// Inside libvelmora_headless.so: soffice.bin in headless mode with a user
// installation of its own (a temporary folder with the settings it needs:
// no lock files of its own, no recovery) and a pipe of its own, reached
// over URP. A fresh user installation makes LibreOffice ask to be started
// again once (exit status 81), which is done. The process gets SIGKILL when
// the one that started it dies; Stop (and the destructor) terminates it,
// kills it by its pid after 10 s, and removes the folder. Folders left by
// processes that were killed are removed by the next start.
//
// Thread: the thread that made it.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace velmora::headless {

inline constexpr char kProgramFolder[] = VELMORA_LIBREOFFICE_PROGRAM_DIR;

class OfficeProcess {
 public:
  // Starts and connects; throws std::runtime_error with the reason.
  OfficeProcess();
  ~OfficeProcess();
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // The office's component context, over the bridge.
  const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& Context() const {
    return context_;
  }
  pid_t Pid() const { return pid_; }
  // False once soffice.bin has ended (a crash; it is then reaped) or its
  // bridge is gone.
  bool Running();
  void Stop();

 private:
  void Launch();
  void Connect();

  std::filesystem::path profile_;
  std::string pipe_;
  pid_t pid_ = -1;
  com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> context_;
};

}  // namespace velmora::headless
