// The process-wide colour picker of the gradient editors and the callback
// that writes the picked colour to one key live.
#include "Gradient/GradEditor.h"
#include "Gradient/GradSwatchView.h"
#include "ModuleServices.h"
#include "platform/Windows.h"

// Never destroyed: gradients still alive while static objects go (a held
// clipboard copy) ask it whether it edits them.
GradPickerCallback& TheGradPicker() {
    static GradPickerCallback* callback = new GradPickerCallback;
    return *callback;
}

void GradPickerCallback::ColorChanged(DWORD color, BOOL) {
    if (!gradient) return;
    const Color c(float(GetRValue(color)) / 255.0f, float(GetGValue(color)) / 255.0f,
                  float(GetBValue(color)) / 255.0f);
    gradient->SetKeyY(gradient->lastTime, key, c);
    gradient->Update(gradient->lastTime);
    SetGradStatus(gradient);
}

void GradPickerCallback::ButtonUp(BOOL accept) {
    if (!accept || !window || !IsWindow(window)) return;
    if (HWND parent = GetParent(window)) SendMessage(parent, GRAD_CHANGED_MSG, 0, 0);
}

void GradPickerCallback::BeingDestroyed(IPoint2) {
    picker = nullptr;
}

DWORD PackPickerColor(Color c) {
    auto channel = [](float v) { return BYTE(int(v * 255.0f + 0.5f)); };
    return RGB(channel(c.r), channel(c.g), channel(c.b));
}

void OpenGradPicker(GradCtl* g, int key, HWND owner) {
    GradPickerCallback& cb = TheGradPicker();
    if (cb.picker || key < 0 || key >= g->count || !g->keys[key]) return;
    cb.gradient = g;
    cb.key = key;
    cb.window = g->Swatch() ? g->Swatch()->Window() : nullptr;
    cb.picker = CreateColorPicker(owner, PackPickerColor(g->keys[key]->color), nullptr, &cb, "Key Color");
}

void CloseGradPicker() {
    GradPickerCallback& cb = TheGradPicker();
    if (cb.picker) cb.picker->Destroy();
    cb.picker = nullptr;
}

// The picker edits no key of a gradient that is gone.
void GradCtl::ForgetPicker(const GradCtl* dying) {
    GradPickerCallback& cb = TheGradPicker();
    if (cb.gradient != dying) return;
    CloseGradPicker();
    cb.gradient = nullptr;
}
