#include "form_window.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/db_grid.h"
#include "platform/forms/edit.h"
#include "platform/forms/form.h"
#include "platform/forms/form_view.h"
#include "platform/win/code_page.h"
#include "platform/windows/windows_api.h"

#include <commctrl.h>

namespace windows {
namespace {

constexpr wchar_t kClassName[] = L"VelmoraForm";
constexpr int kFirstControlId = 1000;

std::wstring W(const std::string& utf8) {
  const std::u16string wide = win::Utf8ToWide(utf8);
  return std::wstring(Wide(wide.c_str()), wide.size());
}

std::string Utf8(const std::wstring& wide) {
  return win::WideToUtf8(std::u16string_view(Utf16(wide.c_str()), wide.size()));
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The module this code lies in: the window class belongs to it.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

bool TakesText(const std::string& kind) { return kind == "edit" || kind == "memo" || kind == "richedit"; }

// The form's bounds of a control on the form: a control on a panel or group
// box lies at its parent's place plus its own.
forms::Rect BoundsOnForm(const forms::Control& control) {
  forms::Rect bounds = control.BoundsRect();
  for (const forms::Control* parent = control.Parent(); parent; parent = parent->Parent()) {
    bounds.left += parent->BoundsRect().left;
    bounds.top += parent->BoundsRect().top;
  }
  return bounds;
}

}  // namespace

struct FormWindow::State {
  struct Shown {
    std::string kind, name;
    HWND window = nullptr;
  };

  forms::ModalSession& session;
  forms::FormView view;
  HWND window = nullptr;
  std::vector<Shown> controls;
  std::vector<HFONT> fonts;
  HICON icon = nullptr;
  bool updating = false;

  explicit State(forms::ModalSession& s) : session(s) {}

  ~State() {
    if (window) ::DestroyWindow(window);
    for (HFONT font : fonts) ::DeleteObject(font);
    if (icon) ::DestroyIcon(icon);
  }

  static void RegisterClassOnce() {
    static const bool registered = [] {
      INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
      ::InitCommonControlsEx(&common);
      WNDCLASSEXW cls{};
      cls.cbSize = sizeof cls;
      cls.lpfnWndProc = &State::WindowProc;
      cls.hInstance = ThisModule();
      cls.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
      cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      cls.lpszClassName = kClassName;
      return ::RegisterClassExW(&cls) != 0;
    }();
    (void)registered;
  }

  // The form's font as the platform's: "MS Sans Serif", the form library's
  // default, is the platform's dialog font ("MS Shell Dlg"), which is the
  // system's own font for its language (with the Chinese characters).
  HFONT FontOf(const forms::Font& font) {
    std::wstring face = W(win::AnsiToUtf8(font.Name));
    if (face == L"MS Sans Serif") face = L"MS Shell Dlg";
    HDC screen = ::GetDC(nullptr);
    const int height = -::MulDiv(font.Size, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    HFONT handle = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, static_cast<DWORD>(font.Charset),
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 face.c_str());
    fonts.push_back(handle);
    return handle;
  }

