#include "form_dialog.h"

#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleAction.hpp>
#include <com/sun/star/awt/FontDescriptor.hpp>
#include <com/sun/star/awt/Key.hpp>
#include <com/sun/star/awt/KeyEvent.hpp>
#include <com/sun/star/awt/MouseButton.hpp>
#include <com/sun/star/awt/MouseEvent.hpp>
#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XActionListener.hpp>
#include <com/sun/star/awt/XButton.hpp>
#include <com/sun/star/awt/XControlContainer.hpp>
#include <com/sun/star/awt/XItemListener.hpp>
#include <com/sun/star/awt/XKeyListener.hpp>
#include <com/sun/star/awt/XListBox.hpp>
#include <com/sun/star/awt/XMouseListener.hpp>
#include <com/sun/star/awt/XTextComponent.hpp>
#include <com/sun/star/awt/XTextListener.hpp>
#include <com/sun/star/awt/XToolkitRobot.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XTopWindowListener.hpp>
#include <com/sun/star/awt/XUnitConversion.hpp>
#include <com/sun/star/awt/XVclWindowPeer.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/awt/grid/DefaultGridColumnModel.hpp>
#include <com/sun/star/awt/grid/DefaultGridDataModel.hpp>
#include <com/sun/star/awt/grid/XGridControl.hpp>
#include <com/sun/star/awt/grid/XGridRowSelection.hpp>
#include <com/sun/star/awt/grid/XMutableGridDataModel.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/MeasureUnit.hpp>
#include <com/sun/star/view/SelectionType.hpp>
#include <cppuhelper/implbase6.hxx>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "main_loop.h"
#include "platform/forms/component.h"
#include "platform/forms/controls.h"
#include "platform/forms/db_grid.h"
#include "platform/forms/edit.h"
#include "platform/forms/form.h"
#include "platform/uno/uno_text.h"
#include "platform/win/code_page.h"
#include "platform/win/path.h"
#include "wheel_watch.h"
#include "window_icon.h"

namespace css = ::com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using ::rtl::OUString;

namespace forms::uno {

using lo::ToUtf8;
using lo::Utf8ToOUString;

namespace {

// The row colour LibreOffice's grid gives a row whose cells the form drew
// in a colour: the grid colours whole rows, and only their background, so
// the colour is lightened to keep the text readable (red: 0xFF8080).
sal_Int32 RowColour(const std::vector<GridCellView>& row) {
  for (const auto& cell : row) {
    if (cell.font_color == 0) continue;
    const unsigned red = cell.font_color & 0xFF, green = cell.font_color >> 8 & 0xFF,
                   blue = cell.font_color >> 16 & 0xFF;
    auto light = [](unsigned c) { return (c + 255) / 2; };
    return static_cast<sal_Int32>(light(red) << 16 | light(green) << 8 | light(blue));
  }
  return 0xFFFFFF;
}

// The model service of each kind of control the forms have.
const char* ModelService(const std::string& kind) {
  // A panel has nothing of its own to draw: its controls are placed on the
  // dialog, and those it covers are hidden while it is shown.
  if (kind == "label") return "com.sun.star.awt.UnoControlFixedTextModel";
  if (kind == "edit" || kind == "memo" || kind == "richedit")
    return "com.sun.star.awt.UnoControlEditModel";
  if (kind == "combo") return "com.sun.star.awt.UnoControlListBoxModel";
  if (kind == "button") return "com.sun.star.awt.UnoControlButtonModel";
  if (kind == "groupbox") return "com.sun.star.awt.UnoControlGroupBoxModel";
  if (kind == "grid") return "com.sun.star.awt.grid.UnoControlGridModel";
  return nullptr;
}

// Sets a property the model has; models of some kinds lack some (a group
// box has no tab index).
void Set(const Reference<css::beans::XPropertySet>& model, const char* name, const Any& value) {
  const OUString property = OUString::createFromAscii(name);
  if (model->getPropertySetInfo()->hasPropertyByName(property))
    model->setPropertyValue(property, value);
}

// A caption's mnemonic as LibreOffice marks it: "确定(&O)" becomes
// "确定(~O)", "&&" a plain "&", a "~" of the caption stays one.
OUString Caption(const std::string& caption) {
  std::string marked;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '~') {
      marked += "~~";
    } else if (caption[i] == '&' && i + 1 < caption.size()) {
      marked += caption[i + 1] == '&' ? "&" : "~";
      if (caption[i + 1] == '&') ++i;
    } else {
      marked += caption[i];
    }
  }
  return Utf8ToOUString(marked);
}


