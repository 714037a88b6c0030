// Both files are read as XML documents (xml_document.h); texts come out in
// UTF-8 and go into the dataset in GBK.
#include "xml_transform.h"

#include <charconv>
#include <optional>

#include "error.h"
#include "platform/win/code_page.h"
#include "read_file.h"
#include "xml_document.h"

namespace forms {
namespace {

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> steps;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    steps.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return steps;
}

// The value of a field's source in a row element (UTF-8), if the row has it.
std::optional<std::string> SourceValue(const XmlElement* row, const std::string& source) {
  if (source == ".") return row->Content();
  const XmlElement* node = row;
  std::vector<std::string> steps = SplitPath(source);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].starts_with('@')) return node->Attribute(std::string_view(steps[i]).substr(1));
    node = node->FirstElement(steps[i]);
    if (node == nullptr) return std::nullopt;
  }
  return node->Content();
}

void CollectRows(const XmlElement* node, const std::vector<std::string>& path, std::size_t depth,
                 std::vector<const XmlElement*>& rows) {
  if (depth + 1 == path.size()) {
    rows.push_back(node);
    return;
  }
  for (const XmlElement* child : node->Elements()) {
    if (child->name == path[depth + 1]) CollectRows(child, path, depth + 1, rows);
  }
}

bool ValidSource(const std::string& source) {
  if (source == ".") return true;
  std::vector<std::string> steps = SplitPath(source);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string& step = steps[i];
    if (step.empty() || step == "@") return false;
    if (step.starts_with('@') && i + 1 != steps.size()) return false;
  }
  return true;
}

}  // namespace

XmlTransformation XmlTransformation::LoadFromFile(std::string_view path) { return Parse(ReadWholeFile(path), path); }

XmlTransformation XmlTransformation::Parse(std::string_view xml, std::string_view name) {
  const std::unique_ptr<XmlElement> root = ParseXml(xml, name);
  auto fail = [&](const std::string& why) {
    return Error("Transformation \"" + std::string(name) + "\" is not valid: " + why);
  };
  if (root->name != "transform") throw fail("its root element is not <transform>");
  XmlTransformation transformation;
  std::optional<std::string> row = root->Attribute("row");
  if (!row || row->empty()) throw fail("<transform> has no row attribute");
  transformation.row_path_ = SplitPath(*row);
  for (const std::string& step : transformation.row_path_) {
    if (step.empty() || step.starts_with('@')) throw fail("the row path \"" + *row + "\" is not a path of elements");
  }
  for (const XmlElement* node : root->Elements()) {
    if (node->name != "field") throw fail("unexpected element <" + node->name + ">");
    FieldMapping field;
    std::optional<std::string> field_name = node->Attribute("name");
    std::optional<std::string> source = node->Attribute("source");
    std::optional<std::string> size = node->Attribute("size");
    if (!field_name || field_name->empty()) throw fail("a <field> has no name");
    field.name = win::Utf8ToAnsi(*field_name);
    field.source = source ? *source : *field_name;
    if (!ValidSource(field.source)) throw fail("field " + *field_name + " has the invalid source \"" + field.source + "\"");
    auto [end, error] = size ? std::from_chars(size->data(), size->data() + size->size(), field.size)
                             : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (!size || error != std::errc() || end != size->data() + size->size() || field.size <= 0) {
      throw fail("field " + *field_name + " needs a size of at least 1 byte");
    }
    transformation.fields_.push_back(std::move(field));
  }
  if (transformation.fields_.empty()) throw fail("it maps no field");
  return transformation;
}

void XmlTransformation::Fill(ClientDataSet& data_set, std::string_view xml_file) const {
  const std::unique_ptr<XmlElement> root = ReadXmlFile(xml_file);
  std::vector<const XmlElement*> rows;
  if (root->name == row_path_.front()) CollectRows(root.get(), row_path_, 0, rows);

  for (const FieldMapping& field : fields_) data_set.AddFieldDef(field.name, field.size);
  data_set.CreateDataSet();
  for (const XmlElement* row : rows) {
    data_set.Append();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (std::optional<std::string> value = SourceValue(row, fields_[i].source)) {
        data_set.Fields()[i]->SetAsString(win::Utf8ToAnsi(*value));
      }
    }
    data_set.Post();
  }
  data_set.First();
}

std::unique_ptr<ClientDataSet> TransformXmlFile(std::string_view xml_file, std::string_view transformation_file) {
  XmlTransformation transformation = XmlTransformation::LoadFromFile(transformation_file);
  auto data_set = std::make_unique<ClientDataSet>();
  transformation.Fill(*data_set, xml_file);
  return data_set;
}

}  // namespace forms
