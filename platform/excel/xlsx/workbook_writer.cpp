// The model written as a workbook's package.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "excel/xlsx/package.h"
#include "excel/xlsx/shared_strings.h"
#include "excel/xlsx/sheet_writer.h"
#include "excel/xlsx/styles_impl.h"
#include "excel/xlsx/workbook_io.h"

namespace xlsx {

namespace {

const char kRelType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char kCtWorksheet[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char kCtSst[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char kCtStyles[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";

std::string NewRelId(xmlNode* rels_root) {
  int max = 0;
  for (xmlNode* r = rels_root->children; r; r = r->next)
    if (Is(r, "Relationship")) {
      std::string id = Attr(r, "Id");
      if (id.rfind("rId", 0) == 0) max = std::max(max, ParseInt(id.substr(3), 0));
    }
  return "rId" + std::to_string(max + 1);
}

void AddRel(xmlNode* rels_root, const std::string& id, const std::string& type, const std::string& target) {
  xmlNode* r = xmlNewChild(rels_root, rels_root->ns, BAD_CAST "Relationship", nullptr);
  SetAttr(r, "Id", id);
  SetAttr(r, "Type", std::string(kRelType) + type);
  SetAttr(r, "Target", target);
}

void EnsureOverride(xmlNode* types, const std::string& part, const char* content_type) {
  std::string name = "/" + part;
  for (xmlNode* o = types->children; o; o = o->next)
    if (Is(o, "Override") && Lower(Attr(o, "PartName")) == Lower(name)) return;
  xmlNode* o = xmlNewChild(types, types->ns, BAD_CAST "Override", nullptr);
  SetAttr(o, "PartName", name);
  SetAttr(o, "ContentType", content_type);
}

}  // namespace

std::string WorkbookWriter::Write(const Workbook& book) {
  Workbook::Impl& impl = *book.impl_;
  std::string dir = DirOf(impl.workbook_part);
  auto relative = [&](const std::string& part) {
    return part.rfind(dir, 0) == 0 ? part.substr(dir.size()) : "/" + part;
  };
  std::map<std::string, std::string> generated;
  std::set<std::string> dropped;
  SstBuilder sst(impl.texts);
  // A sheet the model did not change is written back as read: its shared
  // strings and formats keep their indices.
  for (const auto& s : book.sheets_) {
    bool active = book.active_sheet_ == book.PositionOf(*s);
    bool as_read = !s->impl_->dirty && active == s->impl_->read_active;
    if (!s->opaque_ && !as_read) generated[s->impl_->part] = SheetWriter::Write(book, *s, sst);
  }

  xmlNode* rels_root = xmlDocGetRootElement(impl.workbook_rels);
  xmlNode* types = xmlDocGetRootElement(impl.content_types);
  // Relationships of new sheets.
  for (const auto& s : book.sheets_) {
    if (!s->impl_->rel_id.empty() || s->opaque_) continue;
    s->impl_->rel_id = NewRelId(rels_root);
    AddRel(rels_root, s->impl_->rel_id, "worksheet", relative(s->impl_->part));
    EnsureOverride(types, s->impl_->part, kCtWorksheet);
    impl.rels_changed = impl.types_changed = true;
  }
  // Shared strings.
  if (sst.changed()) {
    if (impl.shared_strings_part.empty()) {
      impl.shared_strings_part = dir + "sharedStrings.xml";
      AddRel(rels_root, NewRelId(rels_root), "sharedStrings", relative(impl.shared_strings_part));
      EnsureOverride(types, impl.shared_strings_part, kCtSst);
      impl.rels_changed = impl.types_changed = true;
    }
    generated[impl.shared_strings_part] = sst.Xml();
  }
  // Styles.
  bool has_styles_rel = false;
  for (xmlNode* r = rels_root->children; r; r = r->next)
    if (Is(r, "Relationship") && EndsWith(Attr(r, "Type"), "/styles")) has_styles_rel = true;
  if (!has_styles_rel) {
    AddRel(rels_root, NewRelId(rels_root), "styles", relative(impl.styles_part));
    EnsureOverride(types, impl.styles_part, kCtStyles);
    impl.rels_changed = impl.types_changed = true;
  }
  generated[impl.styles_part] = book.styles_.impl->Serialize();
  // A calculation chain that names a formula no longer there upsets Excel: drop it.
  if (impl.formulas_changed) {
    for (xmlNode* r = rels_root->children; r;) {
      xmlNode* next = r->next;
      if (Is(r, "Relationship") && EndsWith(Attr(r, "Type"), "/calcChain")) {
        std::string part = Resolve(dir, Attr(r, "Target"));
        dropped.insert(part);
        for (xmlNode* o = types->children; o;) {
          xmlNode* on = o->next;
          if (Is(o, "Override") && Lower(Attr(o, "PartName")) == Lower("/" + part)) {
            xmlUnlinkNode(o);
            xmlFreeNode(o);
            impl.types_changed = true;
          }
          o = on;
        }
        xmlUnlinkNode(r);
        xmlFreeNode(r);
        impl.rels_changed = true;
      }
      r = next;
    }
  }
  // The workbook part.
  xmlNode* wb_root = xmlDocGetRootElement(impl.workbook_doc);
  xmlNs* r_ns = nullptr;
  for (xmlNs* ns = wb_root->nsDef; ns; ns = ns->next)
    if (ns->href && (std::strcmp(reinterpret_cast<const char*>(ns->href), kRelNs) == 0 ||
                     std::strstr(reinterpret_cast<const char*>(ns->href), "officeDocument/relationships")))
      r_ns = ns;
  bool& changed = impl.workbook_changed;
  xmlNode* sheets = FirstChild(wb_root, "sheets");
  if (!sheets) {
    sheets = xmlNewChild(wb_root, wb_root->ns, BAD_CAST "sheets", nullptr);
    changed = true;
  }
  std::vector<xmlNode*> old;
  for (xmlNode* c = sheets->children; c; c = c->next) old.push_back(c);
  std::size_t i = 0;
  for (const auto& s : book.sheets_) {
    xmlNode* n = nullptr;
    // Keep the sheet's element (and whatever else it carries) when it is there.
    for (; i < old.size() && !n; ++i)
      if (Is(old[i], "sheet") && Attr(old[i], "id") == s->impl_->rel_id) n = old[i];
    if (!n) {
      n = xmlNewChild(sheets, wb_root->ns, BAD_CAST "sheet", nullptr);
      if (!r_ns) r_ns = xmlNewNs(wb_root, BAD_CAST kRelNs, BAD_CAST "r");
      xmlSetNsProp(n, r_ns, BAD_CAST "id", BAD_CAST s->impl_->rel_id.c_str());
      changed = true;
    }
    if (Attr(n, "name") != s->name_) {
      SetAttr(n, "name", s->name_);
      changed = true;
    }
    if (Attr(n, "sheetId") != s->impl_->sheet_id) {
      SetAttr(n, "sheetId", s->impl_->sheet_id);
      changed = true;
    }
    const char* state = s->visibility_ == Visibility::Hidden ? "hidden"
                        : s->visibility_ == Visibility::VeryHidden ? "veryHidden" : nullptr;
    std::string had = Attr(n, "state");
    if (had == "visible") had.clear();
    if (had != (state ? state : "")) {
      if (state) SetAttr(n, "state", state);
      else RemoveAttr(n, "state");
      changed = true;
    }
  }
  // The active sheet, when it changed; without a view the first one is.
  xmlNode* views = FirstChild(wb_root, "bookViews");
  xmlNode* view = book.active_sheet_ == impl.read_active_sheet ? nullptr : FirstChild(views, "workbookView");
  if (!view && book.active_sheet_ != impl.read_active_sheet && book.active_sheet_ > 1) {
    if (!views) {
      views = xmlNewDocNode(impl.workbook_doc, wb_root->ns, BAD_CAST "bookViews", nullptr);
      xmlAddPrevSibling(sheets, views);
    }
    view = xmlNewChild(views, wb_root->ns, BAD_CAST "workbookView", nullptr);
    changed = true;
  }
  if (view) {
    std::string tab = std::to_string(std::max(book.active_sheet_ - 1, 0));
    if (Attr(view, "activeTab") != tab && !(tab == "0" && !HasAttr(view, "activeTab"))) {
      SetAttr(view, "activeTab", tab);
      changed = true;
    }
    if (ParseInt(Attr(view, "firstSheet"), 0) > book.active_sheet_ - 1) {
      RemoveAttr(view, "firstSheet");
      changed = true;
    }
  }
  // Unchanged, the workbook, its relationships and the content types go back as read.
  if (impl.workbook_changed) generated[impl.workbook_part] = DumpDoc(impl.workbook_doc);
  if (impl.rels_changed) generated[RelsPartOf(impl.workbook_part)] = DumpDoc(impl.workbook_rels);
  if (impl.types_changed) generated["[Content_Types].xml"] = DumpDoc(impl.content_types);

  // The package.
  std::vector<std::pair<std::string, const std::string*>> out;
  std::set<std::string> done;
  {
    const std::string name = "[Content_Types].xml";
    auto g = generated.find(name);
    out.emplace_back(name, g != generated.end() ? &g->second : FindPart(impl.parts, name));
    for (const auto& part : impl.parts)
      if (Lower(part.first) == Lower(name)) done.insert(part.first);
    done.insert(name);
  }
  for (const auto& [name, bytes] : impl.parts) {
    if (done.count(name) || dropped.count(name)) continue;
    auto g = generated.find(name);
    out.emplace_back(name, g != generated.end() ? &g->second : &bytes);
    done.insert(name);
  }
  for (const auto& [name, bytes] : generated)
    if (!done.count(name)) {
      out.emplace_back(name, &bytes);
      done.insert(name);
    }
  return Zip(out);
}

}  // namespace xlsx
