/*
 * Finds a section named .velres.<type>.<id> in a 64-bit little-endian ELF image and copies its
 * bytes out. LoadLibraryResource maps the library file read-only through MappedFile and passes the
 * mapping to FindResourceInImage. That function first checks the ELF header, then the section
 * table and the section-name table against the mapped size, before it reads any name or data. The
 * mapping lives only for the length of the call, so the result is always a copy.
 */
#include "com/resource.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/win/path.h"

namespace com {

namespace {

// A file mapped read-only into memory. Only the pages looked at are read
// from the disk: the headers, the section names and the section wanted, not
// the code and debugging information that make up most of a library.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      size_ = static_cast<std::size_t>(status.st_size);
      // mmap refuses a zero length, so an empty file points at kNothing instead. data() is then
      // non-null, the file counts as opened, and the search reports the format as unsupported.
      void* address = size_ ? ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0) : &kNothing;
      if (address != MAP_FAILED) data_ = static_cast<const std::uint8_t*>(address);
    }
    ::close(fd);
  }
  ~MappedFile() {
    // The size_ test keeps munmap away from kNothing, which is not a mapping.
    if (data_ && size_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Nothing when the file could not be opened and mapped.
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  static inline std::uint8_t kNothing = 0;  // what an empty file maps to
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

HRESULT FindResourceInImage(const std::uint8_t* image, std::size_t size, const std::string& type, int id,
                            std::vector<std::uint8_t>* data) {
  if (!image || !data) return E_POINTER;
  // The size test comes before the memcpy, so the header copy never reads past the image.
  if (size < sizeof(Elf64_Ehdr) || std::memcmp(image, ELFMAG, SELFMAG) != 0) return TYPE_E_UNSUPFORMAT;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image, sizeof eh);
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB) return TYPE_E_UNSUPFORMAT;
  // e_shstrndx must lie inside the table, because the section-name header is fetched by that
  // index.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum) return TYPE_E_UNSUPFORMAT;
  // The bound is written as a subtraction so it cannot overflow. For example, with e_shoff 100,
  // size 1000 and 20 headers of 64 bytes, 1280 is more than 900 and the image is rejected.
  if (eh.e_shoff > size || static_cast<std::uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr) > size - eh.e_shoff)
    return TYPE_E_UNSUPFORMAT;
  auto section = [&](unsigned i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, image + eh.e_shoff + static_cast<std::uint64_t>(i) * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  };
  auto inside = [&](const Elf64_Shdr& sh) {
    // SHT_NOBITS sections occupy no file bytes, so their offset and size need no bounds check.
    return sh.sh_type == SHT_NOBITS || (sh.sh_offset <= size && sh.sh_size <= size - sh.sh_offset);
  };
  Elf64_Shdr names = section(eh.e_shstrndx);
  if (names.sh_type != SHT_STRTAB || !inside(names)) return TYPE_E_UNSUPFORMAT;
  const std::string wanted = ".velres." + type + "." + std::to_string(id);
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh = section(i);
    // A name must start inside the string table and end with a 0 inside it. strnlen returning room
    // means no terminator was found, so that section is skipped rather than read past the table.
    if (sh.sh_name >= names.sh_size) continue;
    const char* name = reinterpret_cast<const char*>(image + names.sh_offset + sh.sh_name);
    std::size_t room = names.sh_size - sh.sh_name;
    if (strnlen(name, room) == room || wanted != name) continue;
    // A section with the wanted name that holds no file data, or lies outside the image, ends the
    // search with an error instead of continuing.
    if (sh.sh_type != SHT_PROGBITS || !inside(sh)) return TYPE_E_UNSUPFORMAT;
    data->assign(image + sh.sh_offset, image + sh.sh_offset + sh.sh_size);
    return S_OK;
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT LoadLibraryResource(const std::string& ansi_path, const std::string& type, int id, std::vector<std::uint8_t>* data) {
  if (!data) return E_POINTER;
  const MappedFile file(win::ToSystemPath(ansi_path));
  // Every open, fstat or mmap failure, and any path that is not a regular file, is reported as
  // file not found.
  if (!file.data()) return HResultFromWin32(ERROR_FILE_NOT_FOUND);
  return FindResourceInImage(file.data(), file.size(), type, id, data);
}

}  // namespace com