// Whether the user can move the focus to a control of this kind.
bool TakesFocus(const std::string& kind) {
  return kind == "edit" || kind == "memo" || kind == "richedit" || kind == "combo" ||
         kind == "button" || kind == "grid";
}

// The controls' places in the form's tab order: a container's controls in
// the order of their TabOrder, each container's at its own place among its
// siblings (a panel's controls where the panel stands), as the form goes
// through them with Tab.
std::vector<int> TabRanks(const std::vector<Control*>& controls) {
  auto path = [](const Control* control) {
    std::vector<int> orders;
    for (const Control* c = control; c; c = c->Parent()) orders.insert(orders.begin(), c->TabOrder);
    return orders;
  };
  std::vector<std::size_t> order(controls.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return path(controls[a]) < path(controls[b]);
  });
  std::vector<int> ranks(controls.size());
  for (std::size_t r = 0; r < order.size(); ++r) ranks[order[r]] = static_cast<int>(r);
  return ranks;
}

// The row indicator's width, and its mark at the current row.
constexpr int kIndicatorPixels = 12;
const sal_Unicode kIndicatorMark[] = {0x25B6, 0};  // ▶

// The platform's highlight: the current row of an uncoloured grid row.
constexpr sal_Int32 kHighlight = 0x000080, kHighlightText = 0xFFFFFF;

// A point inside the grid's rows: the grid places its rows itself.
constexpr sal_Int32 kRowX = 8;

// The grid's first row in sight (0-based), as the grid itself places its rows.
sal_Int32 TopRow(const Reference<css::awt::XControl>& grid) {
  Reference<css::awt::grid::XGridControl> control(grid, UNO_QUERY);
  Reference<css::awt::XWindow> window(grid->getPeer(), UNO_QUERY);
  if (!control.is() || !window.is()) return 0;
  const sal_Int32 height = window->getPosSize().Height;
  for (sal_Int32 y = 0; y < height; ++y)
    if (const sal_Int32 row = control->getRowAtPoint(kRowX, y); row >= 0) return row;
  return 0;
}

}  // namespace

// The listener of one control's events (or the dialog's, with no name): it
// hands them to the dialog while the dialog lives.
class ControlEvents
    : public ::cppu::WeakImplHelper6<css::awt::XTextListener, css::awt::XItemListener,
                                     css::awt::XActionListener, css::awt::XMouseListener,
                                     css::awt::XTopWindowListener, css::awt::XKeyListener> {
 public:
  explicit ControlEvents(FormDialog* dialog) : dialog_(dialog) {}
  void Forget() { dialog_ = nullptr; }
  void Watch(const Reference<css::uno::XInterface>& control, int index) {
    indices_.emplace_back(control, index);
  }

  void SAL_CALL textChanged(const css::awt::TextEvent& event) override {
    if (dialog_) dialog_->TextChanged(IndexOf(event.Source));
  }
  void SAL_CALL itemStateChanged(const css::awt::ItemEvent& event) override {
    if (dialog_) dialog_->ItemChosen(IndexOf(event.Source), event.Selected);
  }
  void SAL_CALL actionPerformed(const css::awt::ActionEvent& event) override {
    if (dialog_) dialog_->Pressed(IndexOf(event.Source));
  }
  void SAL_CALL mousePressed(const css::awt::MouseEvent& event) override {
    if (dialog_ && event.ClickCount == 2 && event.Buttons == css::awt::MouseButton::LEFT)
      dialog_->DoubleClicked(IndexOf(event.Source), event.X, event.Y);
  }
  void SAL_CALL mouseReleased(const css::awt::MouseEvent&) override {}
  void SAL_CALL keyPressed(const css::awt::KeyEvent& event) override {
    if (dialog_) dialog_->KeyPressed(IndexOf(event.Source), event.KeyCode, event.Modifiers);
  }
  void SAL_CALL keyReleased(const css::awt::KeyEvent&) override {}
  void SAL_CALL mouseEntered(const css::awt::MouseEvent&) override {}
  void SAL_CALL mouseExited(const css::awt::MouseEvent&) override {}
  void SAL_CALL windowClosing(const css::lang::EventObject&) override {
    if (dialog_) dialog_->Closing();
  }
  void SAL_CALL windowOpened(const css::lang::EventObject&) override {}
  void SAL_CALL windowClosed(const css::lang::EventObject&) override {}
  void SAL_CALL windowMinimized(const css::lang::EventObject&) override {}
  void SAL_CALL windowNormalized(const css::lang::EventObject&) override {}
  void SAL_CALL windowActivated(const css::lang::EventObject&) override {}
  void SAL_CALL windowDeactivated(const css::lang::EventObject&) override {}
  void SAL_CALL disposing(const css::lang::EventObject&) override {}

 private:
  // The events come from the control or from its window (peer).
  int IndexOf(const Reference<css::uno::XInterface>& source) const {
    const Reference<css::uno::XInterface> normalized(source, UNO_QUERY);
    for (const auto& [control, index] : indices_) {
      if (control == normalized) return index;
      Reference<css::awt::XControl> as_control(control, UNO_QUERY);
      if (as_control.is() &&
          Reference<css::uno::XInterface>(as_control->getPeer(), UNO_QUERY) == normalized)
        return index;
    }
    return -1;
  }

  FormDialog* dialog_;
  std::vector<std::pair<Reference<css::uno::XInterface>, int>> indices_;
};

