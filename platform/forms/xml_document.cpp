// XML read with libxml2: the file's bytes, in the encoding its declaration
// names, into the element tree.
#include "xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "error.h"
#include "platform/win/code_page.h"

namespace forms {
namespace {

struct DocumentDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

std::unique_ptr<XmlElement> Convert(const xmlNode* node) {
  auto element = std::make_unique<XmlElement>();
  element->name = Text(node->name);
  for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
    xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
    element->attributes.emplace_back(Text(attribute->name), Text(value));
    xmlFree(value);
  }
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) {
      element->children.push_back({Convert(child), {}});
    } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      element->children.push_back({nullptr, Text(child->content)});
    } else if (child->type == XML_ENTITY_REF_NODE) {
      xmlChar* value = xmlNodeGetContent(child);
      element->children.push_back({nullptr, Text(value)});
      xmlFree(value);
    }
  }
  return element;
}

}  // namespace

std::unique_ptr<XmlElement> ParseXml(std::string_view bytes, std::string_view name) {
  xmlResetLastError();
  std::unique_ptr<xmlDoc, DocumentDeleter> doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                                             nullptr,
                                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (root == nullptr) {
    std::string why = "no root element";
    if (const xmlError* error = xmlGetLastError(); error != nullptr && error->message != nullptr) {
      why = error->message;
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      why += " (line " + std::to_string(error->line) + ")";
    }
    throw Error("XML document \"" + std::string(name) + "\" cannot be read: " + win::Utf8ToAnsi(why));
  }
  return Convert(root);
}

}  // namespace forms
