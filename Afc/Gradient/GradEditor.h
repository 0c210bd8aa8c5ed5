#pragma once
// What the gradient's editor windows share: the swatch, the edit dialog, its
// bar and the file dialogs. Module-internal.
#include "Gradient/GradCtl.h"
#include "host/ColorPicker.h"

// Dialog 105 and its controls.
enum GradDialogId {
    IDD_GRAD_EDITOR = 105,
    IDC_GRAD_KEYNUM = 1009,
    IDC_GRAD_KEYINFO = 1010,
    IDC_GRAD_BAR = 1012,
    IDC_GRAD_MODE = 1031,
};
constexpr int kGradEditorMinWidth = 530, kGradEditorMinHeight = 110;

// The five shaping rows: label, edit and spinner ids, limits.
struct GradSpinnerSpec {
    int label, edit, spinner;
    float lo, hi;
};
constexpr GradSpinnerSpec kGradSpinners[5] = {
    {1033, 3019, 3020, -1.0f, 1.0f}, // tension
    {1034, 3021, 3022, -1.0f, 1.0f}, // continuity
    {1035, 3023, 3024, -1.0f, 1.0f}, // bias
    {1037, 3027, 3028, 0.0f, 1.0f},  // ease to
    {1036, 3025, 3026, 0.0f, 1.0f},  // ease from
};

// Sends `message` to the parent of the gradient's swatch (nothing without one).
void NotifySwatchParent(GradCtl* g, UINT message, WPARAM wParam, LPARAM lParam);
// The key has an animation key at t on its position or colour.
bool KeyAnimatedAt(GradKey* k, int t);
// A colour as the picker's packed RGB, each channel x 255 + 0.5 truncated.
DWORD PackPickerColor(Color c);
// A colour as a GDI colour, each channel x 255 truncated.
COLORREF ColumnColor(Color c);

// The open edit dialog: status texts, list and spinners from the gradient
// (nothing while it is closed).
void RefreshGradDialog(GradCtl* g);
void SetGradStatus(GradCtl* g);

// The bar window (class "Gradient").
void RegisterGradientBarClass();

// The one colour picker of the process and the callback it reports to.
class GradPickerCallback : public HSVCallback {
public:
    void ColorChanged(DWORD color, BOOL buttonUp) override;
    void ButtonUp(BOOL accept) override;
    void BeingDestroyed(IPoint2 pos) override;

    GradCtl* gradient = nullptr;
    int key = 0;
    HWND window = nullptr; // its parent hears the notifications
    ColorPicker* picker = nullptr;
};
GradPickerCallback& TheGradPicker();
// Opens a picker "Key Color" for key `key` owned by `owner`, unless one is open.
void OpenGradPicker(GradCtl* g, int key, HWND owner);
// Destroys the open picker, if any.
void CloseGradPicker();
void ResetGradientKeys(GradCtl* g);

// The save dialog (with the replace question) into the process-wide save
// name; FALSE when the user cancelled.
BOOL AskGradSaveName(GradCtl* g);
const char* GradSaveName();
// A message box about a gradient file, owned by the open edit dialog.
void ShowGradFileProblem(const GradCtl& g, const CStr& text, const CStr& caption);
