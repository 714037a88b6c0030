#include "window_bars.h"

#include <com/sun/star/awt/XMenuBar.hpp>
#include <com/sun/star/awt/XPopupMenu.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XLayoutManager.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/ui/ItemStyle.hpp>
#include <com/sun/star/ui/ItemType.hpp>
#include <com/sun/star/ui/XUIConfigurationManager.hpp>
#include <com/sun/star/ui/XUIConfigurationManagerSupplier.hpp>
#include <com/sun/star/ui/XUIElementSettings.hpp>
#include <com/sun/star/ui/theModuleUIConfigurationManagerSupplier.hpp>

#include <algorithm>

#include "platform/win/code_page.h"
#include "platform/uno/uno_text.h"

namespace css = ::com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace office::uno {

using lo::ToOUString;
using lo::Utf8ToOUString;
using lo::ToU16;
using lo::ToUtf8;

namespace {

constexpr char16_t kMenuBar[] = u"private:resource/menubar/menubar";
constexpr char16_t kToolbarPrefix[] = u"private:resource/toolbar/custom_velmora";
constexpr char16_t kCalcModule[] = u"com.sun.star.sheet.SpreadsheetDocument";
constexpr char kWorksheetMenuBar[] = "Worksheet Menu Bar";

css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue property;
  property.Name = OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

Reference<css::frame::XLayoutManager> LayoutManagerOf(const Reference<css::frame::XFrame>& frame) {
  Reference<css::beans::XPropertySet> properties(frame, UNO_QUERY_THROW);
  return Reference<css::frame::XLayoutManager>(properties->getPropertyValue("LayoutManager"),
                                               UNO_QUERY_THROW);
}

Reference<css::ui::XUIConfigurationManager> DocumentConfigOf(
    const Reference<css::frame::XFrame>& frame) {
  Reference<css::ui::XUIConfigurationManagerSupplier> supplier(frame->getController()->getModel(),
                                                               UNO_QUERY_THROW);
  return supplier->getUIConfigurationManager();
}

void Store(const Reference<css::ui::XUIConfigurationManager>& config, const OUString& url,
           const Reference<css::container::XIndexAccess>& settings) {
  if (config->hasSettings(url))
    config->replaceSettings(url, settings);
  else
    config->insertSettings(url, settings);
}

// One entry: a button, or a pop-up with its entries (menus only).
css::uno::Sequence<css::beans::PropertyValue> ItemOf(
    const ControlView& control, ButtonCommands& commands,
    const Reference<css::ui::XUIConfigurationManager>& config, bool in_menu) {
  const bool popup = control.kind == ControlKind::Popup;
  sal_Int16 style = css::ui::ItemStyle::TEXT;
  if (!popup && (control.style & 1))
    style |= css::ui::ItemStyle::ICON;  // msoButtonIcon and the styles with a face
  std::vector<css::beans::PropertyValue> item{
      Property("CommandURL", css::uno::Any(ToOUString(commands.CommandOf(control.identity)))),
      Property("Label", css::uno::Any(ToOUString(LabelOf(::win::Utf8ToWide(control.caption))))),
      Property("Type", css::uno::Any(css::ui::ItemType::DEFAULT)),
      Property("Style", css::uno::Any(style)), Property("IsVisible", css::uno::Any(true))};
  if (popup && in_menu) {
    Reference<css::container::XIndexContainer> entries(config->createSettings(), UNO_QUERY_THROW);
    for (const ControlView& child : control.controls)
      if (child.visible)
        entries->insertByIndex(entries->getCount(),
                               css::uno::Any(ItemOf(child, commands, config, true)));
    item.push_back(
        Property("ItemDescriptorContainer",
                 css::uno::Any(Reference<css::container::XIndexAccess>(entries, UNO_QUERY))));
  }
  return css::uno::Sequence<css::beans::PropertyValue>(item.data(),
                                                       static_cast<sal_Int32>(item.size()));
}

bool IsOurs(std::u16string_view command) {
  return command.substr(0, kCommandScheme.size()) == kCommandScheme;
}

// Calc's own menu bar with the add-in's menus appended, or nothing when the
// add-in put none there.
Reference<css::container::XIndexAccess> MenuBarWith(
    const Reference<css::uno::XComponentContext>& context, const BarView& bar,
    ButtonCommands& commands, const Reference<css::ui::XUIConfigurationManager>& config) {
  auto modules = css::ui::theModuleUIConfigurationManagerSupplier::get(context);
  Reference<css::container::XIndexContainer> menu(
      modules->getUIConfigurationManager(ToOUString(kCalcModule))
          ->getSettings(ToOUString(kMenuBar), true),
      UNO_QUERY_THROW);
  bool added = false;
  for (const ControlView& control : bar.controls) {
    if (control.built_in || !control.visible) continue;
    menu->insertByIndex(menu->getCount(), css::uno::Any(ItemOf(control, commands, config, true)));
    added = true;
  }
  return added ? Reference<css::container::XIndexAccess>(menu, UNO_QUERY) : nullptr;
}

// The add-in's entries get no automatic mnemonics ("校验(B)" on a CJK
// caption): the flag is set on each of the add-in's menus on the menu bar
// and on every pop-up under them. The toolkit's object for a pop-up, which
// getPopupMenu makes anew on each call, disposes the pop-up when it goes,
// emptying it (LibreOffice then shows the entry disabled): each one is kept
// for as long as the window lives.
void NoAutoMnemonics(const Reference<css::awt::XMenu>& menu,
                     std::vector<Reference<css::awt::XMenu>>& kept) {
  if (!menu.is()) return;
  kept.push_back(menu);
  menu->enableAutoMnemonics(false);
  for (sal_Int16 i = 0; i < menu->getItemCount(); ++i)
    NoAutoMnemonics(Reference<css::awt::XMenu>(menu->getPopupMenu(menu->getItemId(i)), UNO_QUERY),
                    kept);
}

// The add-in's menus on the menu bar, without automatic mnemonics.
void GuardMnemonics(const Reference<css::awt::XMenu>& menu_bar,
                    std::vector<Reference<css::awt::XMenu>>& kept) {
  if (!menu_bar.is()) return;
  menu_bar->enableAutoMnemonics(false);
  for (sal_Int16 i = 0; i < menu_bar->getItemCount(); ++i) {
    const sal_Int16 id = menu_bar->getItemId(i);
    if (IsOurs(ToU16(menu_bar->getCommand(id))))
      NoAutoMnemonics(Reference<css::awt::XMenu>(menu_bar->getPopupMenu(id), UNO_QUERY), kept);
  }
}

Reference<css::awt::XMenu> ShownMenuBar(const Reference<css::frame::XLayoutManager>& layout) {
  // The menu bar's UI element hands out the menu the window shows as its
  // property "XMenuBar".
  Reference<css::beans::XPropertySet> element(layout->getElement(ToOUString(kMenuBar)), UNO_QUERY);
  return element.is() ? Reference<css::awt::XMenu>(element->getPropertyValue("XMenuBar"), UNO_QUERY)
                      : nullptr;
}

std::vector<ShownItem> ItemsOfSettings(const Reference<css::container::XIndexAccess>& settings) {
  std::vector<ShownItem> items;
  for (sal_Int32 i = 0; settings.is() && i < settings->getCount(); ++i) {
    css::uno::Sequence<css::beans::PropertyValue> item;
    settings->getByIndex(i) >>= item;
    ShownItem shown;
    bool visible = true;
    for (const auto& property : item) {
      OUString text;
      Reference<css::container::XIndexAccess> entries;
      if (property.Name == "Label" && (property.Value >>= text)) shown.label = ToUtf8(text);
      if (property.Name == "CommandURL" && (property.Value >>= text)) shown.command = ToUtf8(text);
      if (property.Name == "IsVisible") property.Value >>= visible;
      if (property.Name == "ItemDescriptorContainer" && (property.Value >>= entries) &&
          entries.is()) {
        shown.popup = true;
        shown.items = ItemsOfSettings(entries);
      }
    }
    if (visible) items.push_back(std::move(shown));
  }
  return items;
}

// The top level of a menu bar as the window shows it. Every entry of
// LibreOffice's own is a menu; whether one of the add-in's is, its settings
// tell (asking the menu for the pop-up would make a toolkit object that
// empties the pop-up when it goes, see NoAutoMnemonics).
std::vector<ShownItem> ItemsOfMenu(const Reference<css::awt::XMenu>& menu) {
  std::vector<ShownItem> items;
  for (sal_Int16 i = 0; menu.is() && i < menu->getItemCount(); ++i) {
    const sal_Int16 id = menu->getItemId(i);
    if (id == 0) continue;  // a separator
    ShownItem shown;
    shown.label = ToUtf8(menu->getItemText(id));
    shown.command = ToUtf8(menu->getCommand(id));
    shown.popup = !IsOurs(ToU16(menu->getCommand(id)));
    items.push_back(std::move(shown));
  }
  return items;
}

}  // namespace

std::u16string LabelOf(std::u16string_view caption) {
  std::u16string label;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      const bool doubled = i + 1 < caption.size() && caption[i + 1] == u'&';
      label += doubled ? u'&' : u'~';
      if (doubled) ++i;
    } else if (caption[i] == u'~') {
      label += u"~~";
    } else {
      label += caption[i];
    }
  }
  return label;
}

