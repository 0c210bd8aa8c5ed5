// An open popup menu takes all input until it closes:
//   move over an item        highlight it (separators highlight nothing)
//   press inside             arms the release
//   release on an item       chooses it, once armed or after the mouse moved
//                            away from where the menu opened (press, drag, release)
//   press outside            dismisses; the press is not passed on
//   Up / Down, Enter         walk the items, choose the highlighted one
//   Escape                   dismisses, as does the screen window losing the keyboard
// Greyed items and items that open submenus are never chosen.
#include "DesktopInternal.h"

#include "platform/Embedding.h"
#include "platform/Window.h"

#include <cstdlib>

namespace nimbrel::platform::desktop {
namespace {

constexpr int kDragDistance = 4; // pixels the mouse must move before a release chooses

bool Choosable(const MenuItemView& item) {
    return !item.separator && !item.greyed && !item.popup;
}

class MenuFilter : public EventFilter {
public:
    explicit MenuFilter(const PopupMenuQuestion& question) : question_(question) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        opened_ = {x, y};
    }

    bool Done() const { return done_; }
    UINT Chosen() const { return chosen_; }

    bool Filter(const SDL_Event& event) override {
        switch (event.type) {
        case SDL_MOUSEMOTION:
            OnMove(POINT{event.motion.x, event.motion.y});
            return true;
        case SDL_MOUSEBUTTONDOWN:
            OnPress(POINT{event.button.x, event.button.y});
            return true;
        case SDL_MOUSEBUTTONUP:
            OnRelease(POINT{event.button.x, event.button.y});
            return true;
        case SDL_KEYDOWN:
            OnKey(event.key.keysym.sym);
            return true;
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEWHEEL:
            return true;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) done_ = true; // the user went elsewhere
            return false;
        default:
            return false;
        }
    }

private:
    int ItemAt(POINT p) const { return MenuItemAt(question_.window, p); }

    void Highlight(int index) {
        highlighted_ = index >= 0 && !question_.items[std::size_t(index)].separator ? index : -1;
        HighlightMenuItem(question_.window, highlighted_);
    }

    void Choose(int index) {
        if (index < 0 || !Choosable(question_.items[std::size_t(index)])) return;
        chosen_ = question_.items[std::size_t(index)].id;
        done_ = true;
    }

    void OnMove(POINT p) {
        SetCursorPos(p.x, p.y);
        if (std::abs(p.x - opened_.x) > kDragDistance || std::abs(p.y - opened_.y) > kDragDistance)
            moved_ = true;
        Highlight(ItemAt(p));
    }

    void OnPress(POINT p) {
        if (ItemAt(p) < 0) {
            done_ = true; // dismissed
            return;
        }
        armed_ = true;
    }

    void OnRelease(POINT p) {
        const int index = ItemAt(p);
        if (index >= 0 && (armed_ || moved_)) Choose(index);
    }

    void Walk(int step) {
        const int count = int(question_.items.size());
        int index = highlighted_;
        for (int tries = 0; tries < count; ++tries) {
            index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
            if (!question_.items[std::size_t(index)].separator) {
                Highlight(index);
                return;
            }
        }
    }

    void OnKey(SDL_Keycode key) {
        switch (key) {
        case SDLK_ESCAPE:
            done_ = true;
            break;
        case SDLK_UP:
            Walk(-1);
            break;
        case SDLK_DOWN:
            Walk(+1);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            Choose(highlighted_);
            break;
        default:
            break;
        }
    }

    const PopupMenuQuestion& question_;
    POINT opened_{0, 0};
    int highlighted_ = -1;
    bool armed_ = false;
    bool moved_ = false;
    bool done_ = false;
    UINT chosen_ = 0;
};

} // namespace

UINT InteractiveResponder::AnswerPopupMenu(const PopupMenuQuestion& question) {
    if (!IsWindow(question.window) || question.items.empty()) return 0;
    MenuFilter menu(question);
    desktop_.filters.push_back(&menu);
    RunWhile([&] { return !menu.Done() && IsWindow(question.window); });
    desktop_.filters.pop_back();
    return menu.Done() ? menu.Chosen() : 0;
}

} // namespace nimbrel::platform::desktop
