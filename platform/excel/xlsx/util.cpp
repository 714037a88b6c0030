// Small helpers of the .xlsx model: UTF conversions, base64, XML text,
// numbers as the parts write them, libxml2.
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include "excel/xlsx/internal.h"

namespace xlsx {

namespace {
// Decodes one UTF-8 character at s[i]; invalid bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0xFFFD;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHex(char c) { return std::strchr("0123456789abcdefABCDEF", c) != nullptr && c != 0; }
}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = NextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kB64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  out.clear();
  unsigned v = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const char* p = std::strchr(kB64, c);
    if (!p || c == 0) return false;
    v = (v << 6) | static_cast<unsigned>(p - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xFF);
    }
  }
  return true;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t cp = NextCodePoint(text, i);
    switch (cp) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"':
        if (attribute) { out += "&quot;"; continue; }
        break;
      case '\t':
      case '\n':
        if (attribute) { out += cp == '\t' ? "&#9;" : "&#10;"; continue; }
        out += static_cast<char>(cp);
        continue;
      case '_':
        // A literal "_xHHHH_" would be read as an escape: escape its underscore.
        if (i + 5 < text.size() + 0 && text[i] == 'x' && IsHex(text[i + 1]) && IsHex(text[i + 2]) &&
            IsHex(text[i + 3]) && IsHex(text[i + 4]) && i + 5 < text.size() && text[i + 5] == '_') {
          out += "_x005F_";
          continue;
        }
        break;
      default: break;
    }
    if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) {
      char buf[10];
      std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(cp));
      out += buf;
    } else if (cp == 0xFFFD && !(text.substr(start, i - start) == "\xEF\xBF\xBD")) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.data() + start, i - start);
    }
  }
}

std::string DecodeExcelEscapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() + 0 + 0 && text[i + 1] == 'x' && IsHex(text[i + 2]) &&
        IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) && text[i + 6] == '_') {
      char32_t cp = static_cast<char32_t>(std::strtoul(std::string(text.substr(i + 2, 4)).c_str(), nullptr, 16));
      if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
      AppendUtf8(out, cp);
      i += 6;
    } else {
      out += text[i];
    }
  }
  return out;
}

const char* LocalName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

bool Is(const xmlNode* node, const char* local_name) {
  return node && node->type == XML_ELEMENT_NODE && std::strcmp(LocalName(node), local_name) == 0;
}

xmlNode* FirstChild(xmlNode* parent, const char* local_name) {
  if (!parent) return nullptr;
  for (xmlNode* c = parent->children; c; c = c->next)
    if (Is(c, local_name)) return c;
  return nullptr;
}

static xmlAttr* FindAttr(const xmlNode* node, const char* local_name) {
  if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
  for (xmlAttr* a = node->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), local_name) == 0) return a;
  return nullptr;
}

std::string Attr(const xmlNode* node, const char* local_name) {
  xmlAttr* a = FindAttr(node, local_name);
  if (!a || !a->children) return {};
  std::string out;
  for (xmlNode* t = a->children; t; t = t->next)
    if (t->content) out += reinterpret_cast<const char*>(t->content);
  return out;
}

bool HasAttr(const xmlNode* node, const char* local_name) { return FindAttr(node, local_name) != nullptr; }

bool BoolAttr(const xmlNode* node, const char* local_name, bool fallback) {
  if (!HasAttr(node, local_name)) return fallback;
  std::string v = Attr(node, local_name);
  return v == "1" || v == "true" || v == "on";
}

std::string NodeText(const xmlNode* node) {
  std::string out;
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      out += NodeText(c);
    }
  }
  return out;
}

