// Windows and units: a program's window is a constant WindowTemplate, a table of unit records
// (unit 0 is the window itself, the rest its controls). LoadStartupWindow builds it, delivers its
// creation events to the bound handlers and shows it; RunMessageLoop delivers the rest.
#pragma once
#include "text.h"
#include <stdint.h>

enum UnitType { UnitWindow, UnitLabel, UnitButton };

typedef void (*EventHandler)();

struct UnitFlags {
    bool visible;
    bool disabled;
    bool tabStop;
};

// A colour is either an RGB value or a system colour index marked with SystemColour.
const uint32_t SystemColourMark = 0x80000000u;
constexpr uint32_t SystemColour(int index) { return SystemColourMark | static_cast<uint32_t>(index); }
constexpr uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }

struct UnitTemplate {
    UnitType type = UnitLabel;
    const char* name = "";             // the unit's name in the template, as "标签1"
    // Window unit: the outer size; its left and top are kept as designed but unused, since every
    // window opens centred. Controls: client coordinates.
    int left = 0, top = 0, width = 0, height = 0;
    UnitFlags flags = {true, false, false};
    int tabOrder = 0;
    const char* text = "";             // window caption, label text or button caption
    uint32_t textColour = Rgb(0, 0, 0);
    uint32_t background = SystemColour(15);   // COLOR_BTNFACE
    uint32_t alignment = 0;            // DrawText flags of a label
    uint32_t style = 0;                // window unit: its window styles
    const char* icon = nullptr;        // window unit: the icon resource of the executable
    bool escapeCloses = true;          // window unit: Escape sends the close request
    bool enterMovesFocus = false;      // window unit: Enter moves the focus like Tab
    // The handlers of the unit's events: a window unit is created, moved and resized, a button clicked.
    EventHandler onCreated = nullptr;
    EventHandler onClicked = nullptr;
    EventHandler onMoved = nullptr;
    EventHandler onResized = nullptr;
};

struct WindowTemplate {
    const UnitTemplate* units;
    int count;
};

template <int N>
constexpr WindowTemplate MakeWindowTemplate(const UnitTemplate (&units)[N]) { return {units, N}; }

enum UnitProperty { Disabled, Visible, LabelText };

// Builds the window from its template (hidden), runs its creation events and shows it when its
// template marks it visible. A window that cannot be built raises the runtime fault.
void LoadStartupWindow(const WindowTemplate& window);
// Runs the event loop until the program's last window has been destroyed.
void RunMessageLoop();

void WriteUnitProperty(const WindowTemplate& window, int unit, UnitProperty property, bool value);
void WriteUnitProperty(const WindowTemplate& window, int unit, UnitProperty property, const char* value);

// Used by EndProgram: destroys every loaded window without delivering any event.
void DestroyAllWindows();

// The title of any window, also of another process, by its 32-bit handle; the empty text when
// there is no such window or it does not answer within a few seconds.
OwnedText ReadWindowTitle(int32_t handle);
