// A plug-in of the unload test: it fills every clipboard of the module
// through the module's own operations, as a client's panel would.
#include "AFC/AFCCtl.h"
#include "Controller/AFCControl.h"
#include "Gradient/GradCtl.h"

// The three clipboard copies: curve, gradient, controller.
extern "C" __attribute__((visibility("default"))) void NimbrelFillClipboards(ReferenceTarget** held) {
    auto* curve = new AFCCtl();
    curve->SetController();
    curve->AddKnot(0.5f, 0.25f);
    curve->Copy(); // the curve's copy, and its controller's
    auto* grad = new GradCtl();
    grad->AddKey(0.5f, Color(1.0f, 0.0f, 0.0f));
    grad->Copy();
    held[0] = AFCCtl::GetClipboard();
    held[1] = GradCtl::GetClipboard();
    held[2] = AFCControl::GetClipboard();
    curve->DeleteThis();
    grad->DeleteThis();
}
