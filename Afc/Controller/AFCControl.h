#pragma once
// The flow-curve controller: decides where on a flow curve or gradient a
// particle is read. It replaces the particle's age by one of four other
// inputs (speed, distance from the emitter, distance from a picked node, a
// user expression), mapped onto 0..1 through a minimum and a maximum, and
// returns that parameter; the owner evaluates its curve or gradient there.
//
// A reference target of its own class (descriptor 5). It holds at most one
// reference, reference 0, to the picked node, and saves its settings in
// chunks. Its strip window, menu and input dialogs are in the panel unit
// (AFCControlPanel.cpp); the fields they use are declared here.
//
// Values where the formulas leave none:
//   - a range whose minimum equals its maximum is a threshold: 0.0 at or
//     below it, 1.0 above it (no division by zero reaches the curve);
//   - a mode outside 1..5 (only a damaged file can bring one) behaves as
//     Particle Age;
//   - an expression whose value is not finite (1/0, sqrt(-1)) gives 0.0.
//
// Threads: any number of threads may call GetValue on one controller at once
// (its settings, expression and picked node unchanged meanwhile), with the
// answers one thread gives. The expression's variable values (scalarRegs,
// vectorRegs) are written, as ever, by GetValue on the controller's home
// thread, the one that made it (the user-interface thread); every other
// thread writes a register set of its own, one per controller it evaluates,
// whose "PposW" starts at (0, 0, 0): with a null source, "PposW" keeps the
// value of the previous evaluation on the same thread. Object Distance takes
// the picked node's position once per evaluation time and shares it among
// the threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include "host/Core.h"
#include "host/Expr.h"
#include "host/Point3.h"
#include "host/Reference.h"
#include "host/Types.h"
#include "platform/WinTypes.h"
#include "NimbrelExport.h"

class ApcSource;
class INode;
// The controller's views (inside the module): the strip and the input dialogs.
class ControllerStripView;
class ControllerDialogsView;

// Input modes (the texts are those of the mode menu).
enum AFCControlMode {
    AFCMODE_AGE = 1,              // "Particle Age"
    AFCMODE_VELOCITY = 2,         // "Particle Velocity"
    AFCMODE_EMITTER_DISTANCE = 3, // "Emitter Distance"
    AFCMODE_OBJECT_DISTANCE = 4,  // "Object Distance"
    AFCMODE_EXPRESSION = 5,       // "Expression"
};

// Scene-file chunks of the controller.
constexpr USHORT AFCCONTROL_MODE_CHUNK = 0x100;
constexpr USHORT AFCCONTROL_VEL_CHUNK = 0x110;
constexpr USHORT AFCCONTROL_EMITTER_CHUNK = 0x120;
constexpr USHORT AFCCONTROL_OBJECT_CHUNK = 0x130;
constexpr USHORT AFCCONTROL_PICKED_CHUNK = 0x140;
constexpr USHORT AFCCONTROL_EXPR_CHUNK = 0x210;
constexpr USHORT AFCCONTROL_ENABLED_CHUNK = 0x220;

// Private notice to the family: the picked node of an enabled Object
// Distance controller changed.
constexpr RefMessage REFMSG_AFCCONTROL_OBJECT_CHANGED = 0x17E9E;

// Message sent to the strip's parent when the user changed the settings.
constexpr UINT AFCCONTROL_CHANGED_MSG = 1424;

class NIMBREL_EXPORT AFCControl : public ReferenceTarget, public PickModeCallback, public PickNodeCallback {
public:
    // Defaults: mode Particle Age, disabled, no node, default ranges, the five
    // expression variables declared, no expression text.
    AFCControl();
    // A copy of `from` (mode, ranges, expression text, node, pressed state);
    // enabled 0 and no views. Notifies its dependents of a change.
    explicit AFCControl(AFCControl* from);
    ~AFCControl() override;

    // Ranges to their defaults and the five expression variables declared
    // afresh; the mode and the expression text stay.
    void Reset();
    // Stores the owner's mode flag; tells a bound strip; 0 closes every open
    // input dialog.
    void SetEnabled(int on);
    // The curve parameter of particle `index` (see the mode table in the
    // implementation). `src` may be null.
    float GetValue(int t, float age, ApcSource* src, int index, Point3 vel, float emitterDist,
                   Point3 localPos);

    // Copy and paste through the process-wide clipboard (shared by every
    // controller of every owner). Copy replaces the clipboard by a copy of this
    // controller; Paste copies the clipboard into this one (nothing but a
    // redraw when the clipboard is empty).
    void Copy();
    void Paste();
    // Takes mode, ranges, pressed state, expression text and node from `src`
    // (no undo record), then notifies dependents.
    void PasteFrom(AFCControl* src);
    // The clipboard's controller, null until the first Copy.
    static AFCControl* GetClipboard();
    // Deletes the clipboard's controller (the module does so at unload).
    static void ClearClipboard();

