// Workbooks loaded from files and saved to them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "excel/xlsx/book_impl.h"
#include "excel/xlsx/workbook_io.h"
#include "platform/win/replacing_write.h"

namespace xlsx {

namespace {
std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

std::unique_ptr<Workbook> Workbook::LoadFromMemory(std::string_view bytes, const std::string& name,
                                                   const Limits& limits) {
  return WorkbookReader::Read(bytes, name, limits);
}

std::unique_ptr<Workbook> Workbook::Load(const std::string& path, const Limits& limits) {
  std::string name = BaseName(path);
  // A save in place that was killed: the old workbook again.
  win::RecoverInterruptedRewrite(path);
  // Not blocking: opening a FIFO for reading would wait for a writer forever;
  // it is refused below, as every file that is not a regular one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      throw Error(ErrorKind::NotFound, "'" + path + "' could not be found. Check the spelling of the file name, "
                                       "and verify that the file location is correct.");
    throw Error(ErrorKind::Io, "'" + path + "' cannot be opened: " + std::strerror(errno) + ".");
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw Error(ErrorKind::Io, "'" + path + "' is not a regular file (a folder, a FIFO or a device).");
  }
  if (static_cast<std::uint64_t>(st.st_size) > limits.max_file_size) {
    ::close(fd);
    throw Error(ErrorKind::TooLarge, "'" + path + "' is too large to be a workbook.");
  }
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  if (got != bytes.size()) throw Error(ErrorKind::Io, "'" + path + "' cannot be read.");
  auto book = WorkbookReader::Read(bytes, name, limits);
  book->impl_->name = name;
  return book;
}

std::string Workbook::SaveToMemory() const { return WorkbookWriter::Write(*this); }

void Workbook::Save(const std::string& path) const {
  const std::string bytes = WorkbookWriter::Write(*this);
  auto write = [&](int fd) {
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : ENOSPC;
      done += static_cast<std::size_t>(w);
    }
    return 0;
  };
  // The system's replacing write: the workbook is the old file or the whole
  // new one, whatever happens; links, mode and owner stay as they were.
  try {
    win::ReplaceFileContent(path, write);
  } catch (const win::ReplaceError& e) {
    if (e.reason() == win::ReplaceError::Reason::ReadOnly)
      throw Error(ErrorKind::Io, "'" + BaseName(path) +
                                     "' is read-only. To save a copy, click OK, then give the workbook a new name "
                                     "in the Save As dialog box.");
    throw Error(ErrorKind::Io, "'" + path + "' cannot be saved: " + std::strerror(e.error()) + ". The file is unchanged.");
  }
}

}  // namespace xlsx
