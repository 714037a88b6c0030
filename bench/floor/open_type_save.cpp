// The floor of open + type + save of a large workbook: the same job written
// directly over libzip and libxml2's streaming reader, with no model. The
// first worksheet part is read node by node and written back as it came but
// for one cell, which takes the typed number; libzip puts the part back into
// the package and copies every other part as it is.
//   open_type_save_floor FILE CELL     types 4711 into CELL ("C25000") of the
//                                      first sheet and saves FILE; prints the
//                                      wall and CPU time and the peak memory
#include <libxml/xmlreader.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "process_usage.h"

namespace {

void Escape(std::string& out, const char* text, bool attribute) {
  for (const char* p = text; *p; ++p) switch (*p) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default:
        out += *p;
    }
}

const char* Text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The part written back from the reader, with cell's element replaced.
std::string Rewrite(const std::string& part, const std::string& cell) {
  xmlTextReaderPtr reader =
      xmlReaderForMemory(part.data(), static_cast<int>(part.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_COMPACT);
  if (!reader) throw std::runtime_error("the sheet cannot be read");
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  out.reserve(part.size() + 64);
  int status = xmlTextReaderRead(reader);
  while (status == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const char* name = Text(xmlTextReaderConstName(reader));
    if (type == XML_READER_TYPE_ELEMENT) {
      const bool empty = xmlTextReaderIsEmptyElement(reader);
      if (std::strcmp(Text(xmlTextReaderConstLocalName(reader)), "c") == 0) {
        xmlChar* r = xmlTextReaderGetAttribute(reader, BAD_CAST "r");
        const bool typed = r && cell == Text(r);
        xmlFree(r);
        if (typed) {
          xmlChar* s = xmlTextReaderGetAttribute(reader, BAD_CAST "s");
          out += "<c r=\"" + cell + "\"" + (s ? " s=\"" + std::string(Text(s)) + "\"" : "") +
                 "><v>4711</v></c>";
          xmlFree(s);
          status = xmlTextReaderNext(reader);
          continue;
        }
      }
      out += '<';
      out += name;
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        out += ' ';
        out += Text(xmlTextReaderConstName(reader));
        out += "=\"";
        Escape(out, Text(xmlTextReaderConstValue(reader)), true);
        out += '"';
      }
      xmlTextReaderMoveToElement(reader);
      out += empty ? "/>" : ">";
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      out += "</";
      out += name;
      out += '>';
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_WHITESPACE ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      Escape(out, Text(xmlTextReaderConstValue(reader)), false);
    }
    status = xmlTextReaderRead(reader);
  }
  xmlFreeTextReader(reader);
  if (status != 0) throw std::runtime_error("the sheet is not well-formed");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: open_type_save_floor FILE CELL\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = bench::CpuMs();
  int error = 0;
  zip_t* archive = zip_open(argv[1], 0, &error);
  if (!archive) {
    std::fprintf(stderr, "not a workbook: %s\n", argv[1]);
    return 1;
  }
  const char* part_name = "xl/worksheets/sheet1.xml";
  zip_stat_t st;
  zip_file_t* file =
      zip_stat(archive, part_name, 0, &st) == 0 ? zip_fopen(archive, part_name, 0) : nullptr;
  if (!file) {
    std::fprintf(stderr, "no first sheet in %s\n", argv[1]);
    return 1;
  }
  std::string part(st.size, '\0');
  const bool read = zip_fread(file, part.data(), st.size) == static_cast<zip_int64_t>(st.size);
  zip_fclose(file);
  try {
    if (!read) throw std::runtime_error("the sheet cannot be unpacked");
    std::string written = Rewrite(part, argv[2]);
    part = std::string();
    zip_source_t* source = zip_source_buffer(archive, written.data(), written.size(), 0);
    // Deflated at zlib's default level 6, as the stand-in packs. libzip keeps
    // its own default (9) for a replaced entry of the same method, so the
    // part goes in as a new entry (at the end of the package).
    const zip_int64_t old = zip_name_locate(archive, part_name, 0);
    const zip_int64_t index =
        source && old >= 0 && zip_delete(archive, static_cast<zip_uint64_t>(old)) == 0
            ? zip_file_add(archive, part_name, source, 0)
            : -1;
    if (index < 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) !=
            0 ||
        zip_close(archive) != 0)
      throw std::runtime_error(zip_strerror(archive));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    zip_discard(archive);
    return 1;
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("ms=%.1f cpu_ms=%.1f peak_kb=%ld\n", ms, bench::CpuMs() - cpu_start, bench::PeakKb());
  return 0;
}
