#pragma once
// NBButton: turns a child window of a dialog into a flat image button. It
// draws a 24-bit picture blended over the panel's background through a blend
// map, tints the background through a hover map while the mouse rests on it,
// sinks while pressed or switched on (optionally over a wash colour) and can
// show a tooltip. Clicks reach the parent as private messages instead of the
// usual command message:
//
//   kLeftClickMessage  (1374)  a left click completed on an enabled button
//                              (after a check button toggled)
//   kRightClickMessage (1375)  the right button released over an enabled button
//
// Word parameter: the button window's control id; long parameter: 1.
//
// The owner binds the button to a window with SetPaintUI, configures it, and
// deletes it before the window goes; the button owns the three bitmaps.
#include "NimbrelExport.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

class NIMBREL_EXPORT NBButton {
public:
    static constexpr UINT kLeftClickMessage = 1374;
    static constexpr UINT kRightClickMessage = 1375;
    // Sent by the tooltip relay to the button window with a MSG record in
    // the long parameter, for the button to hand to its tooltip.
    static constexpr UINT kRelayMessage = 1679;

    NBButton();
    ~NBButton();
    NBButton(const NBButton&) = delete;
    NBButton& operator=(const NBButton&) = delete;

    // Takes over `hwnd` (its procedure is replaced, not kept) and the three
    // bitmaps, each width x height: the picture, its blend map and its hover
    // map. The hover map may be null.
    void SetPaintUI(HWND hwnd, HBITMAP image, HBITMAP alpha, HBITMAP highlight, int width, int height);
    // The frame numbers of the four states; the last two arguments are not kept.
    void NBSetImage(int normal, int pressed, int disabled, int disabledPressed, int, int);
    // 1: check button; anything else: push button.
    void SetType(int type);
    // Background behind a pressed or switched-on picture: 0 none, 1 the
    // host's colour 4, 2 pink.
    void SetWash(int wash);
    void SetCheck(int check);
    int IsChecked();
    void Enable(int on);
    void Disable();
    void SetTooltip(int on, char* text);

    HWND hwnd;
    int type;
    int check;
    int pressed;
    int tracking;
    BYTE hover;
    int wash;
    HWND tooltip;
    int tooltipOn;
    int frameNormal;
    int framePressed;
    int frameDisabled;
    int frameDisabledPressed;
    HBITMAP image;
    HBITMAP alpha;
    HBITMAP highlight;
    int width;
    int height;
};
