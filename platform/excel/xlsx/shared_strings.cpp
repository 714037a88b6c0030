// The shared-string part, read and written.
#include "excel/xlsx/shared_strings.h"

#include <cstring>

namespace xlsx {

void ReadRst(xmlNode* node, std::string& text, std::string& rich) {
  bool is_rich = false;
  for (xmlNode* c = node->children; c; c = c->next) {
    if (Is(c, "t")) {
      text += NodeText(c);
    } else if (Is(c, "r")) {
      is_rich = true;
      if (xmlNode* t = FirstChild(c, "t")) text += NodeText(t);
    } else if (Is(c, "rPh") || Is(c, "phoneticPr")) {
      is_rich = true;
    }
  }
  text = DecodeExcelEscapes(text);
  if (!is_rich) return;
  // Rich runs of a part that prefixes its elements carry their declarations.
  bool prefixed = !PrefixOf(xmlDocGetRootElement(node->doc)).empty();
  for (xmlNode* c = node->children; c; c = c->next)
    if (c->type != XML_ELEMENT_NODE) continue;
    else if (prefixed) AppendStandaloneNode(rich, c);
    else AppendNode(rich, node->doc, c);
}

void ReadSharedStrings(std::string_view bytes, const std::string& part, SharedStringTable& table) {
  XmlReader reader(bytes, part);
  xmlTextReader* r = reader.get();
  bool more = reader.Read();
  while (more && xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) more = reader.Read();
  if (!more) throw Error(ErrorKind::Malformed, "The part " + part + " holds no shared strings.");
  const xmlChar* prefix = xmlTextReaderConstPrefix(r);
  if (prefix) table.prefix = reinterpret_cast<const char*>(prefix) + std::string(":");
  ForEachAttribute(
      r, [](const char* name) { return name && (!std::strcmp(name, "count") || !std::strcmp(name, "uniqueCount")); },
      table.root_attrs);
  std::string text, rich, xml;
  reader.ForEachChild([&] {
    if (std::strcmp(ReaderLocalName(r), "si") != 0) return reader.SkipElement();
    xmlNode* si = xmlTextReaderExpand(r);  // when it fails, the reader's next step throws
    text.clear();
    rich.clear();
    xml.clear();
    if (si) {
      ReadRst(si, text, rich);
      AppendNode(xml, si->doc, si);
    }
    SharedStringTable::Item item{text, table.AddMarkup(rich), 0};
    if (xml != table.Write(text, rich)) item.xml = table.AddMarkup(xml);
    table.items.push_back(std::move(item));
    reader.SkipElement();
  });
}

std::string SharedStringTable::Write(std::string_view text, std::string_view rich) const {
  const std::string& p = prefix;
  std::string out = "<" + p + "si>";
  if (!rich.empty()) {
    out += rich;
  } else {
    bool keep = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                  text.find_first_of("\n\t") != std::string::npos);
    out += "<" + p + (keep ? "t xml:space=\"preserve\">" : "t>");
    AppendEscaped(out, text);
    out += "</" + p + "t>";
  }
  out += "</" + p + "si>";
  return out;
}

std::string SstBuilder::Xml() const {
  const std::string& p = table_.prefix;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p + "sst";
  out += table_.root_attrs.empty() ? std::string(" xmlns=\"") + kMainNs + "\"" : table_.root_attrs;
  out += " count=\"" + std::to_string(count_) + "\" uniqueCount=\"" +
         std::to_string(table_.items.size() + added_.size()) + "\">";
  for (const auto& s : table_.items)
    out += s.xml ? table_.Markup(s.xml) : table_.Write(s.text, table_.Markup(s.rich));
  for (const auto& s : added_) out += table_.Write(s.text, s.rich);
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