bool FormDialog::TakesText(const std::string& kind) {
  return kind == "edit" || kind == "memo" || kind == "richedit";
}

FormDialog::FormDialog(const Reference<css::uno::XComponentContext>& context,
                       const Reference<css::awt::XWindowPeer>& parent, ModalSession& session)
    : context_(context),
      session_(session),
      view_(session.View()),
      events_(new ControlEvents(this)) {
  Build(parent);
}

FormDialog::~FormDialog() {
  wheel_.reset();
  events_->Forget();
  Reference<css::lang::XComponent>(dialog_, UNO_QUERY_THROW)->dispose();
}

void FormDialog::Build(const Reference<css::awt::XWindowPeer>& parent) {
  Reference<css::lang::XMultiComponentFactory> services = context_->getServiceManager();
  models_.set(
      services->createInstanceWithContext("com.sun.star.awt.UnoControlDialogModel", context_),
      UNO_QUERY_THROW);
  Reference<css::beans::XPropertySet> form(models_, UNO_QUERY_THROW);
  const Form& model = session_.GetForm();
  Set(form, "Title", Any(Utf8ToOUString(view_.caption)));
  Set(form, "Moveable", Any(true));
  Set(form, "Closeable", Any(true));
  Set(form, "Sizeable", Any(model.BorderStyle == BorderStyle::Sizeable));

  dialog_.set(services->createInstanceWithContext("com.sun.star.awt.UnoControlDialog", context_),
              UNO_QUERY_THROW);
  dialog_->setModel(Reference<css::awt::XControlModel>(models_, UNO_QUERY_THROW));
  Reference<css::awt::XToolkit> toolkit(css::awt::Toolkit::create(context_), UNO_QUERY_THROW);
  dialog_->createPeer(toolkit, parent);
  // The form's pixels in the dialog's units (app font), as LibreOffice converts them.
  Reference<css::awt::XUnitConversion> units(dialog_->getPeer(), UNO_QUERY);
  if (!units.is()) units.set(dialog_, UNO_QUERY);
  if (units.is()) {
    const css::awt::Size per_thousand =
        units->convertSizeToLogic(css::awt::Size(1000, 1000), css::util::MeasureUnit::APPFONT);
    x_per_pixel_ = per_thousand.Width / 1000.0;
    y_per_pixel_ = per_thousand.Height / 1000.0;
  }
  Set(form, "Width", Any(static_cast<sal_Int32>(view_.client_width * x_per_pixel_ + 0.5)));
  Set(form, "Height", Any(static_cast<sal_Int32>(view_.client_height * y_per_pixel_ + 0.5)));
  // Where the form puts itself: at its designed place on the screen, in
  // the middle of the screen, else in the middle of the window it belongs
  // to. The dialog's place counts from that window's.
  if (Reference<css::awt::XWindow> owner(parent, UNO_QUERY); owner.is()) {
    const css::awt::Rectangle area = owner->getPosSize();
    css::awt::Rectangle screen = area;
    try {
      screen = toolkit->getWorkArea();
    } catch (const css::uno::RuntimeException&) {
    }
    int x = area.X + (area.Width - view_.client_width) / 2,
        y = area.Y + (area.Height - view_.client_height) / 2;
    if (model.Position == Position::Designed) {
      x = model.Left;
      y = model.Top;
    } else if (model.Position == Position::ScreenCenter ||
               model.Position == Position::DesktopCenter) {
      x = screen.X + (screen.Width - view_.client_width) / 2;
      y = screen.Y + (screen.Height - view_.client_height) / 2;
    }
    Set(form, "PositionX", Any(static_cast<sal_Int32>(std::max(0, x - area.X) * x_per_pixel_)));
    Set(form, "PositionY", Any(static_cast<sal_Int32>(std::max(0, y - area.Y) * y_per_pixel_)));
  }
  // The add-in's Chinese captions as they are, without "(B)" mnemonics.
  Reference<css::awt::XVclWindowPeer> window(dialog_->getPeer(), UNO_QUERY);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored \
    "-Wdeprecated-declarations"  // the window's settings have no other way
  if (window.is()) window->setProperty("AutoMnemonics", Any(false));
#pragma GCC diagnostic pop
  window_ = X11WindowOf(dialog_->getPeer());
  if (!model.Icon.Empty()) {
    try {
      ShowWindowIcon(dialog_->getPeer(), win::ToSystemPath(model.Icon.FileName()));
    } catch (const std::exception& error) {
      std::cerr << "velmora: " << error.what() << "\n";
    }
  }

  const std::vector<Control*> controls = session_.GetForm().Controls();
  tab_ranks_ = TabRanks(controls);
  for (std::size_t i = 0; i < controls.size() && i < view_.controls.size(); ++i)
    AddControl(view_.controls[i], *controls[i]);
  Reference<css::awt::XWindow>(dialog_, UNO_QUERY_THROW)
      ->addKeyListener(static_cast<css::awt::XKeyListener*>(events_.get()));
  Reference<css::awt::XTopWindow>(dialog_->getPeer(), UNO_QUERY_THROW)
      ->addTopWindowListener(static_cast<css::awt::XTopWindowListener*>(events_.get()));
  if (window_ && std::any_of(controls_.begin(), controls_.end(),
                             [](const Shown& c) { return c.kind == "grid"; }))
    wheel_ = std::make_unique<WheelWatch>(context_, *window_, [this] { Wheeled(); });
  Refresh(true);
}

