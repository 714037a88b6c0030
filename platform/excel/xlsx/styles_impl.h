#pragma once
// The cell formats of a workbook, kept as the styles part's XML.
// Fonts, fills and borders are looked up by index from a format; a format
// changed in one of them gets an equal part found or appended.
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "excel/xlsx/internal.h"

namespace xlsx {

struct Styles::Impl {
  xmlDoc* doc = nullptr;
  std::string raw;  // the part as read, written back while nothing changed
  bool dirty = false;
  xmlNode* cell_xfs = nullptr;
  xmlNode* fills = nullptr;
  xmlNode* num_fmts = nullptr;
  xmlNode* fonts = nullptr;
  xmlNode* borders = nullptr;
  struct Xf {
    xmlNode* node;
    bool locked;
    int fill_id;
    int num_fmt_id;
    int font_id;
    int border_id;
  };
  std::vector<Xf> xfs;
  std::vector<xmlNode*> fill_nodes;
  std::vector<int> fill_color_index;  // per fill
  std::vector<xmlNode*> font_nodes, border_nodes;
  std::map<int, std::string> custom_formats;
  std::map<std::tuple<int, char, std::string>, int> derived;

  ~Impl() { if (doc) xmlFreeDoc(doc); }
  void Load(std::string_view bytes);  // throws Error
  void Index();
  std::string Serialize() const;
  int FillFor(int color_index);
  int AddXf(xmlNode* node);
  Xf Read(xmlNode* xf) const;
  // The index of a font or border equal to node (found: node is freed; or appended).
  int Intern(xmlNode* list, std::vector<xmlNode*>& nodes, xmlNode* node);
  // The format xf with one property changed, found or appended; `what` and
  // `key` name the change for the cache of derived formats.
  int Derive(int xf, char what, const std::string& key, const std::function<void(xmlNode*)>& change);
  int Derive(int xf, char what, const std::string& value);  // 'L' locked, 'F' fill, 'N' number format
  void Change(xmlNode* copy, char what, const std::string& value);
};

}  // namespace xlsx
