#pragma once
// The window that shows an open popup menu on the screen (not installed).
#include "platform/Responder.h"

namespace nimbrel::platform::detail {

// Shows `question`'s items in a menu window (class "#32768") owned by the
// menu's owner, placed at its position as the TPM_ alignment flags ask and
// kept on the screen. The items must outlive the window. Null on failure.
HWND ShowMenuWindow(const PopupMenuQuestion& question);

} // namespace nimbrel::platform::detail
