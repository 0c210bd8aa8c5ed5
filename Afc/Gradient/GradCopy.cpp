// Gradient copies: restore from a saved copy and the gradient clipboard.
#include <algorithm>
#include "Common/Clipboard.h"
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"
#include "platform/WinTypes.h"

namespace {
// Owned by the module, replaced by each Copy, emptied when the module unloads.
constinit Clipboard<GradCtl> gClipboard;
} // namespace

void GradCtl::RestoreFromSaved(GradCtl* saved) {
    if (!saved || saved == this) return;
    mode = saved->mode;
    DropKeys();
    const bool hadController = controller != nullptr;
    const HWND strip = controller ? controller->strip : nullptr;
    table_.DetachController();

    count = std::clamp(saved->count, 0, GRAD_MAX_KEYS);
    sel = saved->sel;
    sel.SetSize(count, 1);
    ivalid.SetEmpty();
    for (int i = 0; i < count; ++i)
        if (saved->keys[i]) MakeRefByID(FOREVER, i, new GradKey(saved->keys[i]));

    if (hadController) {
        // Without a controller to copy, a fresh one keeps the client's strip alive.
        auto* c = saved->controller ? new AFCControl(saved->controller) : new AFCControl();
        table_.AttachController(c);
        if (strip) c->SetPaintUI(strip);
        if (saved->controller && AFCControl::GetClipboard()) c->PasteFrom(AFCControl::GetClipboard());
        c->SetEnabled(mode);
        c->Redraw();
    }
    TableChanged();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
    ViewsChanged(ViewChange::Keys);
}

void GradCtl::Copy() {
    if (this == gClipboard.Get()) return; // it would replace itself
    gClipboard.Replace(new GradCtl(this));
}

BOOL GradCtl::Paste() {
    GradCtl* clip = gClipboard.Get();
    if (!clip) return FALSE;
    RestoreFromSaved(clip);
    Update(lastTime);
    return TRUE;
}

GradCtl* GradCtl::GetClipboard() {
    return gClipboard.Get();
}

void GradCtl::ClearClipboard() {
    gClipboard.Clear();
}

void GradCtl::ForgetClipboard(const GradCtl* dying) {
    gClipboard.Forget(dying);
}
