// The curve's side of its views: making them on first use, deleting them,
// and the one channel through which the curve tells them what changed.
#include "AFC/CurveEditorView.h"
#include "AFC/CurveSwatchView.h"

CurveEditorView& AFCCtl::EditorView() {
    if (!editor_) editor_.reset(new CurveEditorView(*this));
    return *editor_;
}

CurveSwatchView& AFCCtl::SwatchView() {
    if (!swatch_) swatch_.reset(new CurveSwatchView(*this));
    return *swatch_;
}

void AFCCtl::ViewDeleter::operator()(CurveEditorView* view) const {
    delete view;
}

void AFCCtl::ViewDeleter::operator()(CurveSwatchView* view) const {
    delete view;
}

void AFCCtl::ViewsChanged(ViewChange what) {
    switch (what) {
    case ViewChange::Shape:
    case ViewChange::Limits:
        if (editor_) editor_->ModelChanged(what == ViewChange::Limits);
        break;
    case ViewChange::Mode:
        // A swatch that is bound hears of the mode; turning the curve off
        // then also closes its editor.
        if (swatch_ && swatch_->Window()) {
            swatch_->ModeChanged(enabled);
            if (enabled == 0) EndEdit();
        }
        break;
    case ViewChange::Closing:
        // The editor closes while its view can still be found from its
        // windows (their WM_DESTROY releases the fields and buttons); then
        // the swatch's tooltip, images and binding go with its view.
        EndEdit();
        editor_.reset();
        swatch_.reset();
        break;
    }
}