void FormDialog::AddControl(const ControlView& view, const Control& source) {
  const int index = static_cast<int>(controls_.size());
  controls_.push_back({});
  const char* service = ModelService(view.kind);
  if (!service) return;
  const Control* control = &source;
  Reference<css::beans::XPropertySet> model(
      models_->createInstance(OUString::createFromAscii(service)), UNO_QUERY_THROW);
  // Bounds on the form: a control on a panel lies at the panel's place plus its own.
  Rect bounds = control->BoundsRect();
  for (const Control* parent = control->Parent(); parent; parent = parent->Parent()) {
    bounds.left += parent->BoundsRect().left;
    bounds.top += parent->BoundsRect().top;
  }
  auto x = [&](int pixels) { return Any(static_cast<sal_Int32>(pixels * x_per_pixel_ + 0.5)); };
  auto y = [&](int pixels) { return Any(static_cast<sal_Int32>(pixels * y_per_pixel_ + 0.5)); };
  Set(model, "PositionX", x(bounds.left));
  Set(model, "PositionY", y(bounds.top));
  Set(model, "Width", x(bounds.width));
  Set(model, "Height", y(bounds.height));
  Set(model, "TabIndex", Any(static_cast<sal_Int16>(tab_ranks_[static_cast<std::size_t>(index)])));
  Set(model, "Tabstop", Any(TakesFocus(view.kind)));
  css::awt::FontDescriptor font;
  font.Name = Utf8ToOUString(win::AnsiToUtf8(control->Font.Name));
  font.Height = static_cast<sal_Int16>(control->Font.Size);
  Set(model, "FontDescriptor", Any(font));
  if (control->Font.Color != clWindowText) {
    const Color c = control->Font.Color;
    Set(model, "TextColor",
        Any(static_cast<sal_Int32>((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF))));
  }

  if (view.kind == "label") {
    Set(model, "MultiLine", Any(view.text.find('\n') != std::string::npos));
  } else if (TakesText(view.kind)) {
    const bool memo = view.kind != "edit";
    Set(model, "MultiLine", Any(memo));
    if (memo) Set(model, "VScroll", Any(true));
    // LibreOffice counts characters, the form GBK bytes: the box lets as
    // many characters in as bytes, and the refresh from the form cuts the rest.
    if (const auto* edit = dynamic_cast<const Edit*>(control); edit && edit->MaxLength > 0)
      Set(model, "MaxTextLen", Any(static_cast<sal_Int16>(std::min(edit->MaxLength, 32767))));
  } else if (view.kind == "combo") {
    Set(model, "Dropdown", Any(true));
    Set(model, "LineCount", Any(static_cast<sal_Int16>(12)));
  } else if (view.kind == "button") {
    const auto* button = dynamic_cast<const Button*>(control);
    Set(model, "DefaultButton", Any(button && button->Default));
  } else if (view.kind == "grid") {
    const auto* grid = dynamic_cast<const DBGrid*>(control);
    Reference<css::awt::grid::XGridColumnModel> columns =
        css::awt::grid::DefaultGridColumnModel::create(context_);
    std::vector<int> widths;
    for (const Column& column : grid->Columns)
      if (column.Visible) widths.push_back(column.Width);
    for (std::size_t i = 0; i < view.grid.titles.size(); ++i) {
      Reference<css::awt::grid::XGridColumn> column = columns->createColumn();
      column->setTitle(Utf8ToOUString(view.grid.titles[i]));
      const int width = i < widths.size() ? widths[i] : 64;
      column->setColumnWidth(static_cast<sal_Int32>(width * x_per_pixel_ + 0.5));
      column->setFlexibility(0);  // the form's widths, not the room shared out
      columns->addColumn(column);
    }
    Set(model, "ColumnModel", Any(columns));
    Set(model, "GridDataModel",
        Any(Reference<css::awt::grid::XGridDataModel>(
            css::awt::grid::DefaultGridDataModel::create(context_), UNO_QUERY_THROW)));
    // The row indicator: a narrow header column with a mark at the current row.
    Set(model, "ShowRowHeader", Any(grid->ShowIndicator));
    Set(model, "RowHeaderWidth", Any(static_cast<sal_Int32>(kIndicatorPixels * x_per_pixel_ + 0.5)));
    Set(model, "ShowColumnHeader", Any(grid->ShowTitles));
    Set(model, "SelectionModel", Any(css::view::SelectionType_SINGLE));
    Set(model, "HScroll", Any(false));
    Set(model, "VScroll", Any(true));
  }
  // Named by place: the form's labels have no names.
  const OUString place = "control" + OUString::number(index);
  Reference<css::container::XNameContainer>(models_, UNO_QUERY_THROW)
      ->insertByName(place, Any(model));
  Shown shown{view.kind, view.name,
              Reference<css::awt::XControlContainer>(dialog_, UNO_QUERY_THROW)->getControl(place),
              model};
  events_->Watch(shown.control, index);
  Reference<css::awt::XWindow>(shown.control, UNO_QUERY_THROW)
      ->addKeyListener(static_cast<css::awt::XKeyListener*>(events_.get()));
  if (TakesText(view.kind)) {
    Reference<css::awt::XTextComponent>(shown.control, UNO_QUERY_THROW)
        ->addTextListener(static_cast<css::awt::XTextListener*>(events_.get()));
  } else if (view.kind == "combo") {
    Reference<css::awt::XListBox>(shown.control, UNO_QUERY_THROW)
        ->addItemListener(static_cast<css::awt::XItemListener*>(events_.get()));
  } else if (view.kind == "button") {
    Reference<css::awt::XButton>(shown.control, UNO_QUERY_THROW)
        ->addActionListener(static_cast<css::awt::XActionListener*>(events_.get()));
  } else if (view.kind == "grid") {
    Reference<css::awt::XWindow>(shown.control, UNO_QUERY_THROW)
        ->addMouseListener(static_cast<css::awt::XMouseListener*>(events_.get()));
  }
  controls_.back() = shown;
}

