#include "window.h"
#include "runtime.h"
#include "text.h"
#include <windows.h>

namespace {
const char* const FormWindowClass = "FormWindow";
const char* const FormLabelClass = "FormLabel";

struct UnitState {
    const UnitTemplate* unit;
    HWND hwnd;
    UnitFlags flags;
    bool recordedVisible;
    OwnedText text;   // a label's own copy of its text
    HFONT font;
};

struct LoadedWindow {
    const WindowTemplate* window;
    bool built;
    HWND rememberedFocus;
    UnitState units[1];   // window.count entries
};

const int MaxLoadedWindows = 8;
LoadedWindow* loaded[MaxLoadedWindows];
bool loopEntered;

LoadedWindow* FindLoaded(const WindowTemplate& window) {
    for (LoadedWindow* w : loaded)
        if (w && w->window->units == window.units) return w;
    return nullptr;
}

LoadedWindow* FindLoaded(HWND hwnd) {
    for (LoadedWindow* w : loaded)
        if (w && w->units[0].hwnd == hwnd) return w;
    return nullptr;
}

// An event of a unit: the template's field that names its handler.
typedef EventHandler UnitTemplate::*UnitEvent;

void FireEvent(LoadedWindow* w, int unit, UnitEvent event) {
    if (RuntimeIsEnding()) return;
    if (EventHandler handler = w->window->units[unit].*event) handler();
}

COLORREF ResolveColour(uint32_t colour) {
    return (colour & SystemColourMark) ? GetSysColor(static_cast<int>(colour & 0xFF)) : colour;
}

void FillWithColour(HDC dc, const RECT& area, uint32_t colour) {
    SetDCBrushColor(dc, ResolveColour(colour));
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// --- focus: controls that are visible, enabled and take the focus, by ascending tab order;
// among equal tab orders the unit listed later in the template comes first.
bool TakesFocus(const UnitState& u) {
    if (u.unit->type == UnitWindow || !u.unit->flags.tabStop || !u.hwnd) return false;
    LONG style = GetWindowLongA(u.hwnd, GWL_STYLE);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool ComesBefore(const LoadedWindow* w, int a, int b) {
    int ta = w->window->units[a].tabOrder, tb = w->window->units[b].tabOrder;
    return ta != tb ? ta < tb : a > b;
}

// The unit that follows `current` in focus order (or precedes it), wrapping around; -1 if none.
int StepFocus(const LoadedWindow* w, int current, bool forward) {
    auto precedes = [&](int a, int b) { return forward ? ComesBefore(w, a, b) : ComesBefore(w, b, a); };
    int next = -1, first = -1;
    for (int i = 1; i < w->window->count; ++i) {
        if (!TakesFocus(w->units[i])) continue;
        if (first < 0 || precedes(i, first)) first = i;
        if ((current < 0 || precedes(current, i)) && (next < 0 || precedes(i, next))) next = i;
    }
    return next >= 0 ? next : first;
}

int UnitOf(const LoadedWindow* w, HWND hwnd) {
    for (int i = 1; i < w->window->count; ++i)
        if (hwnd && w->units[i].hwnd == hwnd) return i;
    return -1;
}

void RememberFocus(LoadedWindow* w) {
    if (UnitOf(w, GetFocus()) > 0) w->rememberedFocus = GetFocus();
}

void RestoreFocus(LoadedWindow* w) {
    int unit = UnitOf(w, w->rememberedFocus);
    if (unit < 0 || !TakesFocus(w->units[unit])) unit = StepFocus(w, -1, true);
    if (unit >= 0) SetFocus(w->units[unit].hwnd);
}

// Tab, Shift+Tab, Escape and Enter by the window's rules; true when the key was used up.
bool HandleKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    LoadedWindow* w = FindLoaded(GetAncestor(msg.hwnd, GA_ROOT));
    if (!w) return false;
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
    const UnitTemplate& window = w->window->units[0];
    switch (msg.wParam) {
        case VK_TAB:
        case VK_RETURN: {
            if (ctrl || alt || (msg.wParam == VK_RETURN && (shift || !window.enterMovesFocus))) return false;
            int next = StepFocus(w, UnitOf(w, GetFocus()), msg.wParam == VK_RETURN || !shift);
            if (next >= 0) SetFocus(w->units[next].hwnd);
            return true;
        }
        case VK_ESCAPE:
            if (shift || ctrl || alt || !window.escapeCloses) return false;
            SendMessageA(w->units[0].hwnd, WM_CLOSE, 0, 0);
            return true;
        default:
            return false;
    }
}

void Forget(LoadedWindow* w) {
    for (LoadedWindow*& slot : loaded)
        if (slot == w) slot = nullptr;
    for (int i = 0; i < w->window->count; ++i) FreeBlock(w->units[i].text);
    FreeBlock(w);
}

bool AnyWindowLoaded() {
    for (LoadedWindow* w : loaded)
        if (w) return true;
    return false;
}

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LoadedWindow* w = FindLoaded(hwnd);
    if (!w) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(hwnd, &area);
            FillWithColour(reinterpret_cast<HDC>(wParam), area, w->window->units[0].background);
            return 1;
        }
        case WM_COMMAND: {
            int unit = UnitOf(w, reinterpret_cast<HWND>(lParam));
            if (unit > 0 && HIWORD(wParam) == BN_CLICKED && w->window->units[unit].type == UnitButton)
                FireEvent(w, unit, &UnitTemplate::onClicked);
            return 0;
        }
        case WM_SYSCOMMAND:
            // A minimised window may stay the active one (nothing else to activate), so the
            // control with the focus is remembered here too, before minimising takes the focus.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) RememberFocus(w);
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                RememberFocus(w);
                return 0;
            }
            if (HIWORD(wParam)) break;   // activated while minimised: no control to focus yet
            RestoreFocus(w);
            return 0;
        case WM_SETFOCUS:
            RestoreFocus(w);
            return 0;
        case WM_MOVE:
        case WM_SIZE:
            if (w->built) FireEvent(w, 0, message == WM_MOVE ? &UnitTemplate::onMoved : &UnitTemplate::onResized);
            break;
        case WM_NCDESTROY:   // the last message, after the controls are gone
            Forget(w);
            if (loopEntered && !AnyWindowLoaded() && !RuntimeIsEnding()) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FormLabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UnitState* u = reinterpret_cast<UnitState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!u) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_SETFONT:
            u->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(u->font);
        case WM_ERASEBKGND:
            return 1;   // the paint fills the background itself, so the text never flickers
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            FillWithColour(dc, ps.rcPaint, u->unit->background);
            if (!TextIsEmpty(u->text)) {
                RECT client;
                GetClientRect(hwnd, &client);
                HGDIOBJ oldFont = SelectObject(dc, u->font ? u->font : GetStockObject(DEFAULT_GUI_FONT));
                SetTextColor(dc, ResolveColour(u->unit->textColour));
                SetBkMode(dc, TRANSPARENT);
                DrawTextA(dc, u->text, -1, &client, u->unit->alignment);
                SelectObject(dc, oldFont);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void RegisterClasses(HINSTANCE instance) {
    static bool registered;
    if (registered) return;
    registered = true;
    WNDCLASSA cls = {};
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = FormWindowProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = FormWindowClass;
    RegisterClassA(&cls);
    cls.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    cls.lpfnWndProc = FormLabelProc;
    cls.lpszClassName = FormLabelClass;
    RegisterClassA(&cls);
}

[[noreturn]] void WindowBuildFailed() { ReportRuntimeError("载入启动窗口失败", 0); }

HWND CreateControl(const UnitTemplate& unit, HWND parent, int id, HINSTANCE instance) {
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (unit.flags.disabled) style |= WS_DISABLED;
    if (unit.flags.tabStop) style |= WS_TABSTOP;
    const char* cls = FormLabelClass;
    if (unit.type == UnitButton) {
        cls = "BUTTON";
        style |= BS_PUSHBUTTON;
    }
    return CreateWindowExA(0, cls, unit.text ? unit.text : "", style, unit.left, unit.top, unit.width, unit.height,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}
}  // namespace

void LoadStartupWindow(const WindowTemplate& window) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterClasses(instance);
    int slot = 0;
    while (slot < MaxLoadedWindows && loaded[slot]) ++slot;
    if (slot == MaxLoadedWindows) WindowBuildFailed();

    size_t size = sizeof(LoadedWindow) + sizeof(UnitState) * static_cast<size_t>(window.count - 1);
    LoadedWindow* w = static_cast<LoadedWindow*>(AllocBlock(size));
    ZeroMemory(w, size);
    w->window = &window;
    for (int i = 0; i < window.count; ++i) {
        w->units[i].unit = &window.units[i];
        w->units[i].flags = window.units[i].flags;
    }

    // 1. The window, hidden and centred on the screen (its unit's left and top place nothing), then
    // its icon and font.
    const UnitTemplate& top = window.units[0];
    int left = (GetSystemMetrics(SM_CXSCREEN) - top.width) / 2;
    int topEdge = (GetSystemMetrics(SM_CYSCREEN) - top.height) / 2;
    HWND hwnd = CreateWindowExA(0, FormWindowClass, top.text ? top.text : "", top.style & ~WS_VISIBLE & ~WS_DISABLED,
                                left, topEdge, top.width, top.height, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        FreeBlock(w);
        WindowBuildFailed();
    }
    w->units[0].hwnd = hwnd;
    loaded[slot] = w;
    RECT outer;
    GetWindowRect(hwnd, &outer);
    if (outer.right - outer.left != top.width || outer.bottom - outer.top != top.height)
        SetWindowPos(hwnd, nullptr, left, topEdge, top.width, top.height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (top.icon) {
        HICON icon = LoadIconA(instance, top.icon);
        SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (top.flags.disabled) EnableWindow(hwnd, FALSE);

    // 2. The controls, from the last record back to the second.
    for (int i = window.count - 1; i >= 1; --i) {
        UnitState& u = w->units[i];
        u.hwnd = CreateControl(*u.unit, hwnd, i, instance);
        if (!u.hwnd) WindowBuildFailed();
        if (u.unit->type == UnitLabel) {
            u.text = CopyText(u.unit->text);
            SetWindowLongPtrA(u.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&u));
        }
        SendMessageA(u.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }

    // 3. The visible flags as they stand now decide what is shown below.
    for (int i = 0; i < window.count; ++i) w->units[i].recordedVisible = w->units[i].flags.visible;

    // 4. Stacking in record order: the first control on top.
    for (int i = 1; i < window.count; ++i)
        SetWindowPos(w->units[i].hwnd, i == 1 ? HWND_TOP : w->units[i - 1].hwnd, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

    // 5. Controls shown inside the still hidden window.
    for (int i = 1; i < window.count; ++i)
        ShowWindow(w->units[i].hwnd, w->units[i].recordedVisible ? SW_SHOWNA : SW_HIDE);

    // 6. Creation events, synchronously; a handler that destroyed the window ends the build.
    bool visible = w->units[0].recordedVisible;
    static const UnitEvent creationEvents[] = {&UnitTemplate::onCreated, &UnitTemplate::onMoved,
                                               &UnitTemplate::onResized};
    for (UnitEvent event : creationEvents) {
        FireEvent(w, 0, event);
        if (!IsWindow(hwnd)) return;
    }

    // 7. Shown by the flag recorded at creation, whatever the handlers wrote meanwhile.
    if (visible) ShowWindow(hwnd, SW_SHOW);
    w->built = true;
}

void RunMessageLoop() {
    loopEntered = true;
    if (!AnyWindowLoaded()) return;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (HandleKey(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void WriteUnitProperty(const WindowTemplate& window, int unit, UnitProperty property, bool value) {
    LoadedWindow* w = FindLoaded(window);
    if (!w || unit < 0 || unit >= window.count) return;
    UnitState& u = w->units[unit];
    if (property == Disabled) {
        u.flags.disabled = value;
        if (u.hwnd) EnableWindow(u.hwnd, !value);
    } else if (property == Visible) {
        u.flags.visible = value;
        if (u.hwnd) ShowWindow(u.hwnd, value ? SW_SHOW : SW_HIDE);
    }
}

void WriteUnitProperty(const WindowTemplate& window, int unit, UnitProperty property, const char* value) {
    LoadedWindow* w = FindLoaded(window);
    if (!w || unit < 0 || unit >= window.count || property != LabelText) return;
    UnitState& u = w->units[unit];
    if (u.unit->type != UnitLabel) return;
    OwnedText old = u.text;
    u.text = CopyText(value);
    FreeBlock(old);
    SetWindowTextA(u.hwnd, u.text);
    InvalidateRect(u.hwnd, nullptr, FALSE);
}

void DestroyAllWindows() {
    for (LoadedWindow* w : loaded)
        if (w) DestroyWindow(w->units[0].hwnd);
}

OwnedText ReadWindowTitle(int32_t handle) {
    // Handles are 32 bits wide in every process; sign-extension is how 64-bit Windows widens them.
    HWND hwnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(handle));
    if (!IsWindow(hwnd)) return CopyText("");
    // A product that hangs must not hang the uninstall: no answer counts as no title.
    const UINT waitMs = 3000, how = SMTO_BLOCK | SMTO_ABORTIFHUNG;
    // The handle comes from a file and may name any window, which may answer anything: a length
    // of -1 or of gigabytes is no title, and 64 KiB is more than any caption holds.
    const DWORD_PTR longestTitle = 0x10000;
    DWORD_PTR length = 0;
    // Ask once with a message that nothing converts: Wine answers an ANSI WM_GETTEXTLENGTH that
    // timed out by sending WM_GETTEXT without any time-out, which a hung window never answers.
    if (!SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, how, waitMs, &length)) return CopyText("");
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, how, waitMs, &length) || length == 0 ||
        length > longestTitle)
        return CopyText("");
    char* title = static_cast<char*>(AllocBlock(length + 1));
    title[0] = 0;
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(title), how, waitMs, &copied))
        copied = 0;
    // The text ends where the window says it stopped copying, never beyond the block.
    title[copied < length ? copied : length] = 0;
    return title;
}