void AppendNode(std::string& out, xmlDoc* doc, xmlNode* node) {
  xmlBuffer* buf = xmlBufferCreate();
  xmlNodeDump(buf, doc, node, 0, 0);
  out.append(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
}

namespace {
// A document type declaration in the prolog. Refused before parsing, since
// the parser runs without its guards for huge documents.
bool HasDoctype(std::string_view bytes) {
  for (std::size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    std::string_view rest = bytes.substr(at);
    if (rest.substr(0, 2) == "<?") {
      at = bytes.find("?>", at);
    } else if (rest.substr(0, 4) == "<!--") {
      at = bytes.find("-->", at);
    } else {
      return rest.substr(0, 9) == "<!DOCTYPE";
    }
    if (at == std::string_view::npos) return false;
  }
  return false;
}

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                              XML_PARSE_COMPACT |
                              // Real sheets pass libxml2's guard of 10 MB text nodes and deep
                              // lookups; the package's own Limits bound the sizes.
                              XML_PARSE_HUGE;

std::string DoctypeMessage(const std::string& part_name) {
  return "The part " + part_name +
         " carries a document type declaration, which a workbook never has.";
}

std::string NotWellFormed(const std::string& part_name, const xmlError* e) {
  std::string message = "The part " + part_name + " is not well-formed XML";
  if (e && e->message) {
    std::string m = e->message;
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    message += " (line " + std::to_string(e->line) + ": " + m + ")";
  }
  return message + ".";
}
}  // namespace

xmlDoc* ParseXml(std::string_view bytes, const std::string& part_name) {
  if (bytes.size() > 0x7FFFFFFF) throw Error(ErrorKind::TooLarge, "The part " + part_name + " is too large.");
  if (HasDoctype(bytes)) throw Error(ErrorKind::Malformed, DoctypeMessage(part_name));
  xmlParserCtxt* ctxt = xmlNewParserCtxt();
  if (!ctxt) throw Error(ErrorKind::Io, "Out of memory while reading " + part_name + ".");
  xmlDoc* doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()),
                                  part_name.c_str(), nullptr, kParseOptions);
  std::string message;
  if (!doc || !ctxt->wellFormed) {
    message = NotWellFormed(part_name, xmlCtxtGetLastError(ctxt));
  } else if (doc->intSubset || doc->extSubset) {
    message = DoctypeMessage(part_name);
  } else if (!xmlDocGetRootElement(doc)) {
    message = "The part " + part_name + " is empty.";
  }
  xmlFreeParserCtxt(ctxt);
  if (!message.empty()) {
    if (doc) xmlFreeDoc(doc);
    throw Error(ErrorKind::Malformed, message);
  }
  return doc;
}

// ---------------------------------------------------------------- part names

std::string DirOf(const std::string& part) {
  auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target resolved against the folder of its source part.
std::string Resolve(const std::string& source_dir, const std::string& target) {
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : source_dir + target;
  std::vector<std::string> segs;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    std::string seg =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") {
      if (!segs.empty()) segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (auto& s : segs) out += (out.empty() ? "" : "/") + s;
  return out;
}

std::string RelsPartOf(const std::string& part) {
  return DirOf(part) + "_rels/" + part.substr(DirOf(part).size()) + ".rels";
}

XmlReader::XmlReader(std::string_view bytes, const std::string& part_name) : part_(part_name) {
  if (bytes.size() > 0x7FFFFFFF)
    throw Error(ErrorKind::TooLarge, "The part " + part_name + " is too large.");
  if (HasDoctype(bytes)) throw Error(ErrorKind::Malformed, DoctypeMessage(part_name));
  reader_ = xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), part_name.c_str(),
                               nullptr, kParseOptions);
  if (!reader_) throw Error(ErrorKind::Io, "Out of memory while reading " + part_name + ".");
  xmlTextReaderSetStructuredErrorHandler(
      reader_,
      [](void* self, xmlError* e) {
        auto& error = static_cast<XmlReader*>(self)->error_;
        // Only what ends the parse: a namespace error (an undeclared
        // prefix) is no reason to refuse a sheet the parser reads on.
        if (error.empty() && e && e->level == XML_ERR_FATAL)
          error = NotWellFormed(static_cast<XmlReader*>(self)->part_, e);
      },
      this);
}

XmlReader::~XmlReader() { xmlFreeTextReader(reader_); }

void XmlReader::Fail() {
  throw Error(ErrorKind::Malformed, error_.empty() ? NotWellFormed(part_, nullptr) : error_);
}

bool XmlReader::Read() {
  const int status = xmlTextReaderRead(reader_);
  if (status < 0 || !error_.empty()) Fail();
  if (status == 1 && xmlTextReaderNodeType(reader_) == XML_READER_TYPE_DOCUMENT_TYPE)
    throw Error(ErrorKind::Malformed, DoctypeMessage(part_));
  return status == 1;
}

void XmlReader::SkipElement() {
  if (xmlTextReaderIsEmptyElement(reader_)) return;
  const int depth = xmlTextReaderDepth(reader_);
  while (Read())
    if (xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT &&
        xmlTextReaderDepth(reader_) == depth)
      return;
}

std::string XmlReader::ElementText() {
  std::string text;
  if (xmlTextReaderIsEmptyElement(reader_)) return text;
  const int depth = xmlTextReaderDepth(reader_);
  while (Read()) {
    switch (xmlTextReaderNodeType(reader_)) {
      case XML_READER_TYPE_END_ELEMENT:
        if (xmlTextReaderDepth(reader_) == depth) return text;
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        if (xmlTextReaderDepth(reader_) != depth + 1) break;
        if (const xmlChar* value = xmlTextReaderConstValue(reader_))
          text += reinterpret_cast<const char*>(value);
        break;
      default:
        break;
    }
  }
  return text;
}

void XmlReader::ForEachChild(const std::function<void()>& visit) {
  if (xmlTextReaderIsEmptyElement(reader_)) return;
  const int depth = xmlTextReaderDepth(reader_);
  while (Read()) {
    const int type = xmlTextReaderNodeType(reader_);
    if (type == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(reader_) == depth) return;
    if (type == XML_READER_TYPE_ELEMENT) visit();
  }
}

