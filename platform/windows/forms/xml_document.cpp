// XML read with the platform's parser (MSXML's document object). The bytes
// are decoded here, by the encoding the declaration names (GBK through code
// page 936, otherwise UTF-8), and given to the parser as UTF-16 without the
// declaration, so that no parser needs the code page tables of its own.
#include <string>

#include "platform/forms/error.h"
#include "platform/forms/xml_document.h"
#include "platform/win/code_page.h"
#include "platform/windows/windows_api.h"

#include <msxml2.h>

namespace forms {
namespace {

template <class I>
struct Ptr {
  I* p = nullptr;
  ~Ptr() {
    if (p) p->Release();
  }
  I* operator->() const { return p; }
  I** operator&() { return &p; }
};

struct Text {
  BSTR s = nullptr;
  ~Text() { ::SysFreeString(s); }
  std::string Utf8() const { return win::WideToUtf8(std::u16string_view(windows::Utf16(s), ::SysStringLen(s))); }
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The document as UTF-16, without its byte order mark and declaration.
std::u16string Decode(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string encoding = "utf-8";
  std::string_view body = bytes;
  if (bytes.starts_with("<?xml")) {
    const std::size_t end = bytes.find("?>");
    const std::string_view declaration = bytes.substr(0, end);
    if (const std::size_t at = declaration.find("encoding"); at != std::string_view::npos) {
      const std::size_t open = declaration.find_first_of("\"'", at);
      const std::size_t close = open == std::string_view::npos ? open : declaration.find(declaration[open], open + 1);
      if (close != std::string_view::npos) encoding = Lower(std::string(declaration.substr(open + 1, close - open - 1)));
    }
    body = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 2);
  }
  const bool gbk = encoding == "gbk" || encoding == "gb2312" || encoding == "gb18030" || encoding == "cp936";
  return gbk ? win::AnsiToWide(body) : win::Utf8ToWide(body);
}

std::unique_ptr<XmlElement> Convert(IXMLDOMNode* node) {
  auto element = std::make_unique<XmlElement>();
  Text name;
  node->get_nodeName(&name.s);
  element->name = name.Utf8();
  Ptr<IXMLDOMNamedNodeMap> attributes;
  if (node->get_attributes(&attributes) == S_OK && attributes.p) {
    long count = 0;
    attributes->get_length(&count);
    for (long i = 0; i < count; ++i) {
      Ptr<IXMLDOMNode> attribute;
      if (attributes->get_item(i, &attribute) != S_OK) continue;
      Text key, value;
      attribute->get_nodeName(&key.s);
      attribute->get_text(&value.s);
      element->attributes.emplace_back(key.Utf8(), value.Utf8());
    }
  }
  Ptr<IXMLDOMNodeList> children;
  if (node->get_childNodes(&children) != S_OK) return element;
  long count = 0;
  children->get_length(&count);
  for (long i = 0; i < count; ++i) {
    Ptr<IXMLDOMNode> child;
    if (children->get_item(i, &child) != S_OK) continue;
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    if (type == NODE_ELEMENT) {
      element->children.push_back({Convert(child.p), {}});
    } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION || type == NODE_ENTITY_REFERENCE) {
      Text text;
      child->get_text(&text.s);
      element->children.push_back({nullptr, text.Utf8()});
    }
  }
  return element;
}

Error CannotRead(std::string_view name, const std::string& why) {
  return Error("XML document \"" + std::string(name) + "\" cannot be read: " + win::Utf8ToAnsi(why));
}

}  // namespace

std::unique_ptr<XmlElement> ParseXml(std::string_view bytes, std::string_view name) {
  Ptr<IXMLDOMDocument> document;
  CLSID clsid;
  if (FAILED(::CLSIDFromProgID(L"Msxml2.DOMDocument.6.0", &clsid)) &&
      FAILED(::CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &clsid)))
    throw CannotRead(name, "the platform's XML parser is not installed");
  if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&document))))
    throw CannotRead(name, "the platform's XML parser cannot be started");
  document->put_async(VARIANT_FALSE);
  document->put_validateOnParse(VARIANT_FALSE);
  document->put_resolveExternals(VARIANT_FALSE);
  document->put_preserveWhiteSpace(VARIANT_TRUE);
  const std::u16string text = Decode(bytes);
  BSTR source = ::SysAllocStringLen(windows::Wide(text.data()), static_cast<UINT>(text.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(source, &loaded);
  ::SysFreeString(source);
  Ptr<IXMLDOMElement> root;
  if (loaded != VARIANT_TRUE || document->get_documentElement(&root) != S_OK || !root.p) {
    std::string why = "no root element";
    Ptr<IXMLDOMParseError> error;
    if (document->get_parseError(&error) == S_OK && error.p) {
      Text reason;
      long line = 0;
      error->get_reason(&reason.s);
      error->get_line(&line);
      if (reason.s) {
        why = reason.Utf8();
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
        why += " (line " + std::to_string(line) + ")";
      }
    }
    throw CannotRead(name, why);
  }
  return Convert(root.p);
}

}  // namespace forms
