#pragma once
// The host's modeless colour picker: a hue-saturation field to click or drag
// in, hue, saturation and value and red, green and blue as spinner fields (0
// to 255 each), a colour field with the new colour beside the one the picker
// started from, "OK" and "Cancel".
// Colours are packed as the platform's RGB (0x00BBGGRR).
#include "host/Types.h"

// What a picker tells its client. Calls come on the user-interface thread
// from within the picker's own message handling.
class HSVCallback {
public:
    virtual ~HSVCallback() = default;
    // Every change, live: while a spinner or the mouse in the hue-saturation
    // field is dragged (buttonUp FALSE) and for every finished change (a typed
    // value, an arrow click, the end of a drag, and the colour put back by Cancel).
    virtual void ColorChanged(DWORD color, BOOL buttonUp) = 0;
    // "OK" (accept TRUE) or "Cancel" and the close box (accept FALSE); the
    // picker is destroyed right after.
    virtual void ButtonUp(BOOL /*accept*/) {}
    // The picker window goes (after ButtonUp, or by Destroy); pos is its last
    // screen position. The ColorPicker must not be used after this.
    virtual void BeingDestroyed(IPoint2 /*pos*/) {}
};

class ColorPicker {
public:
    // Points the picker at a new colour: shown, and the colour that Cancel
    // puts back. No callback.
    virtual void SetColor(DWORD color) = 0;
    // Changes the shown colour only (Cancel still puts back the colour set
    // last). No callback.
    virtual void ModifyColor(DWORD color) = 0;
    virtual DWORD GetColor() = 0;
    virtual HWND GetHWnd() = 0;
    // Closes the picker without OK or Cancel; the callback hears
    // BeingDestroyed and the object is freed.
    virtual void Destroy() = 0;

protected:
    ~ColorPicker() = default; // freed with its window
};

// Opens a picker owned by `owner` (may be null) at screen position `pos`
// (null: centred on the owner, or on the screen without one), titled
// `title`. Each call opens a picker of its own. objClr: unused, 0.
ColorPicker* CreateColorPicker(HWND owner, DWORD initialColor, IPoint2* pos, HSVCallback* callback,
                               const char* title, int objClr = 0);

// The picker's colour model: each channel 0 to 255; hue 0 to 255 around the
// circle from red; a grey keeps hue 0.
void RGBtoHSV(DWORD rgb, int* h, int* s, int* v);
DWORD HSVtoRGB(int h, int s, int v);
