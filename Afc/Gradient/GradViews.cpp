// The gradient's side of its views: making and deleting them, the one
// channel through which the model tells them about changes, and the exported
// operations that are view operations by nature.
#include "Gradient/GradEditor.h"
#include "Gradient/GradEditorView.h"
#include "Gradient/GradSwatchView.h"

void GradCtl::ViewDeleter::operator()(GradEditorView* view) const {
    delete view;
}

void GradCtl::ViewDeleter::operator()(GradSwatchView* view) const {
    delete view;
}

GradEditorView& GradCtl::EditorView() {
    if (!editor_) editor_.reset(new GradEditorView(*this));
    return *editor_;
}

GradSwatchView& GradCtl::SwatchView() {
    if (!swatch_) swatch_.reset(new GradSwatchView(*this));
    return *swatch_;
}

void GradCtl::ViewsChanged(ViewChange what) {
    switch (what) {
    case ViewChange::Keys:
        if (editor_) editor_->KeysChanged();
        break;
    case ViewChange::Evaluated:
        if (editor_) editor_->KeysChanged();
        if (swatch_) swatch_->Repaint();
        break;
    case ViewChange::Mode:
        if (editor_) editor_->ModeChanged();
        // Leaving keyless mode closes the picker the swatch opened.
        if (mode != GRAD_KEYLESS) CloseGradPicker();
        if (swatch_) swatch_->Repaint();
        break;
    case ViewChange::Closing:
        if (editor_) editor_->ModelClosing();
        ForgetPicker(this);
        if (swatch_) swatch_->ModelClosing();
        break;
    }
}

void GradCtl::EndEdit() {
    if (editor_) editor_->Close();
}

void GradCtl::InvalidateBar() {
    if (editor_) editor_->InvalidateBar();
}

int GradCtl::AddKey(int x, Color c) {
    // Without a laid-out bar there is no position for the column.
    if (!editor_) return -1;
    const ValueMapping& bar = editor_->BarMapping();
    if (bar.right == bar.left) return -1;
    return AddKey(bar.ValueX(x), c);
}

BOOL GradCtl::GetKeyScreenPoint(int i, POINT* p) {
    return editor_ && editor_->KeyScreenPoint(i, p) ? TRUE : FALSE;
}
