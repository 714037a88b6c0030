// PageSetup over the page style of a LibreOffice sheet. A sheet gets its own
// page style before a change, when it shares one with other sheets.
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>

#include "excel/uno/changes.h"

namespace excel::uno {

using namespace css::uno;
using css::beans::XPropertySet;

namespace {

// The papers LibreOffice knows by size, upright, in 1/100 mm (it writes the
// paper's number into the file when the size is one of its own exactly).
struct Paper {
  LONG code;
  sal_Int32 width, height;
};
constexpr Paper kPapers[] = {{xlPaperA4, 21000, 29700}, {xlPaperA3, 29700, 42000},
                             {1, 21590, 27940},         {5, 21590, 35560},
                             {11, 14800, 21000},        {13, 18200, 25700}};
constexpr sal_Int32 kPaperTolerance = 100;  // 1 mm

// A paper number's size; papers not known here print on A4.
css::awt::Size PaperSize(LONG code) {
  for (const Paper& p : kPapers)
    if (p.code == code) return css::awt::Size(p.width, p.height);
  return css::awt::Size(kPapers[0].width, kPapers[0].height);
}

class PageSetupObject final : public detail::Automation<PageSetup> {
 public:
  PageSetupObject(App app, Book book, Reference<css::sheet::XSpreadsheet> sheet)
      : app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)) {}

  HRESULT get_PaperSize(LONG* size) override {
    return Get("PageSetup.PaperSize.get", size, [&] {
      css::awt::Size s = Style()->getPropertyValue("Size").get<css::awt::Size>();
      const sal_Int32 shorter = std::min(s.Width, s.Height), longer = std::max(s.Width, s.Height);
      for (const Paper& p : kPapers)
        if (std::abs(p.width - shorter) <= kPaperTolerance &&
            std::abs(p.height - longer) <= kPaperTolerance)
          return p.code;
      return xlPaperA4;
    });
  }
  HRESULT put_PaperSize(LONG size) override {
    return Put("PageSetup.PaperSize.put", [&] {
      CheckPaperSize(size);
      Reference<XPropertySet> style = OwnStyle();
      css::awt::Size p = PaperSize(size);
      if (style->getPropertyValue("IsLandscape").get<bool>()) std::swap(p.Width, p.Height);
      style->setPropertyValue("Size", Any(p));
    });
  }
  HRESULT get_Zoom(VARIANT* zoom) override {
    return UnoCall("PageSetup.Zoom.get", kIid, [&] {
      Out(zoom);
      Live(book_);
      Reference<XPropertySet> style = Style();
      const bool fit = style->getPropertyValue("ScaleToPagesX").get<sal_Int16>() > 0 ||
                       style->getPropertyValue("ScaleToPagesY").get<sal_Int16>() > 0 ||
                       style->getPropertyValue("ScaleToPages").get<sal_Int16>() > 0;
      *zoom = (fit ? com::Variant(false)
                   : com::Variant(static_cast<std::int32_t>(
                         style->getPropertyValue("PageScale").get<sal_Int16>())))
                  .Detach();
    });
  }
  HRESULT put_Zoom(VARIANT zoom) override {
    return Put("PageSetup.Zoom.put", [&] {
      com::Variant v = detail::Deref(zoom);
      if (v.vt == com::VT_BOOL) {
        if (v.boolVal) throw ExcelError(kExcelError, UnableToSet("Zoom", "PageSetup"));
        Reference<XPropertySet> style = OwnStyle();  // one page wide and one tall
        style->setPropertyValue("ScaleToPagesX", Any(sal_Int16(1)));
        style->setPropertyValue("ScaleToPagesY", Any(sal_Int16(1)));
        return;
      }
      long z = detail::ArgLong(v, UnableToSet("Zoom", "PageSetup"));
      CheckZoom(z);
      Reference<XPropertySet> style = OwnStyle();
      style->setPropertyValue("ScaleToPages", Any(sal_Int16(0)));
      style->setPropertyValue("ScaleToPagesX", Any(sal_Int16(0)));
      style->setPropertyValue("ScaleToPagesY", Any(sal_Int16(0)));
      style->setPropertyValue("PageScale", Any(static_cast<sal_Int16>(z)));
    });
  }
  HRESULT get_Orientation(LONG* orientation) override {
    return Get("PageSetup.Orientation.get", orientation, [&] {
      return Style()->getPropertyValue("IsLandscape").get<bool>() ? xlLandscape : xlPortrait;
    });
  }
  HRESULT put_Orientation(LONG orientation) override {
    return Put("PageSetup.Orientation.put", [&] {
      CheckOrientation(orientation);
      Reference<XPropertySet> style = OwnStyle();
      const bool landscape = orientation == xlLandscape;
      css::awt::Size s = style->getPropertyValue("Size").get<css::awt::Size>();
      if ((s.Width > s.Height) != landscape) std::swap(s.Width, s.Height);
      style->setPropertyValue("IsLandscape", Any(landscape));
      style->setPropertyValue("Size", Any(s));
    });
  }
  HRESULT get_CenterHorizontally(VARIANT_BOOL* center) override {
    return Get("PageSetup.CenterHorizontally.get", center, [&] {
      return detail::VBool(Style()->getPropertyValue("CenterHorizontally").get<bool>());
    });
  }
  HRESULT put_CenterHorizontally(VARIANT_BOOL center) override {
    return Put("PageSetup.CenterHorizontally.put",
               [&] { OwnStyle()->setPropertyValue("CenterHorizontally", Any(center != 0)); });
  }
  HRESULT get_CenterVertically(VARIANT_BOOL* center) override {
    return Get("PageSetup.CenterVertically.get", center, [&] {
      return detail::VBool(Style()->getPropertyValue("CenterVertically").get<bool>());
    });
  }
  HRESULT put_CenterVertically(VARIANT_BOOL center) override {
    return Put("PageSetup.CenterVertically.put",
               [&] { OwnStyle()->setPropertyValue("CenterVertically", Any(center != 0)); });
  }

