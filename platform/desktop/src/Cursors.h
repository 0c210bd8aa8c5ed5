#pragma once
// The layer's current cursor shown as the SDL cursor: the system's cursors
// as SDL's system cursors, a module's own cursors from their pictures.
#include "platform/WinTypes.h"

#include <SDL.h>

#include <map>

namespace nimbrel::platform::desktop {

class Cursors {
public:
    Cursors() = default;
    ~Cursors();
    Cursors(const Cursors&) = delete;
    Cursors& operator=(const Cursors&) = delete;

    // Shows `cursor` (null hides the cursor, as SetCursor(NULL) does).
    void Show(HCURSOR cursor);
    // Frees the SDL cursors (before SDL closes).
    void Clear();

private:
    SDL_Cursor* Make(HCURSOR cursor);

    std::map<HCURSOR, SDL_Cursor*> made_;
    HCURSOR shown_ = nullptr;
    bool known_ = false;
};

} // namespace nimbrel::platform::desktop
