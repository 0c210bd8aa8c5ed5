/*
 * Exercises the host's core interface and its globals: time-change callbacks, animate mode, pick
 * mode, the undo hold, the assertion handler, host colours and accelerator switching. The
 * interface returned by GetCOREInterface keeps its state from call to call and from test to test,
 * so each test puts back what it changed: time 0, no main window, animation off, accelerators on.
 * AnimateModeAndMainWindow depends on that by expecting no main window at its start.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "host/Host.h"
#include "platform/Windows.h"

namespace {
// Records each time it hears; with unregisterOnCall set it removes itself from inside the
// callback, which checks that a callback may unregister while SetTime is calling the list.
struct Recorder : TimeChangeCallback {
    std::vector<TimeValue> times;
    Interface* unregisterOnCall = nullptr;
    void TimeChanged(TimeValue t) override {
        times.push_back(t);
        if (unregisterOnCall) unregisterOnCall->UnRegisterTimeChangeCallback(this);
    }
};
} // namespace

TEST(CoreInterface, SetTimeCallsTheRegisteredCallbacks) {
    Interface* ip = GetCOREInterface();
    ip->SetTime(0);
    Recorder a, b;
    ip->RegisterTimeChangeCallback(&a);
    // A second registration of the same callback is ignored, so a hears each change once.
    ip->RegisterTimeChangeCallback(&a); // once only
    ip->RegisterTimeChangeCallback(&b);
    b.unregisterOnCall = ip;
    // b hears 160 and unregisters itself, so the change to 320 reaches only a.
    ip->SetTime(160);
    ip->SetTime(160); // no change, no call
    ip->SetTime(320);
    EXPECT_EQ(a.times, (std::vector<TimeValue>{160, 320}));
    EXPECT_EQ(b.times, std::vector<TimeValue>{160});
    EXPECT_EQ(ip->GetTime(), 320);
    ip->UnRegisterTimeChangeCallback(&a);
    // b removed itself during dispatch, so removing a leaves the list empty.
    EXPECT_EQ(ip->NumTimeChangeCallbacks(), 0);
    // Time goes back to 0 for later tests.
    ip->SetTime(0);
}

TEST(CoreInterface, AnimateModeAndMainWindow) {
    EXPECT_EQ(GetCOREInterface()->GetMainWindow(), nullptr);
    AnimateOn();
    EXPECT_TRUE(Animating());
    // Suspend makes Animating report FALSE without turning animate mode off; Resume brings it
    // back.
    SuspendAnimate();
    EXPECT_FALSE(Animating());
    ResumeAnimate();
    EXPECT_TRUE(Animating());
    AnimateOff();
    EXPECT_FALSE(Animating());
}

TEST(CoreInterface, PickModeEntersPicksAndLeaves) {
    struct Picker : PickModeCallback {
        std::vector<std::string> log;
        // PickNode finds the node set with SetNodeUnderCursor, so HitTest succeeds only while one
        // is set.
        BOOL HitTest(Interface* ip, HWND w, ViewExp*, IPoint2 m, int) override {
            return ip->PickNode(w, m, nullptr) != nullptr;
        }
        BOOL Pick(Interface*, ViewExp* vpt) override {
            log.push_back(vpt->GetClosestHit() ? "pick" : "pick nothing");
            // Returning TRUE ends the pick mode, which is why "exit" follows the one pick and
            // GetCurPickMode is null afterwards.
            return TRUE;
        }
        void EnterMode(Interface*) override { log.push_back("enter"); }
        void ExitMode(Interface*) override { log.push_back("exit"); }
    } picker;
    Interface* ip = GetCOREInterface();
    ip->SetPickMode(&picker);
    // The failed hit test keeps Pick from being called, so the log holds a single "pick".
    EXPECT_FALSE(ip->SimulatePick(nullptr, {1, 1}));    // nothing under the cursor
    auto* fakeNode = reinterpret_cast<INode*>(&picker); // only compared, never used
    ip->SetNodeUnderCursor(fakeNode);
    EXPECT_TRUE(ip->SimulatePick(nullptr, {1, 1}));
    ip->SetNodeUnderCursor(nullptr);
    EXPECT_EQ(ip->GetCurPickMode(), nullptr);
    EXPECT_EQ(picker.log, (std::vector<std::string>{"enter", "pick", "exit"}));
}

TEST(Hold, AcceptNamesTheRecordAndUndoRestores) {
    struct Counter : RestoreObj {
        int* value;
        int old;
        // The old value is captured when the object is made, before the change, so Restore writes
        // back what the value was at Put.
        explicit Counter(int* v) : value(v), old(*v) {}
        void Restore(int) override { *value = old; }
        void Redo() override {}
    };
    // Reset clears records left by earlier tests so the record count starts at zero.
    theHold.Reset();
    int value = 1;
    theHold.Begin();
    theHold.Put(new Counter(&value));
    value = 2;
    theHold.Accept("Pick Object");
    EXPECT_EQ(theHold.NumUndoRecords(), 1);
    EXPECT_STREQ(theHold.LastAcceptedName(), "Pick Object");
    // Undo runs Restore on the record's objects, putting value back to 1.
    EXPECT_TRUE(theHold.Undo());
    EXPECT_EQ(value, 1);

    theHold.Begin();
    theHold.Put(new Counter(&value));
    value = 5;
    // Cancel restores at once, 5 back to 1, and keeps no record; after the Undo above, the count
    // is 0.
    theHold.Cancel();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(theHold.NumUndoRecords(), 0);
    theHold.Put(new Counter(&value)); // outside a record: dropped
    EXPECT_FALSE(theHold.Holding());
}

namespace {
std::vector<std::string> reports;
void Record(int line, const char* file, const char*) {
    // Each report becomes "file:line"; the third argument is ignored.
    reports.push_back(std::string(file) + ":" + std::to_string(line));
}
} // namespace

TEST(Assertion, ReportNamesTheSourceAndGoesOn) {
    // The previous handler is put back right after the two assertions, so later reports do not
    // land in reports.
    AssertionHandler previous = SetAssertionHandler(Record);
    int before = AssertionReportCount();
    // assert1 reports with the given line and file name; DbgAssert on a true condition reports
    // nothing, so the count rises by exactly one.
    assert1(42, "Afc\\Gradient");
    DbgAssert(1 + 1 == 2);
    SetAssertionHandler(previous);
    EXPECT_EQ(AssertionReportCount(), before + 1);
    EXPECT_EQ(reports, std::vector<std::string>{"Afc\\Gradient:42"});
}

TEST(ColorManager, HostColoursAreThePlatformsSystemColours) {
    // A swatch painted in a host colour must match the dialog face behind it.
    for (int i : {COLOR_MENU, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}) {
        EXPECT_EQ(GetCustSysColor(i), GetSysColor(i)) << i;
        EXPECT_EQ(ColorMan()->GetColor(i), GetSysColor(i)) << i;
    }
    // Index 15 is COLOR_BTNFACE, checked here against a fixed colour as well as through
    // GetSysColor.
    EXPECT_EQ(GetCustSysColor(15), RGB(212, 208, 200));
    // Indices out of range fall back to the button face colour.
    EXPECT_EQ(GetCustSysColor(-1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetCustSysColor(999), GetSysColor(COLOR_BTNFACE));
}

TEST(ColorManager, WhiteRect3DLightsTheEdgesByDirection) {
    struct Case {
        BOOL in;
        COLORREF topLeft, bottomRight;
    };
    const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    // Sunken (in TRUE) draws shadow on top and left and highlight on bottom and right; raised
    // swaps them.
    for (const Case& c : {Case{TRUE, shadow, white}, Case{FALSE, white, shadow}}) {
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // A bitmap made compatible with the memory DC would be monochrome; the screen's format
        // keeps the colours GetPixel compares.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10); // colour, as the screen
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 20, 10};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Right and bottom are exclusive, so the edges drawn are columns 2 and 17 and rows 1 and
        // 8.
        WhiteRect3D(dc, RECT{2, 1, 18, 9}, c.in);
        EXPECT_EQ(GetPixel(dc, 2, 1), c.topLeft);
        EXPECT_EQ(GetPixel(dc, 10, 1), c.topLeft);     // top edge
        EXPECT_EQ(GetPixel(dc, 2, 5), c.topLeft);      // left edge
        EXPECT_EQ(GetPixel(dc, 17, 5), c.bottomRight); // right edge (right is exclusive)
        EXPECT_EQ(GetPixel(dc, 10, 8), c.bottomRight); // bottom edge
        EXPECT_EQ(GetPixel(dc, 17, 8), c.bottomRight);
        EXPECT_EQ(GetPixel(dc, 10, 5), RGB(0, 0, 0)); // inside untouched
        EXPECT_EQ(GetPixel(dc, 18, 5), RGB(0, 0, 0)); // outside untouched
        // The old bitmap goes back in before DeleteObject, since a bitmap still selected into a DC
        // cannot be deleted; each loop frees what it made.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST(CoreInterface, AcceleratorSwitches) {
    Interface* ip = GetCOREInterface();
    EXPECT_TRUE(ip->AcceleratorsEnabled());
    ip->DisableAccelerators();
    // Two disables and one enable turn them back on: the switch is not counted.
    ip->DisableAccelerators();
    EXPECT_FALSE(ip->AcceleratorsEnabled());
    ip->EnableAccelerators();
    EXPECT_TRUE(ip->AcceleratorsEnabled());
}

TEST(CoreInterface, MainWindowIsForgottenWhenDestroyed) {
    Interface* ip = GetCOREInterface();
    HWND main = CreateWindowExA(0, "Static", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    ip->SetMainWindow(main);
    EXPECT_EQ(ip->GetMainWindow(), main);
    // Destroying the registered window clears it from the interface without a SetMainWindow call.
    DestroyWindow(main);
    EXPECT_EQ(ip->GetMainWindow(), nullptr);
    ip->SetMainWindow(nullptr);
}