    // Makes `node` the picked object (undo record "Pick Object"). FALSE for a
    // null node.
    BOOL PickObject(INode* node);
    // Drops the picked object (undo record "Remove Object" when there was one).
    void RemoveObject();

    // Panel (strip, menu, input dialogs).
    void SetPaintUI(HWND hwnd);
    void ReleasePaintUI();
    // Forgets the strip window; the window's user data stops naming this
    // controller (done before a controller is deleted).
    void UnbindStrip();
    // Destroys every open input dialog.
    void CloseDialogs();
    // Shows the node's name (or "none") in an open Object Distance dialog.
    void UpdateObjectName();
    // Redraws a bound strip.
    void Redraw();
    // The bound strip window, or null.
    HWND StripWindow() const;

    // The views: null until the strip is first bound or a dialog first opens,
    // then kept while the controller lives. StripView and DialogsView make
    // the view on first use.
    ControllerStripView* Strip() const { return strip_.get(); }
    ControllerDialogsView* Dialogs() const { return dialogs_.get(); }
    ControllerStripView& StripView();
    ControllerDialogsView& DialogsView();

    // Host protocol.
    int NumRefs() override { return objectPicked ? 1 : 0; }
    RefTargetHandle GetReference(int i) override;
    void SetReference(int i, RefTargetHandle rtarg) override;
    RefResult NotifyRefChanged(Interval changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    void GetClassName(CStr& s) override;
    Class_ID ClassID() override;
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }
    void DeleteThis() override { delete this; }

    // Pick mode: every node may be picked, one at a time.
    BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override;
    BOOL Pick(Interface* ip, ViewExp* vpt) override;
    BOOL RightClick(Interface* ip, ViewExp* vpt) override;
    void EnterMode(Interface* ip) override;
    void ExitMode(Interface* ip) override;
    PickNodeCallback* GetFilter() override { return this; }
    BOOL AllowMultiSelect() override { return FALSE; }
    BOOL Filter(INode* node) override;

    int objectPicked = 0; // 1 while reference 0 holds a picked node
    int enabled = 0;
    Expr expr;
    int pageVar = 0, pvelVar = 0, pedistVar = 0;
    float scalarRegs[3] = {};
    int pposWVar = 0, pposLVar = 0;
    Point3 vectorRegs[3] = {};
    INode* object = nullptr; // reference 0
    float velMin = 0.0f, velMax = 20.0f;
    float emMin = 0.0f, emMax = 100.0f;
    float objMin = 0.0f, objMax = 100.0f;
    int mode = AFCMODE_AGE;
    // 1 while the left button holds the strip down. Kept here rather than in
    // the strip: a copy and a paste take it along with the settings.
    int pressed = 0;

private:
    // The picked node's position at one time, shared by the threads that
    // evaluate the controller: a sequence lock, so that readers neither wait
    // nor write. A reader that meets a store in progress takes the node's
    // transform itself.
    class NodePositionCache {
    public:
        // True, with the position, when the cache holds time t.
        bool Find(int t, Point3& p) const;
        // Skipped while another thread stores.
        void Store(int t, const Point3& p);
        // The node changed or went: forget the position.
        void Clear();

    private:
        // Makes the sequence odd for this thread; false when another holds it.
        bool Begin(unsigned& sequence);
        std::atomic<unsigned> sequence_{0}; // odd while a thread stores
        std::atomic<bool> held_{false};
        std::atomic<int> time_{0};
        std::atomic<float> x_{0.0f}, y_{0.0f}, z_{0.0f};
    };

    // What changed, for the views (AFCControlPanel.cpp): the owner's mode
    // flag, the settings (a paste into this controller), the strip frames to
    // start again (a paste), the picked object or its name.
    enum class ViewChange { Enabled, Settings, Pasted, Object };
    // The one way the model tells its views.
    void ViewsChanged(ViewChange what);
    // Deletes a view where the views are known, so that the model's sources
    // need not know them.
    struct ViewDeleter {
        void operator()(ControllerStripView* view) const;
        void operator()(ControllerDialogsView* view) const;
    };

    void DeclareVariables();
    void SetObjectReference(INode* node);
    void NotifyChanged();
    // The Expression mode's value on a thread other than the home thread.
    float EvaluateOnOtherThread(float age, float speed, float emitterDist, const Point3* worldPos,
                                const Point3& localPos);

    // The thread whose GetValue writes scalarRegs and vectorRegs (the
    // standard library's id: asking it costs a few instructions per particle).
    std::thread::id homeThread_;
    // Names this controller among all of the process, for the other threads'
    // register sets (never reused, unlike addresses).
    std::uint64_t serial_ = 0;
    NodePositionCache nodePosition_;
    std::unique_ptr<ControllerStripView, ViewDeleter> strip_;
    std::unique_ptr<ControllerDialogsView, ViewDeleter> dialogs_;
};
