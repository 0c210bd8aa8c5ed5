#pragma once
// Inside the module: the curve's swatch button in a client's panel, as a view
// of its curve: the bound window, its two image strips (enabled, disabled),
// which images show, whether the left button holds it, and its tooltip.
#include "AFC/AFCCtl.h"
#include "Common/SwatchPress.h"
#include "Common/TooltipRelay.h"

class CurveSwatchView {
public:
    explicit CurveSwatchView(AFCCtl& curve) : curve_(curve) {}
    CurveSwatchView(const CurveSwatchView&) = delete;
    CurveSwatchView& operator=(const CurveSwatchView&) = delete;
    // Unbinds the window (while it still names the curve) and frees the
    // images and the tooltip.
    ~CurveSwatchView();

    // SetPaintUI, ReleasePaintUI and SetTooltip of the curve.
    void Bind(HWND w);
    void Release();
    void SetTooltip(bool on, const char* text);
    // The curve tells its swatch of a new mode.
    void ModeChanged(int mode);
    // A message to the panel holding the swatch, when one is bound.
    void NotifyPanel(UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND Window() const { return hSwatch; }
    // The image that shows now: by the window's state and the press.
    int CurrentImage() const { return images.Current(IsWindowEnabled(hSwatch) != FALSE, pressed); }

    HWND hSwatch = nullptr;
    HIMAGELIST himlEnabled = nullptr;
    HIMAGELIST himlDisabled = nullptr;
    SwatchImages images;
    // The left button holds the swatch down.
    bool pressed = false;
    RelayedTooltip tooltip;

private:
    void DestroyStrips();
    AFCCtl& curve_;
};
