#pragma once
// What the editors' mouse gestures share, apart from any window: the press
// point, the drag threshold, the rubber band with its shown and erased
// outline, and the cancel that puts the edited object back from the copy
// taken when the drag began. The curve and gradient gestures build their own
// state tables on top of it.
//
//   BeginPress(p)      a new press: press = last = p, no drag, no band shown
//   PastThreshold(p)   whether a move to p counts as a drag
//   BandTo(p)          the band now spans press..p; answers whether the
//                      outline shown before (shownBox) must be erased first
//   EndBand()          the band is done: its outline (shownBox) is erased
//   BeginDrag(object)  the drag begins: the object is copied
//   CancelDrag(object) the object goes back to the copy; the drag is over
//                      but the button may still be held (dragCancelled)
//   Reset()            the editor closes while a gesture runs
#include "Common/DragSession.h"
#include "Common/SelectionBox.h"
#include "platform/WinTypes.h"

// How far the pointer must go before a move with the button held is a drag.
enum class DragThreshold {
    AnyMove,  // every move event counts, even one back onto the press point
    OffPress, // the pointer must leave the press point
};

template <class T> struct PointerGesture {
    POINT press{0, 0};
    POINT last{0, 0};
    bool dragStarted = false;
    bool dragCancelled = false;
    // The band as it is now, the outline on the screen, and whether one is.
    RECT box{0, 0, 0, 0};
    RECT shownBox{0, 0, 0, 0};
    bool boxShown = false;
    DragSession<T> drag;

    void BeginPress(POINT p) {
        press = last = p;
        dragStarted = dragCancelled = false;
        boxShown = false;
    }
    bool PastThreshold(POINT p, DragThreshold threshold) const {
        if (threshold == DragThreshold::AnyMove || dragStarted || boxShown) return true;
        return p.x != press.x || p.y != press.y;
    }
    bool BandTo(POINT p) {
        const bool erase = boxShown;
        if (boxShown) shownBox = box;
        box = OrderedBox(press, p);
        boxShown = true;
        dragStarted = true;
        return erase;
    }
    void EndBand() {
        shownBox = box;
        boxShown = false;
    }
    void BeginDrag(T& object) {
        drag.Begin(&object);
        dragStarted = true;
    }
    // Only a running drag can be cancelled.
    bool Cancellable() const { return dragStarted && !dragCancelled; }
    void CancelDrag(T& object) {
        drag.Cancel(&object);
        dragCancelled = true;
    }
    void Reset() {
        drag.End();
        dragStarted = dragCancelled = boxShown = false;
    }
};
