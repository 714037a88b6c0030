#pragma once
// The XML document component: an XML file read whole into a tree of its
// elements and texts, as the dialogs' data files are read. Names, attribute
// values and texts are UTF-8; the file may be in any encoding its declaration
// names (the shipped ones are GBK). Read by libxml2 here, by the platform's
// own parser on Windows.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class XmlElement {
 public:
  // A child: an element, or a run of text (character data and CDATA).
  struct Child {
    std::unique_ptr<XmlElement> element;
    std::string text;
  };

  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Child> children;

  std::optional<std::string> Attribute(std::string_view attribute_name) const;
  // The first child element of that name, or null.
  const XmlElement* FirstElement(std::string_view element_name) const;
  // The child elements, in document order.
  std::vector<const XmlElement*> Elements() const;
  bool HasElements() const;
  // The texts of its own children, without those of child elements.
  std::string OwnText() const;
  // Every text below it, in document order.
  std::string Content() const;
};

// The root element of an XML text. A text that is no XML raises forms::Error
// `XML document "<name>" cannot be read: <the parser's message> (line n)`;
// name is the file's (GBK) path or another name for messages.
std::unique_ptr<XmlElement> ParseXml(std::string_view bytes, std::string_view name);
// The same for a file (GBK path); a missing one raises "Cannot open file ...".
std::unique_ptr<XmlElement> ReadXmlFile(std::string_view ansi_path);

}  // namespace forms