  void Build() {
    RegisterClassOnce();
    view = session.View();
    forms::Form& form = session.GetForm();
    DWORD style = WS_POPUP | WS_CAPTION;
    if (form.BorderIcons & forms::biSystemMenu) style |= WS_SYSMENU;
    // A dialog's frame has no minimize and maximize boxes, whatever it asks for.
    const bool dialog = form.BorderStyle == forms::BorderStyle::Dialog;
    if ((form.BorderIcons & forms::biMinimize) && !dialog) style |= WS_MINIMIZEBOX;
    if ((form.BorderIcons & forms::biMaximize) && !dialog) style |= WS_MAXIMIZEBOX;
    if (form.BorderStyle == forms::BorderStyle::Sizeable) style |= WS_THICKFRAME;
    const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    RECT frame{0, 0, view.client_width, view.client_height};
    ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // In the middle of the window in front, or of the screen.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = ::GetActiveWindow();
    if (owner) ::GetWindowRect(owner, &area);
    const int left = area.left + std::max(0L, (area.right - area.left - width) / 2);
    const int top = area.top + std::max(0L, (area.bottom - area.top - height) / 2);
    window = ::CreateWindowExW(ex_style, kClassName, W(view.caption).c_str(), style, left, top, width, height, owner,
                               nullptr, ThisModule(), this);
    if (!window) return;
    if (!form.Icon.Empty()) {
      const std::u16string path = win::AnsiToWide(form.Icon.FileName());
      icon = static_cast<HICON>(::LoadImageW(nullptr, Wide(path.c_str()), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
      if (icon) {
        ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
      }
    }
    const std::vector<forms::Control*> sources = form.Controls();
    for (std::size_t i = 0; i < sources.size() && i < view.controls.size(); ++i) Add(view.controls[i], *sources[i]);
    Refresh();
  }

  void Add(const forms::ControlView& control, const forms::Control& source) {
    const int id = kFirstControlId + static_cast<int>(controls.size());
    controls.push_back({control.kind, control.name, nullptr});
    const wchar_t* cls = nullptr;
    DWORD style = WS_CHILD;
    DWORD ex_style = 0;
    forms::Rect bounds = BoundsOnForm(source);
    if (control.kind == "label") {
      cls = L"STATIC";
      style |= SS_LEFT | SS_NOPREFIX;
    } else if (control.kind == "edit") {
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL;
      ex_style = WS_EX_CLIENTEDGE;
    } else if (control.kind == "memo" || control.kind == "richedit") {
      cls = L"EDIT";
      style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
      ex_style = WS_EX_CLIENTEDGE;
    } else if (control.kind == "combo") {
      cls = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      bounds.height = std::max(bounds.height, 200);  // the height of the list that drops down
    } else if (control.kind == "button") {
      const auto* button = dynamic_cast<const forms::Button*>(&source);
      cls = L"BUTTON";
      style |= WS_TABSTOP | (button && button->Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    } else if (control.kind == "groupbox") {
      cls = L"BUTTON";
      style |= BS_GROUPBOX;
    } else if (control.kind == "grid") {
      cls = WC_LISTVIEWW;
      style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
      const auto* grid = dynamic_cast<const forms::DBGrid*>(&source);
      if (grid && !grid->ShowTitles) style |= LVS_NOCOLUMNHEADER;
      ex_style = WS_EX_CLIENTEDGE;
    } else {
      return;  // a panel draws nothing itself
    }
    HFONT font = FontOf(source.Font);
    if (control.kind == "label") FitLabel(W(control.text), font, bounds);
    HWND child = ::CreateWindowExW(ex_style, cls, L"", style, bounds.left, bounds.top, bounds.width, bounds.height,
                                   window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
    if (!child) return;
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (control.kind == "grid") {
      ::SendMessageW(child, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
      const auto* grid = dynamic_cast<const forms::DBGrid*>(&source);
      std::vector<int> widths;
      if (grid)
        for (const forms::Column& column : grid->Columns)
          if (column.Visible) widths.push_back(column.Width);
      for (std::size_t c = 0; c < control.grid.titles.size(); ++c) {
        std::wstring title = W(control.grid.titles[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = title.data();
        column.cx = c < widths.size() ? widths[c] : 64;
        ::SendMessageW(child, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
      }
      ::SetWindowSubclass(child, &State::GridProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    controls.back().window = child;
  }

  // A label is as large as its caption where the form leaves it smaller (a
  // label of the form library sizes itself to its caption).
  static void FitLabel(const std::wstring& caption, HFONT font, forms::Rect& bounds) {
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ before = ::SelectObject(screen, font);
    RECT text{0, 0, 0, 0};
    ::DrawTextW(screen, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT | DT_NOPREFIX);
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);
    bounds.width = std::max<int>(bounds.width, text.right);
    bounds.height = std::max<int>(bounds.height, text.bottom);
  }

  // The panel shown over the whole client area (the school picker), if one
  // is: it covers the controls beneath it.
  bool Covered(std::size_t index, const std::vector<forms::Control*>& sources) const {
    const forms::Control* cover = nullptr;
    for (const forms::Control* c : sources)
      if (c->Kind() == "panel" && c->Showing() && c->Align == forms::Align::Client && !c->Parent()) cover = c;
    if (!cover || index >= sources.size()) return false;
    for (const forms::Control* c = sources[index]; c; c = c->Parent())
      if (c == cover) return false;
    return true;
  }

  void Refresh() {
    const forms::FormView now = session.View();
    const std::vector<forms::Control*> sources = session.GetForm().Controls();
    updating = true;
    if (now.caption != view.caption) ::SetWindowTextW(window, W(now.caption).c_str());
    for (std::size_t i = 0; i < now.controls.size() && i < controls.size(); ++i) {
      const forms::ControlView& control = now.controls[i];
      HWND child = controls[i].window;
      if (!child) continue;
      ::ShowWindow(child, control.showing && !Covered(i, sources) ? SW_SHOWNA : SW_HIDE);
      ::EnableWindow(child, control.enabled);
      if (control.kind == "label" || control.kind == "button" || control.kind == "groupbox" ||
          TakesText(control.kind)) {
        std::wstring text = W(control.text);
        if (control.kind == "memo" || control.kind == "richedit") text = CrLf(text);
        if (TextOf(child) != text) {
          ::SetWindowTextW(child, text.c_str());
          if (control.kind == "edit") ::SendMessageW(child, EM_SETSEL, text.size(), text.size());
        }
        if (TakesText(control.kind)) ::SendMessageW(child, EM_SETREADONLY, control.read_only, 0);
      } else if (control.kind == "combo") {
        const forms::ControlView* before = i < view.controls.size() ? &view.controls[i] : nullptr;
        if (!before || before->items != control.items ||
            ::SendMessageW(child, CB_GETCOUNT, 0, 0) != static_cast<LRESULT>(control.items.size())) {
          ::SendMessageW(child, CB_RESETCONTENT, 0, 0);
          for (const std::string& item : control.items)
            ::SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
        }
        ::SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(control.item_index), 0);
      } else if (control.kind == "grid") {
        ShowGrid(child, control.grid, i < view.controls.size() ? &view.controls[i].grid : nullptr);
      }
    }
    view = now;
    updating = false;
  }

  static std::wstring CrLf(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
      out += text[i];
    }
    return out;
  }

  void ShowGrid(HWND grid, const forms::GridView& now, const forms::GridView* before) {
    const bool same_rows = before && before->rows.size() == now.rows.size() &&
                           std::equal(now.rows.begin(), now.rows.end(), before->rows.begin(),
                                      [](const auto& a, const auto& b) {
                                        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                                          [](const auto& x, const auto& y) { return x.text == y.text; });
                                      }) &&
                           ::SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) == static_cast<LRESULT>(now.rows.size());
    if (!same_rows) {
      ::SendMessageW(grid, LVM_DELETEALLITEMS, 0, 0);
      for (std::size_t r = 0; r < now.rows.size(); ++r) {
        for (std::size_t c = 0; c < now.rows[r].size() && c < now.titles.size(); ++c) {
          std::wstring text = W(now.rows[r][c].text);
          LVITEMW item{};
          item.mask = LVIF_TEXT;
          item.iItem = static_cast<int>(r);
          item.iSubItem = static_cast<int>(c);
          item.pszText = text.data();
          ::SendMessageW(grid, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r,
                         reinterpret_cast<LPARAM>(&item));
        }
      }
    }
    if (now.current_row >= 0) {
      LVITEMW state{};
      state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      state.state = LVIS_SELECTED | LVIS_FOCUSED;
      ::SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(now.current_row), reinterpret_cast<LPARAM>(&state));
      ::SendMessageW(grid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(now.current_row), FALSE);
    }
    ::InvalidateRect(grid, nullptr, FALSE);
  }

  const State::Shown* ShownOf(HWND child) const {
    for (const Shown& shown : controls)
      if (shown.window == child) return &shown;
    return nullptr;
  }

  const forms::ControlView* ViewOf(const Shown& shown) const {
    for (const forms::ControlView& control : view.controls)
      if (control.name == shown.name && control.kind == shown.kind) return &control;
    return nullptr;
  }

  // One input of the user: given to the form, then the window refreshed. An
  // input the form refuses changes nothing but the window (a beep); errors of
  // the form's handlers the session has shown already.
  void Input(const std::function<void()>& input) {
    try {
      input();
    } catch (const forms::InputRefused&) {
      ::MessageBeep(MB_OK);
    } catch (const std::exception& error) {
      forms::ShowException(error);
    }
    if (session.Open()) {
      Refresh();
    } else {
      ::PostMessageW(window, WM_NULL, 0, 0);  // the modal loop looks again
    }
  }

  void Command(HWND child, WORD code) {
    const Shown* shown = ShownOf(child);
    if (!shown || updating) return;
    if (shown->kind == "button" && code == BN_CLICKED) {
      Input([&] { session.Click(shown->name); });
    } else if (shown->kind == "edit" && code == EN_CHANGE) {
      const std::string typed = Utf8(TextOf(child));
      const forms::ControlView* before = ViewOf(*shown);
      const std::string old = before ? before->text : std::string();
      // Typing at the end is typing; anything else is the whole text typed over.
      if (typed.size() > old.size() && typed.compare(0, old.size(), old) == 0)
        Input([&] { session.Type(shown->name, typed.substr(old.size())); });
      else
        Input([&] { session.SetText(shown->name, typed); });
    } else if (shown->kind == "combo" && code == CBN_SELCHANGE) {
      const LRESULT index = ::SendMessageW(child, CB_GETCURSEL, 0, 0);
      const forms::ControlView* now = ViewOf(*shown);
      if (now && index >= 0 && static_cast<std::size_t>(index) < now->items.size())
        Input([&] { session.Pick(shown->name, now->items[static_cast<std::size_t>(index)]); });
    }
  }

  LRESULT Notify(const NMHDR& header) {
    const Shown* shown = ShownOf(header.hwndFrom);
    if (!shown || shown->kind != "grid") return 0;
    if (header.code == NM_DBLCLK) {
      const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
      Input([&] { session.DoubleClick(shown->name, activate.iItem >= 0 ? activate.iItem + 1 : 0); });
      return 0;
    }
    if (header.code == NM_CUSTOMDRAW) {
      auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(header));
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
      if (draw.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        const forms::ControlView* grid = ViewOf(*shown);
        const std::size_t row = draw.nmcd.dwItemSpec, column = static_cast<std::size_t>(draw.iSubItem);
        if (grid && row < grid->grid.rows.size() && column < grid->grid.rows[row].size())
          draw.clrText = grid->grid.rows[row][column].font_color;  // 0x00BBGGRR, as COLORREF
        return CDRF_DODEFAULT;
      }
    }
    return 0;
  }

  // The mouse wheel over a grid goes to the form first; what it does not
  // consume the list view scrolls.
  static LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<State*>(data);
    if (message == WM_MOUSEWHEEL) {
      if (const Shown* shown = self->ShownOf(grid)) {
        bool consumed = false;
        self->Input([&] { consumed = self->session.Wheel(shown->name, GET_WHEEL_DELTA_WPARAM(wparam)); });
        if (consumed) return 0;
      }
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(grid, &State::GridProc, 1);
    return ::DefSubclassProc(grid, message, wparam, lparam);
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
      switch (message) {
        case WM_COMMAND:
          if (lparam) self->Command(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
          return 0;
        case WM_NOTIFY:
          return self->Notify(*reinterpret_cast<const NMHDR*>(lparam));
        case WM_CLOSE:
          self->Input([&] { self->session.CloseBox(); });
          return 0;
      }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  // Enter and Escape as the form takes them (its default and cancel
  // buttons), except in a box that takes Enter itself.
  bool Key(const MSG& message) {
    if (message.message != WM_KEYDOWN || (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE)) return false;
    if (message.hwnd != window && !::IsChild(window, message.hwnd)) return false;
    if (message.wParam == VK_RETURN && (::GetWindowLongW(message.hwnd, GWL_STYLE) & ES_WANTRETURN)) return false;
    if (message.wParam == VK_RETURN)
      Input([&] { session.PressEnter(); });
    else
      Input([&] { session.PressEscape(); });
    return true;
  }

  void Run() {
    if (!window) return;
    // Modal: every other enabled window of the thread is disabled meanwhile.
    std::pair<HWND, std::vector<HWND>> disabled{window, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND other, LPARAM list) {
          auto* walk = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(list);
          if (other != walk->first && ::IsWindowEnabled(other) && ::IsWindowVisible(other)) {
            ::EnableWindow(other, FALSE);
            walk->second.push_back(other);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    for (const Shown& shown : controls)
      if (shown.window && (::GetWindowLongW(shown.window, GWL_STYLE) & WS_TABSTOP) && ::IsWindowVisible(shown.window)) {
        ::SetFocus(shown.window);
        break;
      }
    MSG message;
    while (session.Open()) {
      const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
      if (got <= 0) {
        if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (Key(message)) continue;
      if (!::IsDialogMessageW(window, &message)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
    for (HWND other : disabled.second) ::EnableWindow(other, TRUE);
    ::ShowWindow(window, SW_HIDE);
  }
};

FormWindow::FormWindow(forms::ModalSession& session) : state_(std::make_unique<State>(session)) { state_->Build(); }

FormWindow::~FormWindow() = default;

void FormWindow::Run() { state_->Run(); }

}  // namespace windows
