#pragma once
// Helpers shared by the files of the .xlsx model; not part of its API.
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "excel/xlsx/cell_sides.h"
#include "excel/xlsx/model.h"

namespace xlsx {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Base64Encode(std::string_view bytes);
bool Base64Decode(std::string_view text, std::string& out);

// XML text with &, <, > and " escaped, and characters XML cannot carry
// (controls other than tab and line feed) as Excel's _xHHHH_ escapes.
void AppendEscaped(std::string& out, std::string_view text, bool attribute = false);
// Excel's _xHHHH_ escapes decoded.
std::string DecodeExcelEscapes(std::string_view text);

inline constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Texts and numbers as the parts write them.
std::string Lower(std::string_view s);  // ASCII letters only
bool EndsWith(std::string_view s, std::string_view tail);
bool ParseDouble(const std::string& s, double& out);  // the whole text a number; blanks, '+' before it
int ParseInt(const std::string& s, int fallback);     // the leading digits; fallback without any
// A non-negative whole number written in digits only ("1e10", "1.5", "-1"
// are none); -1 when s is not one or is too large.
long long ParseIndex(std::string_view s);
void AppendInt(std::string& out, long long n);
void AppendNumber(std::string& out, double d);  // the shortest text that reads back as d
bool IsTrue(std::string_view value);            // an XML boolean's true ("1", "true", "on")

// Part names: the folder of a part ("xl/worksheets/"), a relationship target
// resolved against a folder, the relationships part of a part.
std::string DirOf(const std::string& part);
std::string Resolve(const std::string& source_dir, const std::string& target);
std::string RelsPartOf(const std::string& part);

// libxml2 helpers.
const char* LocalName(const xmlNode* node);
bool Is(const xmlNode* node, const char* local_name);
xmlNode* FirstChild(xmlNode* parent, const char* local_name);
// An attribute by local name (any namespace, or none); empty when absent.
std::string Attr(const xmlNode* node, const char* local_name);
bool HasAttr(const xmlNode* node, const char* local_name);
bool BoolAttr(const xmlNode* node, const char* local_name, bool fallback);
std::string NodeText(const xmlNode* node);  // concatenated text content
// Serialises a node (with its subtree) as XML.
void AppendNode(std::string& out, xmlDoc* doc, xmlNode* node);
// The document as UTF-8 XML, with its declaration.
std::string DumpDoc(xmlDoc* doc);
void SetAttr(xmlNode* n, const char* name, const std::string& value);
void RemoveAttr(xmlNode* n, const char* name);  // the first attribute of that local name
// Raw text of the attributes of node other than the names given (those in no
// namespace), as written: ` name="value"`.
std::string OtherAttrs(const xmlNode* node, std::initializer_list<const char*> known);
// The namespace declarations and attributes of a root element, as written,
// but for the attributes named.
std::string RootAttributes(const xmlNode* root, std::initializer_list<const char*> skip);
// The prefix of an element's namespace ("x:"), empty for the default namespace.
std::string PrefixOf(const xmlNode* node);
// A node's XML carrying the namespace declarations it needs, to stand in
// another part.
void AppendStandaloneNode(std::string& out, xmlNode* node);
// The selection of the active pane of a worksheet's <sheetView>; created
// when asked, else nullptr when there is none.
xmlNode* ActiveSelection(xmlNode* view, bool create);
// Parses a part; throws Error(Malformed) naming the part.
xmlDoc* ParseXml(std::string_view bytes, const std::string& part_name);

// A streaming reader over a part (libxml2's xmlTextReader), with the guards
// of ParseXml: Read and Next throw Error(Malformed) naming the part.
class XmlReader {
 public:
  XmlReader(std::string_view bytes, const std::string& part_name);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;
  xmlTextReader* get() const { return reader_; }
  bool Read();  // the next node; false at the end
  // At an element's start: past its end (at its end tag, or at itself when
  // it is empty).
  void SkipElement();
  // At an element's start: its text (of its text children, as NodeText),
  // the reader left at its end.
  std::string ElementText();
  // At an element's start: calls visit at each child element's start; visit
  // leaves the reader at that child's end. Returns at the element's end.
  void ForEachChild(const std::function<void()>& visit);
  // The nodes kept with xmlTextReaderPreserve, once the reader is at the end;
  // the caller owns the document.
  xmlDoc* TakeDocument();

 private:
  [[noreturn]] void Fail();
  xmlTextReader* reader_ = nullptr;
  std::string part_;
  std::string error_;  // the parser's first message, "line N: ..."
};

// The element or attribute at a reader: its local name ("" for none) and value.
const char* ReaderLocalName(xmlTextReader* r);
std::string ReaderValue(xmlTextReader* r);

// The attributes of the element at a reader: take(name) is called with the
// name of each attribute in no namespace (nullptr for the others and for
// namespace declarations) and tells whether it took it; the rest is appended
// to raw as written (` name="value"`), to go back into the file.
template <typename Take>
void ForEachAttribute(xmlTextReader* r, Take take, std::string& raw) {
  if (xmlTextReaderMoveToFirstAttribute(r) != 1) return;
  do {
    const bool plain = !xmlTextReaderConstPrefix(r) && !xmlTextReaderIsNamespaceDecl(r);
    if (take(plain ? ReaderLocalName(r) : nullptr)) continue;
    raw += ' ';
    raw += reinterpret_cast<const char*>(xmlTextReaderConstName(r));
    raw += "=\"";
    AppendEscaped(raw, ReaderValue(r), true);
    raw += '"';
  } while (xmlTextReaderMoveToNextAttribute(r) == 1);
  xmlTextReaderMoveToElement(r);
}

struct DocDeleter {
  void operator()(xmlDoc* d) const { if (d) xmlFreeDoc(d); }
};

struct Worksheet::Impl {
  std::string part;          // xl/worksheets/sheet1.xml
  std::string rel_id;        // r:id in workbook.xml
  std::string sheet_id;      // sheetId
  xmlDoc* doc = nullptr;     // the sheet's XML without its sheetData, cols, mergeCells
  CellSides sides;
  bool dirty = true;         // changed since it was read
  bool read_active = false;  // the active sheet when read (its view says so)
  ~Impl() { if (doc) xmlFreeDoc(doc); }
};

}  // namespace xlsx
