// The shared-string part, read and written.
#include "excel/xlsx/shared_strings.h"

#include <memory>

namespace xlsx {

void ReadRst(xmlNode* node, SharedStringTable::Item& out) {
  bool rich = false;
  for (xmlNode* c = node->children; c; c = c->next) {
    if (Is(c, "t")) {
      out.text += NodeText(c);
    } else if (Is(c, "r")) {
      rich = true;
      if (xmlNode* t = FirstChild(c, "t")) out.text += NodeText(t);
    } else if (Is(c, "rPh") || Is(c, "phoneticPr")) {
      rich = true;
    }
  }
  out.text = DecodeExcelEscapes(out.text);
  if (!rich) return;
  // Rich runs of a part that prefixes its elements carry their declarations.
  bool prefixed = !PrefixOf(xmlDocGetRootElement(node->doc)).empty();
  for (xmlNode* c = node->children; c; c = c->next)
    if (c->type != XML_ELEMENT_NODE) continue;
    else if (prefixed) AppendStandaloneNode(out.rich, c);
    else AppendNode(out.rich, node->doc, c);
}

void ReadSharedStrings(std::string_view bytes, const std::string& part, SharedStringTable& table) {
  std::unique_ptr<xmlDoc, DocDeleter> doc(ParseXml(bytes, part));
  xmlNode* root = xmlDocGetRootElement(doc.get());
  table.prefix = PrefixOf(root);
  table.root_attrs = RootAttributes(root, {"count", "uniqueCount"});
  for (xmlNode* si = root->children; si; si = si->next)
    if (Is(si, "si")) {
      table.items.emplace_back();
      ReadRst(si, table.items.back());
      AppendNode(table.items.back().xml, doc.get(), si);
    }
}

std::string SstBuilder::Xml() const {
  const std::string& p = table_.prefix;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p + "sst";
  out += table_.root_attrs.empty() ? std::string(" xmlns=\"") + kMainNs + "\"" : table_.root_attrs;
  out += " count=\"" + std::to_string(count_) + "\" uniqueCount=\"" +
         std::to_string(table_.items.size() + added_.size()) + "\">";
  for (const auto& s : table_.items) out += s.xml;
  for (const auto& s : added_) {
    out += "<" + p + "si>";
    if (!s.rich.empty()) {
      out += s.rich;
    } else {
      bool keep = !s.text.empty() && (s.text.front() == ' ' || s.text.back() == ' ' ||
                                      s.text.find_first_of("\n\t") != std::string::npos);
      out += "<" + p + (keep ? "t xml:space=\"preserve\">" : "t>");
      AppendEscaped(out, s.text);
      out += "</" + p + "t>";
    }
    out += "</" + p + "si>";
  }
  out += "</" + p + "sst>";
  return out;
}

std::string SstBuilder::Key(const std::string& text, const std::string& rich) {
  std::string key = text;
  key += '\0';
  key += rich;
  return key;
}

}  // namespace xlsx