FormDialog::Shown* FormDialog::Find(const std::string& name) {
  for (Shown& shown : controls_)
    if (!shown.kind.empty() && !name.empty() && SameName(shown.name, name)) return &shown;
  return nullptr;
}

std::string FormDialog::TextOf(const Shown& shown) {
  return ToUtf8(Reference<css::awt::XTextComponent>(shown.control, UNO_QUERY_THROW)->getText());
}

void FormDialog::Refresh(bool all) {
  const FormView now = session_.View();
  updating_ = true;
  Reference<css::beans::XPropertySet>(models_, UNO_QUERY_THROW)
      ->setPropertyValue("Title", Any(Utf8ToOUString(now.caption)));
  // A panel shown over the whole client area (the school picker) covers the
  // controls beneath it: they are hidden while it is shown.
  const std::vector<Control*> sources = session_.GetForm().Controls();
  const Control* cover = nullptr;
  for (const Control* c : sources)
    if (c->Kind() == "panel" && c->Showing() && c->Align == Align::Client && !c->Parent())
      cover = c;
  auto covered = [&](std::size_t i) {
    if (!cover || i >= sources.size()) return false;
    for (const Control* c = sources[i]; c; c = c->Parent())
      if (c == cover) return false;
    return true;
  };

  for (std::size_t i = 0; i < now.controls.size() && i < controls_.size(); ++i) {
    const ControlView& control = now.controls[i];
    Shown* shown = &controls_[i];
    if (shown->kind.empty()) continue;
    const ControlView* before = all || i >= view_.controls.size() ? nullptr : &view_.controls[i];
    const bool visible = control.showing && !covered(i);
    Set(shown->model, "EnableVisible", Any(visible));
    Reference<css::awt::XWindow>(shown->control, UNO_QUERY_THROW)->setVisible(visible);
    Set(shown->model, "Enabled", Any(control.enabled));
    if (control.kind == "label" || control.kind == "button" || control.kind == "groupbox") {
      Set(shown->model, "Label", Any(Caption(control.text)));
    } else if (TakesText(control.kind)) {
      Set(shown->model, "ReadOnly", Any(control.read_only));
      if (TextOf(*shown) != control.text) {
        Reference<css::awt::XTextComponent> text(shown->control, UNO_QUERY_THROW);
        text->setText(Utf8ToOUString(control.text));
        const auto end = static_cast<sal_Int32>(text->getText().getLength());
        text->setSelection(css::awt::Selection(end, end));
      }
    } else if (control.kind == "combo") {
      Sequence<OUString> items(static_cast<sal_Int32>(control.items.size()));
      for (std::size_t i = 0; i < control.items.size(); ++i)
        items[static_cast<sal_Int32>(i)] = Utf8ToOUString(control.items[i]);
      if (!before || before->items != control.items)
        Set(shown->model, "StringItemList", Any(items));
      Sequence<sal_Int16> selected;
      if (control.item_index >= 0) {
        selected.realloc(1);
        selected[0] = static_cast<sal_Int16>(control.item_index);
      }
      Set(shown->model, "SelectedItems", Any(selected));
    } else if (control.kind == "grid") {
      ShowGrid(*shown, control.grid, before ? &before->grid : nullptr);
    }
  }
  view_ = now;
  updating_ = false;
}

