// Popup menus: the items and their states as the responder sees them, the
// command it picks, refusals, notifications and leaks.
#include "platform/Embedding.h"
#include "platform/Headless.h"
#include "platform/Responder.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nimbrel::platform;

namespace {

// OwnerProc is a free function with no link to the fixture, so it records into this pointer. SetUp
// points it at the fixture's list and TearDown clears it, so messages outside a test are dropped.
std::vector<std::string>* seen = nullptr;

// Records the four menu-related messages by name, with a WM_COMMAND's id taken from the low word
// of wParam. Every message is then passed to DefWindowProcA.
LRESULT CALLBACK OwnerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (seen) {
        if (message == WM_ENTERMENULOOP) seen->push_back("enter");
        if (message == WM_INITMENUPOPUP) seen->push_back("init");
        if (message == WM_EXITMENULOOP) seen->push_back("exit");
        if (message == WM_COMMAND) seen->push_back("command " + std::to_string(LOWORD(wParam)));
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA c{};
        c.lpfnWndProc = OwnerProc;
        c.lpszClassName = "MenuTestOwner";
        // The result is not checked, so SetUp runs the same way for each test whether or not the
        // class is already registered.
        RegisterClassA(&c);
        owner_ = CreateWindowExA(0, "MenuTestOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        // The menu count is taken before the test so TearDown can demand the same count after all
        // windows are gone.
        menus_ = CountMenus();
        seen = &messages_;
    }
    void TearDown() override {
        seen = nullptr;
        DestroyAllWindows();
        EXPECT_EQ(CountMenus(), menus_) << "menus leaked";
    }
    // The knot menu of the curve editor: three types, a separator, Delete.
    HMENU KnotMenu() {
        // Positions 0 to 2 carry ids 1 to 3, position 3 is the separator with id 0, and position 4
        // is Delete with id 4.
        HMENU m = CreatePopupMenu();
        AppendMenuA(m, MF_STRING, 1, "Smooth");
        AppendMenuA(m, MF_STRING | MF_CHECKED, 2, "Corner");
        AppendMenuA(m, MF_STRING, 3, "Bezier");
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(m, MF_STRING | MF_GRAYED, 4, "Delete");
        return m;
    }
    HWND owner_ = nullptr;
    std::size_t menus_ = 0;
    std::vector<std::string> messages_;
};

TEST_F(MenuTest, TheResponderSeesTheItemsAndPicksOne) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    HMENU m = KnotMenu();
    // The scripted answer 3 is what TrackPopupMenu returns under TPM_RETURNCMD.
    r.popupMenuAnswers = {3};
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, 40, 50, 0, owner_, nullptr), 3);
    ASSERT_EQ(r.popupMenus.size(), 1u);
    const PopupMenuQuestion& q = r.popupMenus[0];
    EXPECT_EQ(q.owner, owner_);
    EXPECT_EQ(q.position.x, 40);
    EXPECT_EQ(q.position.y, 50);
    ASSERT_EQ(q.items.size(), 5u);
    EXPECT_EQ(q.items[0].text, "Smooth");
    EXPECT_FALSE(q.items[0].checked);
    EXPECT_TRUE(q.items[1].checked);
    EXPECT_TRUE(q.items[3].separator);
    EXPECT_TRUE(q.items[4].greyed);
    EXPECT_EQ(q.items[4].id, 4u);
    // The owner sees enter, init and exit in that order. No WM_COMMAND arrives because the choice
    // is returned instead.
    EXPECT_EQ(messages_, (std::vector<std::string>{"enter", "init", "exit"}));
    DestroyMenu(m);
}

TEST_F(MenuTest, ChoicesThatCannotBeMadeDismissTheMenu) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    HMENU m = KnotMenu();
    // 4 is greyed, 99 names no item and 0 is a dismissal, so each of the three calls returns 0.
    r.popupMenuAnswers = {4, 99, 0};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
    // Without a responder the menu is dismissed too.
    {
        Responder base;
        ScopedResponder none(base);
        EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 0);
    }
    // An owner handle that no window created here has is refused. A destroyed menu is refused
    // below as well.
    EXPECT_FALSE(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, reinterpret_cast<HWND>(0x77), nullptr));
    DestroyMenu(m);
    EXPECT_FALSE(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr));
}

TEST_F(MenuTest, WithoutReturnCommandTheChoiceIsPosted) {
    ScriptedResponder r;
    ScopedResponder scope(r);
    HMENU m = KnotMenu();
    r.popupMenuAnswers = {1};
    // Without TPM_RETURNCMD the call returns TRUE and the choice arrives as a posted WM_COMMAND.
    // TPM_NONOTIFY keeps the list empty until the posted message is dispatched.
    EXPECT_TRUE(TrackPopupMenu(m, TPM_NONOTIFY, 0, 0, 0, owner_, nullptr));
    EXPECT_TRUE(messages_.empty());
    DispatchPostedMessages();
    EXPECT_EQ(messages_, (std::vector<std::string>{"command 1"}));
    DestroyMenu(m);
}

TEST_F(MenuTest, ItemStatesChangeAndSubmenusGoWithTheirMenu) {
    HMENU m = KnotMenu();
    // CheckMenuItem returns the item's previous state. An unknown id such as 42 gives -1 as a
    // DWORD.
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(m, 1, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(m, 1, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(m, 42, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
    EnableMenuItem(m, 4, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_EQ(GetMenuState(m, 4, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuItemCount(m), 5);
    // Position 3 is the separator, whose id is 0.
    EXPECT_EQ(GetMenuItemID(m, 3), 0u);
    char text[16] = {};
    // By position, index 2 is "Bezier", and the call returns its length, 6.
    EXPECT_EQ(GetMenuStringA(m, 2, text, sizeof text, MF_BYPOSITION), 6);
    EXPECT_STREQ(text, "Bezier");

    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 7, "Inner");
    // The submenu becomes part of m: its item 7 can be picked through m, and destroying m destroys
    // sub too.
    AppendMenuA(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    ScriptedResponder r;
    ScopedResponder scope(r);
    r.popupMenuAnswers = {7};
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, owner_, nullptr), 7);
    ASSERT_EQ(r.popupMenus[0].items.back().submenu.size(), 1u);
    EXPECT_EQ(r.popupMenus[0].items.back().submenu[0].text, "Inner");
    DestroyMenu(m);
    EXPECT_FALSE(IsMenu(sub));
}

} // namespace
