#pragma once
// The host's custom controls: the number field "CustEdit", the image button
// "CustButton" and the spinner "SpinnerControl", registered by
// InitCustomControls (host/Core.h), plus the host's 3D frame.
//
// A dialog places the controls by class name (in a template or with
// CreateWindow) and reaches them through an interface taken with GetICustEdit,
// GetICustButton or GetISpinner and given back with the matching Release call.
// An interface only names its window: a call on one whose window is gone does
// nothing and answers zero, so a dialog may release its interfaces after its
// children were destroyed.
//
// Messages to the parent window (one number each, above WM_USER and clear of
// the dialog messages and of the module's own notifications):
//
//   WM_CUSTEDIT_ENTER      0x703  Enter pressed in a CustEdit whose WantReturn
//                                 is on. wParam: control id; lParam: the edit.
//   CC_SPINNER_BUTTONDOWN  0x701  a spinner arrow was pressed.
//                                 LOWORD(wParam): control id; lParam: the spinner.
//   CC_SPINNER_CHANGE      0x700  the spinner's value changed (drag, arrow
//                                 click, typed value, SetValue with notify).
//                                 LOWORD(wParam): control id; HIWORD(wParam):
//                                 TRUE while the user drags; lParam: the spinner.
//   CC_SPINNER_BUTTONUP    0x702  the press ended. LOWORD(wParam): control id;
//                                 HIWORD(wParam): TRUE when the user cancelled
//                                 (right button during the press: the value is
//                                 back where the press found it); lParam: the spinner.
//
// A CustEdit also reports like the platform's edit (WM_COMMAND with
// EN_SETFOCUS, EN_KILLFOCUS, EN_CHANGE), which is where a dialog switches the
// host's accelerators off and on. A CustButton click is WM_COMMAND with
// BN_CLICKED.
#include "platform/CommonControls.h"
#include "platform/WinTypes.h"

constexpr UINT CC_SPINNER_CHANGE = WM_USER + 0x300;
constexpr UINT CC_SPINNER_BUTTONDOWN = WM_USER + 0x301;
constexpr UINT CC_SPINNER_BUTTONUP = WM_USER + 0x302;
constexpr UINT WM_CUSTEDIT_ENTER = WM_USER + 0x303;

// The host's 3D frame: a one-pixel outline of `rect` (right and bottom
// exclusive) with white on the lit edges. `in` draws it sunken (shadow on the
// top and left edges, white on the bottom and right), otherwise raised.
void WhiteRect3D(HDC hdc, RECT rect, BOOL in);