void FormDialog::ShowGrid(Shown& shown_grid, const GridView& grid, const GridView* before) {
  Shown* shown = &shown_grid;
  Reference<css::awt::grid::XMutableGridDataModel> data(
      shown->model->getPropertyValue("GridDataModel"), UNO_QUERY_THROW);
  const sal_Int32 columns = static_cast<sal_Int32>(grid.titles.size());
  bool same = data->getRowCount() == static_cast<sal_Int32>(grid.rows.size());
  for (sal_Int32 r = 0; same && r < data->getRowCount(); ++r)
    for (sal_Int32 c = 0; same && c < columns; ++c) {
      OUString text;
      data->getCellData(c, r) >>= text;
      same =
          ToUtf8(text) == grid.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].text;
    }
  if (!same) {
    data->removeAllRows();
    for (const auto& row : grid.rows) {
      Sequence<Any> cells(columns);
      for (sal_Int32 c = 0; c < columns && c < static_cast<sal_Int32>(row.size()); ++c)
        cells[c] <<= Utf8ToOUString(row[static_cast<std::size_t>(c)].text);
      data->addRow(Any(OUString()), cells);
    }
  }
  // The row indicator's mark at the current row only.
  for (sal_Int32 r = 0; r < data->getRowCount(); ++r) {
    OUString heading;
    data->getRowHeading(r) >>= heading;
    const bool current = r == grid.current_row;
    if ((heading == OUString(kIndicatorMark)) != current)
      data->updateRowHeading(r, Any(current ? OUString(kIndicatorMark) : OUString()));
  }
  Sequence<sal_Int32> colours(static_cast<sal_Int32>(grid.rows.size()));
  for (std::size_t r = 0; r < grid.rows.size(); ++r)
    colours[static_cast<sal_Int32>(r)] = RowColour(grid.rows[r]);
  Set(shown->model, "RowBackgroundColors", Any(colours));
  // The current row highlighted as the platform highlights it; a coloured
  // row keeps its colour, darker.
  Any selection(kHighlight), selection_text(kHighlightText);
  if (grid.current_row >= 0 && colours[grid.current_row] != 0xFFFFFF) {
    const sal_Int32 c = colours[grid.current_row];
    selection <<= static_cast<sal_Int32>(((c >> 16 & 0xFF) * 3 / 4) << 16 |
                                         ((c >> 8 & 0xFF) * 3 / 4) << 8 | (c & 0xFF) * 3 / 4);
  }
  for (const char* property :
       {"ActiveSelectionBackgroundColor", "InactiveSelectionBackgroundColor"})
    Set(shown->model, property, selection);
  for (const char* property : {"ActiveSelectionTextColor", "InactiveSelectionTextColor"})
    Set(shown->model, property, selection_text);
  if (grid.current_row >= 0) {
    Reference<css::awt::grid::XGridRowSelection> rows(shown->control, UNO_QUERY);
    if (rows.is()) {
      rows->deselectAllRows();
      rows->selectRow(grid.current_row);
    }
    // A current row that moved comes into sight; otherwise the grid stays
    // where the user scrolled it.
    Reference<css::awt::grid::XGridControl> control(shown->control, UNO_QUERY);
    const bool moved = !same || !before || before->current_row != grid.current_row;
    if (control.is() && !grid.titles.empty() && moved) control->goToCell(0, grid.current_row);
  }
  shown->top_row = TopRow(shown->control);
}