WindowBars::WindowBars(const Reference<css::uno::XComponentContext>& context,
                       const Reference<css::frame::XFrame>& frame)
    : context_(context), frame_(frame) {}

void WindowBars::Show(const std::vector<BarView>& bars, ButtonCommands& commands) {
  Reference<css::frame::XLayoutManager> layout = LayoutManagerOf(frame_);
  Reference<css::ui::XUIConfigurationManager> config = DocumentConfigOf(frame_);
  layout->lock();
  std::vector<std::u16string> toolbars;
  for (const BarView& bar : bars) {
    if (bar.menu_bar) {
      if (bar.name != kWorksheetMenuBar) continue;
      Reference<css::container::XIndexAccess> menu = MenuBarWith(context_, bar, commands, config);
      const OUString url = ToOUString(kMenuBar);
      if (menu.is())
        Store(config, url, menu);
      else if (config->hasSettings(url))
        config->removeSettings(url);
      continue;
    }
    if (bar.built_in) continue;
    std::u16string resource =
        kToolbarPrefix + std::u16string(::win::Utf8ToWide(std::to_string(toolbars.size() + 1)));
    const OUString url = ToOUString(resource);
    Reference<css::container::XIndexContainer> settings(config->createSettings(), UNO_QUERY_THROW);
    Reference<css::beans::XPropertySet>(settings, UNO_QUERY_THROW)
        ->setPropertyValue("UIName", css::uno::Any(Utf8ToOUString(bar.name)));
    for (const ControlView& control : bar.controls)
      if (control.visible && control.kind == ControlKind::Button)
        settings->insertByIndex(settings->getCount(),
                                css::uno::Any(ItemOf(control, commands, config, false)));
    Store(config, url, Reference<css::container::XIndexAccess>(settings, UNO_QUERY));
    if (!layout->getElement(url).is()) layout->createElement(url);
    if (bar.visible)
      layout->showElement(url);
    else
      layout->hideElement(url);
    toolbars.push_back(std::move(resource));
  }
  for (const std::u16string& gone : toolbars_) {
    if (std::find(toolbars.begin(), toolbars.end(), gone) != toolbars.end()) continue;
    layout->destroyElement(ToOUString(gone));
    if (config->hasSettings(ToOUString(gone))) config->removeSettings(ToOUString(gone));
  }
  toolbars_ = std::move(toolbars);
  layout->unlock();
  GuardMnemonics(ShownMenuBar(layout), menus_);
}