// ---- CustEdit -----------------------------------------------------------
// A one-line text field with the platform edit's typing, selection and
// notifications. Enter (WM_KEYDOWN VK_RETURN, or WM_CHAR '\r' that no key
// message announced) is remembered for GotReturn, hands a linked spinner the
// typed value, and with WantReturn on sends WM_CUSTEDIT_ENTER to the parent.
class ICustEdit {
public:
    virtual ~ICustEdit() = default;
    virtual HWND GetHwnd() = 0;
    // Copies at most maxLength - 1 characters and a terminating zero.
    virtual void GetText(char* text, int maxLength) = 0;
    virtual void SetText(const char* text) = 0;
    virtual void SetText(int value) = 0;
    // With `precision` decimals.
    virtual void SetText(float value, int precision = 3) = 0;
    // The number in the field; *valid (when given) says whether the whole text
    // was one number (an invalid text answers 0).
    virtual int GetInt(BOOL* valid = nullptr) = 0;
    virtual float GetFloat(BOOL* valid = nullptr) = 0;
    // On: Enter sends WM_CUSTEDIT_ENTER to the parent. Off by default.
    virtual void WantReturn(BOOL yes) = 0;
    // TRUE once after each Enter; asking clears it.
    virtual BOOL GotReturn() = 0;
    virtual void Enable(BOOL enable = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;
    virtual void GiveFocus() = 0;
    virtual BOOL HasFocus() = 0;
};

// ---- CustButton ---------------------------------------------------------
enum CustButType { CBT_PUSH = 0, CBT_CHECK = 1 };

// Pressed check buttons are filled with this unless SetHighlightColor chose another.
constexpr COLORREF CUSTBUTTON_DEFAULT_HIGHLIGHT = RGB(255, 214, 98);

// A bevelled button showing an image from an image list (or its text when it
// has none). A push button sinks while pressed; a check button toggles its
// check state on each click and stays sunk, filled with the highlight colour,
// while checked. A click (press and release inside) sends WM_COMMAND with
// BN_CLICKED to the parent, after a check button has toggled.
class ICustButton {
public:
    virtual ~ICustButton() = default;
    virtual HWND GetHwnd() = 0;
    // The four image indices: out (up) and in (down), enabled and disabled.
    // The list is not copied: it must outlive its use by the button.
    virtual void SetImage(HIMAGELIST list, int outEnabled, int inEnabled, int outDisabled, int inDisabled,
                          int width, int height) = 0;
    virtual void SetType(CustButType type) = 0;
    virtual CustButType GetType() = 0;
    virtual void SetCheck(BOOL checked) = 0;
    virtual BOOL IsChecked() = 0;
    virtual void SetHighlightColor(COLORREF color) = 0;
    virtual COLORREF GetHighlightColor() = 0;
    // On: a tooltip with `text` shows while the mouse rests on the button.
    virtual void SetTooltip(BOOL on, const char* text) = 0;
    virtual void SetText(const char* text) = 0;
    virtual void Enable(BOOL enable = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;
};

// ---- SpinnerControl -----------------------------------------------------
enum EditSpinnerType { EDITTYPE_INT = 1, EDITTYPE_FLOAT = 2 };

// Two arrows over one value. Pressing an arrow and dragging changes the value
// by the scale per pixel (up: larger); a click without movement steps it by
// the scale in the arrow's direction; the right button during a press cancels
// it. The value keeps within the limits (except a value left outside by
// SetLimits without clamping, until it next changes). A float spinner keeps
// any value, an int spinner whole numbers; the kind comes from LinkToEdit
// (float until linked).
class ISpinnerControl {
public:
    virtual ~ISpinnerControl() = default;
    virtual HWND GetHwnd() = 0;
    virtual float GetFVal() = 0;
    virtual int GetIVal() = 0;
    // notify: send CC_SPINNER_CHANGE (not dragging) to the parent.
    virtual void SetValue(float value, int notify) = 0;
    virtual void SetValue(int value, int notify) = 0;
    // limitCurValue: clamp the current value into the new limits now.
    virtual void SetLimits(float minimum, float maximum, int limitCurValue = TRUE) = 0;
    virtual void SetLimits(int minimum, int maximum, int limitCurValue = TRUE) = 0;
    virtual float GetFMin() = 0;
    virtual float GetFMax() = 0;
    // Value change per pixel of drag and per arrow click (default 1).
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() = 0;
    // The CustEdit `edit` shows the value (int: "%d", float: three decimals);
    // a number typed there and confirmed with Enter becomes the value (within
    // the limits) and is reported as a change; other text is put back.
    virtual void LinkToEdit(HWND edit, EditSpinnerType type) = 0;
    virtual void Enable(BOOL enable = TRUE) = 0;
    virtual void Disable() = 0;
    virtual BOOL IsEnabled() = 0;
};

// Interfaces of the controls; null when `window` is not one of them. Each
// interface taken is given back with its Release call.
ICustEdit* GetICustEdit(HWND window);
void ReleaseICustEdit(ICustEdit* edit);
ICustButton* GetICustButton(HWND window);
void ReleaseICustButton(ICustButton* button);
ISpinnerControl* GetISpinner(HWND window);
void ReleaseISpinner(ISpinnerControl* spinner);