void FormDialog::ScrollGrid(Shown& grid, int top_row, int current_row) {
  Reference<css::awt::grid::XGridControl> control(grid.control, UNO_QUERY_THROW);
  Reference<css::awt::grid::XGridDataModel> data(grid.model->getPropertyValue("GridDataModel"),
                                                 UNO_QUERY_THROW);
  const sal_Int32 rows = data->getRowCount();
  if (rows == 0) return;
  // The grid scrolls as little as it can to bring a cell into sight: from
  // its last row, top_row comes first in sight.
  control->goToCell(0, rows - 1);
  control->goToCell(0, std::clamp<sal_Int32>(top_row, 0, rows - 1));
  if (current_row >= 0 && current_row < rows) control->goToCell(0, current_row);
  grid.top_row = TopRow(grid.control);
}

FormDialog::Shown* FormDialog::GridAt(int x, int y) {
  for (Shown& shown : controls_) {
    if (shown.kind != "grid") continue;
    Reference<css::awt::XWindow2> window(shown.control->getPeer(), UNO_QUERY);
    if (!window.is() || !window->isVisible()) continue;
    const css::awt::Rectangle area = window->getPosSize();
    if (x >= area.X && x < area.X + area.Width && y >= area.Y && y < area.Y + area.Height)
      return &shown;
  }
  return nullptr;
}

void FormDialog::Wheeled() {
  if (!wheel_ || updating_ || closed_) return;
  // While the form handles an input, a message box of its is what the user
  // turns the wheel at: the dialog beneath has none of it.
  if (inputting_) {
    wheel_->Take();
    return;
  }
  ProcessToIdle(context_);  // LibreOffice's grid has had the same notches
  for (const WheelWatch::Notch& notch : wheel_->Take()) {
    Shown* grid = closed_ ? nullptr : GridAt(notch.x, notch.y);
    if (!grid) continue;
    const std::size_t index = static_cast<std::size_t>(grid - controls_.data());
    const int top_row = grid->top_row;
    const std::string name = grid->name;
    bool consumed = false;
    Input([&] { consumed = session_.Wheel(name, notch.delta); });
    if (consumed && !closed_ && index < view_.controls.size())
      ScrollGrid(*grid, top_row, view_.controls[index].grid.current_row);
  }
}