std::vector<ShownBar> WindowBars::Read() const {
  Reference<css::frame::XLayoutManager> layout = LayoutManagerOf(frame_);
  std::vector<ShownBar> shown;
  for (const Reference<css::ui::XUIElement>& element : layout->getElements()) {
    const OUString url = element->getResourceURL();
    if (!url.startsWith(ToOUString(kToolbarPrefix))) continue;
    ShownBar bar;
    bar.resource = ToUtf8(url);
    bar.visible = layout->isElementVisible(url);
    Reference<css::ui::XUIElementSettings> settings(element, UNO_QUERY_THROW);
    Reference<css::container::XIndexAccess> items = settings->getSettings(false);
    OUString name;
    Reference<css::beans::XPropertySet> properties(items, UNO_QUERY);
    if (properties.is()) properties->getPropertyValue("UIName") >>= name;
    bar.name = ToUtf8(name);
    bar.items = ItemsOfSettings(items);
    shown.push_back(std::move(bar));
  }
  std::sort(shown.begin(), shown.end(), [](const ShownBar& a, const ShownBar& b) {
    return a.resource.size() != b.resource.size() ? a.resource.size() < b.resource.size()
                                                  : a.resource < b.resource;
  });
  ShownBar menu;
  menu.name = "menu bar";
  menu.resource = ToUtf8(ToOUString(kMenuBar));
  menu.menu_bar = true;
  menu.visible = layout->isElementVisible(ToOUString(kMenuBar));
  // The entries of the menu bar as the window shows them; the entries of
  // the add-in's menus as the menu bar's UI element holds them (LibreOffice
  // fills a pop-up only when it opens).
  menu.items = ItemsOfMenu(ShownMenuBar(layout));
  Reference<css::ui::XUIElementSettings> settings(layout->getElement(ToOUString(kMenuBar)),
                                                  UNO_QUERY);
  if (settings.is()) {
    const std::vector<ShownItem> held = ItemsOfSettings(settings->getSettings(false));
    for (ShownItem& item : menu.items) {
      if (!IsOurs(::win::Utf8ToWide(item.command))) continue;
      for (const ShownItem& entry : held) {
        if (entry.command != item.command) continue;
        item.popup = entry.popup;
        item.items = entry.items;
      }
    }
  }
  shown.push_back(std::move(menu));
  return shown;
}

}  // namespace office::uno
