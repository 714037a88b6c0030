// The element tree, whoever parsed it.
#include "read_file.h"
#include "xml_document.h"

namespace forms {

std::optional<std::string> XmlElement::Attribute(std::string_view attribute_name) const {
  for (const auto& [key, value] : attributes)
    if (key == attribute_name) return value;
  return std::nullopt;
}

const XmlElement* XmlElement::FirstElement(std::string_view element_name) const {
  for (const Child& child : children)
    if (child.element && child.element->name == element_name) return child.element.get();
  return nullptr;
}

std::vector<const XmlElement*> XmlElement::Elements() const {
  std::vector<const XmlElement*> elements;
  for (const Child& child : children)
    if (child.element) elements.push_back(child.element.get());
  return elements;
}

bool XmlElement::HasElements() const {
  for (const Child& child : children)
    if (child.element) return true;
  return false;
}

std::string XmlElement::OwnText() const {
  std::string text;
  for (const Child& child : children)
    if (!child.element) text += child.text;
  return text;
}

std::string XmlElement::Content() const {
  std::string text;
  for (const Child& child : children) text += child.element ? child.element->Content() : child.text;
  return text;
}

std::unique_ptr<XmlElement> ReadXmlFile(std::string_view ansi_path) {
  return ParseXml(ReadWholeFile(ansi_path), ansi_path);
}

}  // namespace forms