xmlDoc* XmlReader::TakeDocument() {
  xmlDoc* doc = xmlTextReaderCurrentDoc(reader_);
  if (!doc || !xmlDocGetRootElement(doc)) {
    if (doc) xmlFreeDoc(doc);
    throw Error(ErrorKind::Malformed, "The part " + part_ + " is empty.");
  }
  return doc;
}

// ---------------------------------------------------------------- text and numbers

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool ParseDouble(const std::string& s, double& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  while (b < e && *b == ' ') ++b;
  if (b < e && *b == '+') ++b;
  auto [ptr, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && ptr == e;
}

int ParseInt(const std::string& s, int fallback) {
  int v = fallback;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() ? v : fallback;
}

long long ParseIndex(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  long long v = -1;
  if (s.empty() || s.front() < '0' || s.front() > '9') return -1;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && ptr == s.data() + s.size() ? v : -1;
}

void AppendInt(std::string& out, long long n) {
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(ptr - buf));
}

void AppendNumber(std::string& out, double d) {
  char buf[40];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, static_cast<std::size_t>(ptr - buf));
}

bool IsTrue(std::string_view value) { return value == "1" || value == "true" || value == "on"; }

// ---------------------------------------------------------------- more libxml2

std::string DumpDoc(xmlDoc* doc) {
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
  std::string out(reinterpret_cast<char*>(mem), static_cast<std::size_t>(size));
  xmlFree(mem);
  return out;
}

void SetAttr(xmlNode* n, const char* name, const std::string& value) {
  xmlSetProp(n, BAD_CAST name, BAD_CAST value.c_str());
}
void RemoveAttr(xmlNode* n, const char* name) {
  for (xmlAttr* a = n->properties; a; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
      xmlRemoveProp(a);
      return;
    }
}

std::string OtherAttrs(const xmlNode* node, std::initializer_list<const char*> known) {
  std::string out;
  for (xmlAttr* a = node->properties; a; a = a->next) {
    const char* name = reinterpret_cast<const char*>(a->name);
    bool skip = false;
    if (!a->ns)
      for (const char* k : known) skip = skip || std::strcmp(k, name) == 0;
    if (skip) continue;
    out += ' ';
    if (a->ns && a->ns->prefix) {
      out += reinterpret_cast<const char*>(a->ns->prefix);
      out += ':';
    }
    out += name;
    out += "=\"";
    std::string v;
    for (xmlNode* t = a->children; t; t = t->next)
      if (t->content) v += reinterpret_cast<const char*>(t->content);
    AppendEscaped(out, v, true);
    out += '"';
  }
  return out;
}

std::string PrefixOf(const xmlNode* node) {
  return node->ns && node->ns->prefix ? reinterpret_cast<const char*>(node->ns->prefix) + std::string(":")
                                      : std::string();
}

const char* ReaderLocalName(xmlTextReader* r) {
  const xmlChar* name = xmlTextReaderConstLocalName(r);
  return name ? reinterpret_cast<const char*>(name) : "";
}
std::string ReaderValue(xmlTextReader* r) {
  const xmlChar* value = xmlTextReaderConstValue(r);
  return value ? reinterpret_cast<const char*>(value) : "";
}

void AppendStandaloneNode(std::string& out, xmlNode* node) {
  xmlNode* copy = xmlDocCopyNode(node, node->doc, 1);
  if (!copy) throw Error(ErrorKind::Io, "Out of memory.");
  AppendNode(out, node->doc, copy);
  xmlFreeNode(copy);
}

std::string RootAttributes(const xmlNode* root, std::initializer_list<const char*> skip) {
  std::string out;
  for (xmlNs* ns = root->nsDef; ns; ns = ns->next) {
    out += " xmlns";
    if (ns->prefix) {
      out += ':';
      out += reinterpret_cast<const char*>(ns->prefix);
    }
    out += "=\"";
    AppendEscaped(out, reinterpret_cast<const char*>(ns->href), true);
    out += '"';
  }
  return out + OtherAttrs(root, skip);
}

xmlNode* ActiveSelection(xmlNode* view, bool create) {
  xmlNode* pane = FirstChild(view, "pane");
  std::string active = pane ? Attr(pane, "activePane") : "";
  if (active.empty()) active = "topLeft";
  xmlNode* last = pane;
  for (xmlNode* c = view->children; c; c = c->next) {
    if (!Is(c, "selection")) continue;
    std::string p = Attr(c, "pane");
    if (p.empty()) p = "topLeft";
    if (p == active) return c;
    last = c;
  }
  if (!create) return nullptr;
  xmlNode* sel = xmlNewDocNode(view->doc, view->ns, BAD_CAST "selection", nullptr);
  if (active != "topLeft") SetAttr(sel, "pane", active);
  if (last) xmlAddNextSibling(last, sel);
  else if (view->children) xmlAddPrevSibling(view->children, sel);
  else xmlAddChild(view, sel);
  return sel;
}

}  // namespace xlsx
