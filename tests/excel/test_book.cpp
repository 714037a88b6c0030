// Test helpers: the smallest packages as other programs write them.
#include "test_book.h"

namespace testbook {

// Builds the package parts in memory: content types with Default entries only, root rels pointing
// at xl/workbook.xml, a styles part with one cell format, one part per sheet that has xml,
// optional shared strings, then the workbook and its rels. Sheets take rId1 to rIdN by position,
// styles rId99 and shared strings rId100, so the ids stay distinct below 99 sheets.
testzip::Parts Book(const std::vector<SheetSpec>& sheets, const std::string& sst,
                    const std::string& p) {
  // A non-empty prefix is always bound as x, so p must be "x:" for its elements to resolve; an
  // empty p uses the default namespace.
  std::string ns = p.empty() ? std::string(" xmlns=\"") + kMain + "\""
                             : " xmlns:x=\"" + std::string(kMain) + "\"";
  std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
  std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::string wb = "<" + p + "workbook" + ns + " xmlns:r=\"" + kRel + "\"><" + p + "sheets>";
  testzip::Parts parts = {
      {"[Content_Types].xml", types},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           std::string(kRelType) +
           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"}};
  rels += "<Relationship Id=\"rId99\" Type=\"" + std::string(kRelType) +
          "styles\" Target=\"styles.xml\"/>";
  parts.emplace_back("xl/styles.xml", "<" + p + "styleSheet" + ns + "><" + p +
                                          "cellXfs count=\"1\"><" + p + "xf/></" + p +
                                          "cellXfs></" + p + "styleSheet>");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    std::string n = std::to_string(i + 1);
    wb += "<" + p + "sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\"" + sheets[i].attrs;
    // A sheet with empty xml is still named in the workbook but gets no r:id, relationship or
    // part.
    if (!sheets[i].xml.empty()) {
      wb += " r:id=\"rId" + n + "\"";
      // Any type other than "worksheet" is filed under macrosheets, and the type string also
      // completes the relationship type.
      std::string part = sheets[i].type == "worksheet" ? "worksheets/sheet" : "macrosheets/sheet";
      rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRelType + sheets[i].type +
              "\" Target=\"" + part + n + ".xml\"/>";
      parts.emplace_back("xl/" + part + n + ".xml", sheets[i].xml);
    }
    wb += "/>";
  }
  wb += "</" + p + "sheets></" + p + "workbook>";
  if (!sst.empty()) {
    rels += "<Relationship Id=\"rId100\" Type=\"" + std::string(kRelType) +
            "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts.emplace_back("xl/sharedStrings.xml", sst);
  }
  parts.emplace_back("xl/workbook.xml", wb);
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  return parts;
}

// Uses the same namespace rule as Book; after lands between sheetData and the closing tag, where
// parts such as sheetProtection or mergeCells go.
std::string Sheet(const std::string& data, const std::string& p, const std::string& after) {
  std::string ns = p.empty() ? std::string(" xmlns=\"") + kMain + "\""
                             : " xmlns:x=\"" + std::string(kMain) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + p + "worksheet" + ns + " xmlns:r=\"" +
         kRel + "\"><" + p + "sheetData>" + data + "</" + p + "sheetData>" + after + "</" + p +
         "worksheet>";
}

}  // namespace testbook
