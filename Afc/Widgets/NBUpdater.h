#pragma once
// The reader of the maker's news page. A plug-in of the family calls
// CheckForUpdates to show a small modal dialog; its "Search" button fetches
// the page over HTTP (on the dialog's own thread: the dialog waits while it
// runs) and shows the page's first kilobyte as plain text, with a one-line
// status. Nothing is parsed, cached or stored. The server's host is a setting
// (Widgets/NewsSettings.h).
#include "NimbrelExport.h"
#include "platform/Internet.h"
#include "platform/WinTypes.h"

class NIMBREL_EXPORT NBUpdater {
public:
    HINTERNET internet; // the open connection handle, or null
    HINTERNET request;  // the open page request, or null
    bool busy;          // true while a fetch is under way

    NBUpdater();
    ~NBUpdater();
    // Runs the news dialog (template 114) modally, owned by `owner`, with this
    // reader as its creation parameter; returns when the dialog ends.
    void CheckForUpdates(HWND owner);
};
