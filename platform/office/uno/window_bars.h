#pragma once
// The command bars of the spreadsheet host shown in one LibreOffice Calc
// window, and read back as that window shows them.
//
// Each bar the add-in made becomes a LibreOffice toolbar of that name: its
// settings go into the document's UI configuration (so the toolbar lives and
// dies with the document's windows) and the frame's layout manager creates
// and shows it. The controls the add-in put on "Worksheet Menu Bar" are
// appended to the end of Calc's menu bar, the rest of which stays LibreOffice's
// own. Every entry's command is the control's URL (button_commands.h).
//
//   WindowBars bars(context, frame);
//   bars.Show(host.View(), commands);      // again whenever the tree changed
//   for (const ShownBar& bar : bars.Read()) ...
#include <com/sun/star/awt/XMenu.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>
#include <vector>

#include "button_commands.h"
#include "office/command_bars.h"

namespace office::uno {

// An entry as the window shows it; texts UTF-8, labels with LibreOffice's
// "~" before a mnemonic.
struct ShownItem {
  std::string label;
  std::string command;
  bool popup = false;
  std::vector<ShownItem> items;  // pop-ups
};

struct ShownBar {
  std::string name;      // a toolbar's UIName; "menu bar" for the menu bar
  std::string resource;  // the layout manager's resource URL
  bool menu_bar = false;
  bool visible = false;
  std::vector<ShownItem> items;
};

class WindowBars {
 public:
  WindowBars(
      const ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext>& context,
      const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& frame);

  // Shows the bars (the host's whole tree): built-in bars other than the
  // menu bar are LibreOffice's own and left alone, hidden controls are left
  // out, toolbars shown before that are gone now are removed.
  void Show(const std::vector<BarView>& bars, ButtonCommands& commands);

  // The add-in's toolbars and the whole menu bar (only the add-in's menus
  // with their entries), read from the frame's layout manager and from the
  // menu the window shows.
  std::vector<ShownBar> Read() const;

  const ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame>& Frame() const {
    return frame_;
  }

 private:
  ::com::sun::star::uno::Reference<::com::sun::star::uno::XComponentContext> context_;
  ::com::sun::star::uno::Reference<::com::sun::star::frame::XFrame> frame_;
  std::vector<std::u16string> toolbars_;  // the resource URLs of the toolbars shown
  // The toolkit's objects for the add-in's menus: a pop-up goes with its object.
  std::vector<::com::sun::star::uno::Reference<::com::sun::star::awt::XMenu>> menus_;
};

// Office's caption ("&" before a mnemonic, "&&" for "&") as LibreOffice's label.
std::u16string LabelOf(std::u16string_view caption);

}  // namespace office::uno