 private:
  Reference<css::container::XNameContainer> PageStyles() const {
    auto families = Reference<css::style::XStyleFamiliesSupplier>(book_->doc, UNO_QUERY_THROW)
                        ->getStyleFamilies();
    return Reference<css::container::XNameContainer>(families->getByName("PageStyles"),
                                                     UNO_QUERY_THROW);
  }
  OUString StyleName() const {
    return Reference<XPropertySet>(sheet_, UNO_QUERY_THROW)
        ->getPropertyValue("PageStyle")
        .get<OUString>();
  }
  Reference<XPropertySet> Style() const {
    return {PageStyles()->getByName(StyleName()), UNO_QUERY_THROW};
  }

  // The sheet's page style, made its own first when other sheets share it.
  Reference<XPropertySet> OwnStyle() {
    const OUString name = StyleName();
    Reference<css::container::XIndexAccess> sheets(book_->doc->getSheets(), UNO_QUERY_THROW);
    int users = 0;
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i)
      if (Reference<XPropertySet>(sheets->getByIndex(i), UNO_QUERY_THROW)
              ->getPropertyValue("PageStyle")
              .get<OUString>() == name)
        ++users;
    if (users <= 1) return Style();

    Reference<css::container::XNameContainer> styles = PageStyles();
    const OUString base =
        name + "_" + Reference<css::container::XNamed>(sheet_, UNO_QUERY_THROW)->getName();
    OUString own = base;
    for (int n = 2; styles->hasByName(own); ++n) own = base + "_" + OUString::number(n);
    Reference<XPropertySet> fresh(
        Reference<css::lang::XMultiServiceFactory>(book_->doc, UNO_QUERY_THROW)
            ->createInstance("com.sun.star.style.PageStyle"),
        UNO_QUERY_THROW);
    styles->insertByName(own, Any(fresh));
    Reference<XPropertySet> shared = Style();
    for (const auto& p : shared->getPropertySetInfo()->getProperties()) {
      if (p.Attributes & css::beans::PropertyAttribute::READONLY) continue;
      try {
        fresh->setPropertyValue(p.Name, shared->getPropertyValue(p.Name));
      } catch (const Exception&) {
        // a property this style takes only in another form (headers' contents and the like)
      }
    }
    Reference<XPropertySet>(sheet_, UNO_QUERY_THROW)->setPropertyValue("PageStyle", Any(own));
    return fresh;
  }

  template <class T, class F>
  HRESULT Get(const char* op, T* out, F f) {
    return UnoCall(op, kIid, [&] {
      Out(out);
      Live(book_);
      *out = static_cast<T>(f());
    });
  }
  template <class F>
  HRESULT Put(const char* op, F f) {
    return UnoCall(op, kIid, [&] {
      Live(book_);
      StorePutOff(book_);  // LibreOffice's undo list does not keep page styles
      Change(book_, f);
    });
  }

  App app_;
  Book book_;
  Reference<css::sheet::XSpreadsheet> sheet_;
};

}  // namespace

ComPtr<PageSetup> MakePageSetup(const App& app, const Book& book,
                                const Reference<css::sheet::XSpreadsheet>& sheet) {
  return com::MakeObject<PageSetupObject>(app, book, sheet);
}

}  // namespace excel::uno