void FormDialog::Execute(const std::function<void()>& on_shown) {
  Reference<css::awt::XDialog> dialog(dialog_, UNO_QUERY_THROW);
  Post(context_, [this, on_shown] {
    // LibreOffice sets its own hints as it shows the window.
    AskTitleBar();
    // The window manager frames the window anew for the title bar asked
    // for: the form is shown once it stays where it is put (a second at most).
    std::optional<ScreenArea> last;
    for (int round = 0; window_ && round < 25; ++round) {
      ProcessToIdle(context_);
      const ScreenArea now = AreaOf(*window_);
      if (last == now) break;
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    FocusFirst();
    ProcessToIdle(context_);
    if (!closed_) on_shown();
    // A close the form posted to itself (from OnCreate, say) ends it now
    // that it has been seen.
    if (!closed_ && !session_.Open()) {
      closed_ = true;
      Reference<css::awt::XDialog>(dialog_, UNO_QUERY_THROW)->endExecute();
    }
  });
  do {
    stays_open_ = false;
    dialog->execute();
  } while (!closed_ && stays_open_);
  // Whatever ended the dialog otherwise, the form is closed with its close box.
  if (!closed_ && session_.Open()) {
    try {
      session_.CloseBox();
    } catch (const InputRefused&) {
    }
  }
  closed_ = true;
}

void FormDialog::AskTitleBar() {
  if (!window_) return;
  // A dialog's border has no minimize or maximize box, whatever its icons say.
  const Form& model = session_.GetForm();
  const bool framed =
      model.BorderStyle == BorderStyle::Single || model.BorderStyle == BorderStyle::Sizeable;
  AskTitleBarButtons(*window_, framed && (model.BorderIcons & biMinimize),
                     framed && (model.BorderIcons & biMaximize),
                     model.BorderStyle == BorderStyle::Sizeable ||
                         model.BorderStyle == BorderStyle::SizeToolWin);
}

void FormDialog::FocusFirst() {
  if (window_) GiveKeyboard(*window_);
  const Shown* first = nullptr;
  int first_rank = 0;
  for (std::size_t i = 0; i < controls_.size() && i < view_.controls.size(); ++i) {
    const Shown& shown = controls_[i];
    if (!TakesFocus(shown.kind) || !view_.controls[i].enabled) continue;
    Reference<css::awt::XWindow2> window(shown.control->getPeer(), UNO_QUERY);
    if (!window.is() || !window->isVisible()) continue;
    if (!first || tab_ranks_[i] < first_rank) {
      first = &shown;
      first_rank = tab_ranks_[i];
    }
  }
  if (first) Reference<css::awt::XWindow>(first->control, UNO_QUERY_THROW)->setFocus();
}

void FormDialog::Input(const std::function<void()>& input) {
  if (closed_) return;
  ++inputs_;
  try {
    inputting_ = true;
    struct Done {
      bool& inputting;
      ~Done() { inputting = false; }
    } done{inputting_};
    input();
  } catch (const InputRefused& refused) {
    refusal_ = refused.what();
  } catch (const std::exception& error) {
    std::cerr << "velmora: " << error.what() << "\n";
  }
  if (!session_.Open()) {
    closed_ = true;
    Reference<css::awt::XDialog>(dialog_, UNO_QUERY_THROW)->endExecute();
    return;
  }
  Refresh();
}

void FormDialog::TextChanged(int index) {
  if (updating_ || index < 0) return;
  const Shown& shown = controls_[static_cast<std::size_t>(index)];
  const std::string& name = shown.name;
  const std::string now = TextOf(shown);
  if (pending_ && SameName(pending_->control, name)) {
    const AnswerLine answer = *pending_;
    pending_.reset();
    if (answer.verb == AnswerLine::Verb::Set)
      Input([&] { session_.SetText(name, answer.text); });
    else
      Input([&] { session_.Type(name, answer.text); });
    return;
  }
  // The user typed at the end, or changed the text otherwise (then it is
  // typed over the whole text, as over a selected text).
  const std::string old = static_cast<std::size_t>(index) < view_.controls.size()
                              ? view_.controls[static_cast<std::size_t>(index)].text
                              : std::string();
  if (now.size() > old.size() && now.compare(0, old.size(), old) == 0)
    Input([&] { session_.Type(name, now.substr(old.size())); });
  else
    Input([&] { session_.SetText(name, now); });
}

void FormDialog::ItemChosen(int index, int item) {
  if (updating_ || index < 0 || static_cast<std::size_t>(index) >= view_.controls.size()) return;
  const ControlView& view = view_.controls[static_cast<std::size_t>(index)];
  if (item < 0 || item >= static_cast<int>(view.items.size())) return;
  const std::string name = view.name, chosen = view.items[static_cast<std::size_t>(item)];
  Input([&] { session_.Pick(name, chosen); });
}

void FormDialog::Pressed(int index) {
  if (updating_ || index < 0) return;
  const std::string name = controls_[static_cast<std::size_t>(index)].name;
  Input([&] { session_.Click(name); });
}

void FormDialog::DoubleClicked(int index, int x, int y) {
  if (updating_ || index < 0) return;
  const Shown& shown = controls_[static_cast<std::size_t>(index)];
  const sal_Int32 row =
      Reference<css::awt::grid::XGridControl>(shown.control, UNO_QUERY_THROW)->getRowAtPoint(x, y);
  const std::string name = shown.name;
  Input([&] { session_.DoubleClick(name, row >= 0 ? row + 1 : 0); });
}

void FormDialog::KeyPressed(int index, sal_Int16 key, sal_Int16 modifiers) {
  if (key == css::awt::Key::ESCAPE) escape_ = true;
  // Up and Down in a grid move the form's current row (LibreOffice's grid
  // moves its own; the refresh then shows the form's).
  if (updating_ || index < 0 || modifiers != 0 ||
      (key != css::awt::Key::DOWN && key != css::awt::Key::UP))
    return;
  const Shown& shown = controls_[static_cast<std::size_t>(index)];
  if (shown.kind != "grid") return;
  const std::string name = shown.name;
  Input([&] { session_.MoveRow(name, key == css::awt::Key::DOWN ? 1 : -1); });
}

void FormDialog::Closing() {
  if (updating_ || closed_) return;
  // LibreOffice's dialog closes itself on Escape; the form's Escape clicks
  // its cancel button, if it has one the user can reach, and else does nothing.
  const bool escape = std::exchange(escape_, false);
  Input([&] { escape ? session_.PressEscape() : session_.CloseBox(); });
  stays_open_ = !closed_;
}

}  // namespace forms::uno
