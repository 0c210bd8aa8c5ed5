// Resources by module instance: the dialog template text format and its
// parser, and the image resources (bitmaps, cursors, icons).
#include "ResourcesInternal.h"

#include "GdiInternal.h"
#include "platform/Dialogs.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"

#include <png.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace nimbrel::platform::detail {
namespace {

// One mutex guards both maps. Dialog templates are keyed by instance and KeyOf name. Images also
// carry their kind, so a bitmap and an icon may share an id.
struct Store {
    std::mutex mutex;
    std::map<std::pair<HINSTANCE, std::string>, std::shared_ptr<const DialogTemplate>> dialogs;
    std::map<std::tuple<HINSTANCE, int, std::string>, std::shared_ptr<const ImageResource>> images;
};

Store& TheStore() {
    // Allocated once and never deleted.
    static Store* store = new Store;
    return *store;
}

// The key of a resource name: "#<id>" for integer ids (also when written so),
// the upper-cased name otherwise.
std::string KeyOf(LPCSTR name) {
    // Integer ids and "#" names share one form, so 5 and "#5" find the same entry. Leading zeros
    // are dropped, as in "#007" becoming "#7", and "#abc" becomes "#0". Other names are matched
    // without regard to case, as in "about" becoming "ABOUT".
    if (name == nullptr) return {};
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    std::string s(name);
    if (!s.empty() && s[0] == '#') return "#" + std::to_string(std::strtoul(s.c_str() + 1, nullptr, 10));
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct StyleName {
    const char* name;
    DWORD value;
    bool extended;
};

// Names map to style bits. The extended flag sends a value to the extended style instead. Lookup
// takes the first entry whose name matches exactly, so names are case-sensitive.
const StyleName kStyles[] = {
    {"WS_OVERLAPPED", WS_OVERLAPPED, false},
    {"WS_POPUP", WS_POPUP, false},
    {"WS_CHILD", WS_CHILD, false},
    {"WS_VISIBLE", WS_VISIBLE, false},
    {"WS_DISABLED", WS_DISABLED, false},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS, false},
    {"WS_CLIPCHILDREN", WS_CLIPCHILDREN, false},
    {"WS_CAPTION", WS_CAPTION, false},
    {"WS_BORDER", WS_BORDER, false},
    {"WS_DLGFRAME", WS_DLGFRAME, false},
    {"WS_VSCROLL", WS_VSCROLL, false},
    {"WS_HSCROLL", WS_HSCROLL, false},
    {"WS_SYSMENU", WS_SYSMENU, false},
    {"WS_THICKFRAME", WS_THICKFRAME, false},
    {"WS_SIZEBOX", WS_SIZEBOX, false},
    {"WS_GROUP", WS_GROUP, false},
    {"WS_TABSTOP", WS_TABSTOP, false},
    {"WS_MINIMIZEBOX", WS_MINIMIZEBOX, false},
    {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX, false},
    {"DS_ABSALIGN", DS_ABSALIGN, false},
    {"DS_SYSMODAL", DS_SYSMODAL, false},
    {"DS_3DLOOK", DS_3DLOOK, false},
    {"DS_FIXEDSYS", DS_FIXEDSYS, false},
    {"DS_SETFONT", DS_SETFONT, false},
    {"DS_MODALFRAME", DS_MODALFRAME, false},
    {"DS_SETFOREGROUND", DS_SETFOREGROUND, false},
    {"DS_CONTROL", DS_CONTROL, false},
    {"DS_CENTER", DS_CENTER, false},
    {"DS_CONTEXTHELP", DS_CONTEXTHELP, false},
    {"DS_SHELLFONT", DS_SHELLFONT, false},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON, false},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON, false},
    {"BS_CHECKBOX", BS_CHECKBOX, false},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX, false},
    {"BS_RADIOBUTTON", BS_RADIOBUTTON, false},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON, false},
    {"BS_GROUPBOX", BS_GROUPBOX, false},
    {"BS_OWNERDRAW", BS_OWNERDRAW, false},
    {"BS_NOTIFY", BS_NOTIFY, false},
    {"SS_LEFT", SS_LEFT, false},
    {"SS_CENTER", SS_CENTER, false},
    {"SS_RIGHT", SS_RIGHT, false},
    {"SS_BLACKFRAME", SS_BLACKFRAME, false},
    {"SS_GRAYFRAME", SS_GRAYFRAME, false},
    {"SS_ETCHEDFRAME", SS_ETCHEDFRAME, false},
    {"SS_ETCHEDHORZ", SS_ETCHEDHORZ, false},
    {"SS_SIMPLE", SS_SIMPLE, false},
    {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP, false},
    {"SS_NOPREFIX", SS_NOPREFIX, false},
    {"SS_NOTIFY", SS_NOTIFY, false},
    {"SS_CENTERIMAGE", SS_CENTERIMAGE, false},
    {"SS_SUNKEN", SS_SUNKEN, false},
    {"SS_OWNERDRAW", SS_OWNERDRAW, false},
    {"ES_LEFT", ES_LEFT, false},
    {"ES_CENTER", ES_CENTER, false},
    {"ES_RIGHT", ES_RIGHT, false},
    {"ES_MULTILINE", ES_MULTILINE, false},
    {"ES_UPPERCASE", ES_UPPERCASE, false},
    {"ES_LOWERCASE", ES_LOWERCASE, false},
    {"ES_PASSWORD", ES_PASSWORD, false},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL, false},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL, false},
    {"ES_NOHIDESEL", ES_NOHIDESEL, false},
    {"ES_READONLY", ES_READONLY, false},
    {"ES_WANTRETURN", ES_WANTRETURN, false},
    {"ES_NUMBER", ES_NUMBER, false},
    {"LBS_NOTIFY", LBS_NOTIFY, false},
    {"LBS_SORT", LBS_SORT, false},
    {"LBS_MULTIPLESEL", LBS_MULTIPLESEL, false},
    {"LBS_HASSTRINGS", LBS_HASSTRINGS, false},
    {"LBS_USETABSTOPS", LBS_USETABSTOPS, false},
    {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT, false},
    {"LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT, false},
    {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL, false},
    {"LBS_DISABLENOSCROLL", LBS_DISABLENOSCROLL, false},
    {"LBS_NOSEL", LBS_NOSEL, false},
    {"LBS_STANDARD", LBS_STANDARD, false},
    {"CBS_SIMPLE", CBS_SIMPLE, false},
    {"CBS_DROPDOWN", CBS_DROPDOWN, false},
    {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST, false},
    {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL, false},
    {"CBS_SORT", CBS_SORT, false},
    {"CBS_HASSTRINGS", CBS_HASSTRINGS, false},
    {"CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT, false},
    {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME, true},
    {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY, true},
    {"WS_EX_TOPMOST", WS_EX_TOPMOST, true},
    {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT, true},
    {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW, true},
    {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE, true},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE, true},
    {"WS_EX_CONTEXTHELP", WS_EX_CONTEXTHELP, true},
    {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT, true},
    {"WS_EX_STATICEDGE", WS_EX_STATICEDGE, true},
    {"WS_EX_APPWINDOW", WS_EX_APPWINDOW, true},
};

// Splits a line into words and quoted texts; the flag in each pair is true for a quoted text.
// Inside quotes, \n and \t become newline and tab, and any other escaped character stands for
// itself, such as \" or \\. A quote inside an unquoted word is part of that word.
bool Tokenise(const std::string& line, std::vector<std::pair<std::string, bool>>* tokens,
              std::string* fault) {
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            std::string text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    continue;
                }
                text += c;
            }
            // A line whose quoted text never closes fails the whole parse.
            if (!closed) {
                *fault = "unterminated text";
                return false;
            }
            tokens->push_back({text, true});
            continue;
        }
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        tokens->push_back({line.substr(start, i - start), false});
    }
    return true;
}

bool ToInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8. The range
    // -32768..65535 admits both signed and unsigned 16-bit values; "0xFFFF" gives 65535 and
    // "70000" fails.
    long v = std::strtol(s.c_str(), &end, 0);
    if (*end != '\0' || v < -32768 || v > 65535) return false;
    *out = int(v);
    return true;
}

// Applies the tokens from the index given, left to right, so later words override earlier ones.
// For example, "WS_VISIBLE NOT WS_VISIBLE" ends with the bit cleared.
bool ApplyStyles(const std::vector<std::pair<std::string, bool>>& tokens, std::size_t from, DWORD* style,
                 DWORD* exStyle, std::string* fault) {
    for (std::size_t i = from; i < tokens.size(); ++i) {
        bool remove = false;
        std::string word = tokens[i].first;
        if (word == "NOT") {
            if (++i >= tokens.size()) {
                *fault = "NOT without a style";
                return false;
            }
            remove = true;
            word = tokens[i].first;
        }
        DWORD value = 0;
        bool extended = false;
        bool known = false;
        // A hex literal always goes to the plain style. "0x" alone is too short to count as a
        // literal, so it is looked up as a name and fails.
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            char* end = nullptr;
            value = DWORD(std::strtoul(word.c_str(), &end, 16));
            known = *end == '\0';
        } else {
            for (const StyleName& s : kStyles) {
                if (word == s.name) {
                    value = s.value;
                    extended = s.extended;
                    known = true;
                    break;
                }
            }
        }
        if (!known) {
            *fault = "unknown style " + word;
            return false;
        }
        DWORD& target = extended ? *exStyle : *style;
        // NOT clears the bits of the word that follows it; every other word sets its bits.
        target = remove ? (target & ~value) : (target | value);
    }
    return true;
}

bool ReadGeometry(const std::vector<std::pair<std::string, bool>>& t, std::size_t at, int* x, int* y, int* cx,
                  int* cy) {
    // Needs four integers starting at the index given. Positions may be negative, but width or
    // height below zero fails.
    return t.size() >= at + 4 && ToInt(t[at].first, x) && ToInt(t[at + 1].first, y) &&
           ToInt(t[at + 2].first, cx) && ToInt(t[at + 3].first, cy) && *cx >= 0 && *cy >= 0;
}

void AddImage(HINSTANCE instance, ImageKind kind, int id, std::shared_ptr<const ImageResource> image) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // Keys by "#id", the same form KeyOf gives for an integer name. Registering an id again
    // replaces the earlier image.
    s.images[{instance, int(kind), "#" + std::to_string(id)}] = std::move(image);
}

bool ValidImage(int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Requires exactly width × height pixels, so a 2 × 3 image needs 6 pixels.
    return width > 0 && height > 0 && pixels.size() == std::size_t(width) * std::size_t(height);
}

} // namespace

// Reads the text line by line, with any CR before the LF dropped. On the first error it fails with
// "line N: ..." in error and leaves out untouched, so a bad text yields no templates at all.
bool ParseDialogTemplates(const std::string& text, std::vector<DialogTemplate>* out, std::string* error) {
    std::vector<DialogTemplate> result;
    DialogTemplate* open = nullptr;
    std::size_t lineNumber = 0, start = 0;
    auto fail = [&](const std::string& fault) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + fault;
        return false;
    };
    // The text is split on LF. A final line without a newline is still read, and the break at the
    // text's end stops the loop there.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::pair<std::string, bool>> t;
        std::string fault;
        if (!Tokenise(line, &t, &fault)) return fail(fault);
        // Blank lines and lines whose first word is unquoted and starts with '#' are skipped. A
        // quoted first word starting with '#' is not a comment and fails as an unknown keyword.
        if (t.empty() || (!t[0].second && t[0].first[0] == '#')) {
            if (end == text.size()) break;
            continue;
        }
        const std::string& word = t[0].first;
        if (word == "dialog") {
            if (open) return fail("dialog inside a dialog (missing end)");
            DialogTemplate d;
            if (t.size() < 7 || !t[2].second) return fail("dialog <id> \"<title>\" <x> <y> <width> <height>");
            // A positive integer becomes the id. Anything else is a name in KeyOf form with id 0;
            // for example, "about" is stored as "ABOUT".
            if (!ToInt(t[1].first, &d.id) || d.id <= 0) {
                d.id = 0;
                d.name = KeyOf(t[1].first.c_str());
            }
            d.title = t[2].first;
            if (!ReadGeometry(t, 3, &d.x, &d.y, &d.cx, &d.cy)) return fail("bad dialog rectangle");
            // Every dialog starts as a captioned popup with a system menu and modal frame, before
            // its own style words apply. WS_CHILD then removes WS_POPUP.
            d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
            if (!ApplyStyles(t, 7, &d.style, &d.exStyle, &fault)) return fail(fault);
            if (d.style & WS_CHILD) d.style &= ~WS_POPUP;
            // Duplicates are checked only within this text. Registering again under the same key
            // replaces the earlier template.
            for (const DialogTemplate& other : result)
                if (other.id == d.id && other.name == d.name) return fail("dialog " + t[1].first + " twice");
            result.push_back(std::move(d));
            // Stays valid because no other dialog can be pushed while one is open.
            open = &result.back();
        } else if (word == "font") {
            if (!open) return fail("font outside a dialog");
            if (t.size() < 2 || !ToInt(t[1].first, &open->pointSize) || open->pointSize <= 0)
                return fail("font <points> \"<face>\"");
            // The face is optional, and a font line may change a dialog's size and face again.
            if (t.size() >= 3) open->face = t[2].first;
        } else if (word == "control") {
            if (!open) return fail("control outside a dialog");
            ControlTemplate c;
            if (t.size() < 8 || !t[3].second)
                return fail("control <class> <id> \"<text>\" <x> <y> <width> <height>");
            c.className = t[1].first;
            if (!ToInt(t[2].first, &c.id)) return fail("bad control id " + t[2].first);
            c.text = t[3].first;
            if (!ReadGeometry(t, 4, &c.x, &c.y, &c.cx, &c.cy)) return fail("bad control rectangle");
            // Controls start visible. The class name is kept as written.
            c.style = WS_CHILD | WS_VISIBLE;
            if (!ApplyStyles(t, 8, &c.style, &c.exStyle, &fault)) return fail(fault);
            open->controls.push_back(std::move(c));
        } else if (word == "end") {
            if (!open) return fail("end without a dialog");
            open = nullptr;
        } else {
            return fail("unknown keyword " + word);
        }
        if (end == text.size()) break;
    }
    // A dialog left open at the end of the text fails the parse.
    if (open) return fail("missing end");
    *out = std::move(result);
    return true;
}

std::shared_ptr<const DialogTemplate> FindDialogTemplate(HINSTANCE instance, LPCSTR name) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // The template is shared and const, so a caller keeps it even if the instance's resources are
    // unregistered.
    auto it = s.dialogs.find({instance, KeyOf(name)});
    return it == s.dialogs.end() ? nullptr : it->second;
}

void AddImageResource(HINSTANCE instance, ImageKind kind, int id,
                      std::shared_ptr<const ImageResource> image) {
    AddImage(instance, kind, id, std::move(image));
}

std::shared_ptr<const ImageResource> FindImage(HINSTANCE instance, ImageKind kind, LPCSTR name) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    auto it = s.images.find({instance, int(kind), KeyOf(name)});
    return it == s.images.end() ? nullptr : it->second;
}

} // namespace nimbrel::platform::detail

namespace nimbrel::platform {

using namespace detail;

bool RegisterDialogTemplates(HINSTANCE instance, const std::string& text, std::string* error) {
    std::vector<DialogTemplate> parsed;
    // Parses the whole text before taking the lock, so a failed parse changes nothing in the
    // store.
    if (!ParseDialogTemplates(text, &parsed, error)) return false;
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    for (DialogTemplate& d : parsed) {
        // Builds the same key KeyOf gives for an id or a name, so FindDialogTemplate finds it.
        std::string key = d.id ? "#" + std::to_string(d.id) : d.name;
        s.dialogs[{instance, key}] = std::make_shared<const DialogTemplate>(std::move(d));
    }
    return true;
}

bool RegisterBitmapResource(HINSTANCE instance, int id, int width, int height,
                            const std::vector<std::uint32_t>& pixels, bool monochrome) {
    if (!ValidImage(width, height, pixels)) return false;
    auto image = std::make_shared<ImageResource>();
    image->width = width;
    image->height = height;
    // The pixels are copied into the resource.
    image->pixels = pixels;
    image->monochrome = monochrome;
    AddImage(instance, ImageKind::Bitmap, id, image);
    return true;
}

bool RegisterCursorResource(HINSTANCE instance, int id, int width, int height,
                            const std::vector<std::uint32_t>& pixels, int hotX, int hotY) {
    if (!ValidImage(width, height, pixels)) return false;
    auto image = std::make_shared<ImageResource>();
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    image->cursor = true;
    image->hotX = hotX;
    // The hot spot is what GetIconInfo reports for this cursor.
    image->hotY = hotY;
    AddImage(instance, ImageKind::Cursor, id, image);
    return true;
}

bool RegisterIconResource(HINSTANCE instance, int id, int width, int height,
                          const std::vector<std::uint32_t>& pixels) {
    if (!ValidImage(width, height, pixels)) return false;
    auto image = std::make_shared<ImageResource>();
    image->width = width;
    image->height = height;
    image->pixels = pixels;
    AddImage(instance, ImageKind::Icon, id, image);
    return true;
}

bool RegisterBitmapResourceFromPng(HINSTANCE instance, int id, const char* path) {
    Image image;
    // A PNG that cannot be read registers nothing.
    if (!ReadPng(path, &image)) return false;
    return RegisterBitmapResource(instance, id, image.width, image.height, image.pixels, false);
}

void UnregisterResources(HINSTANCE instance) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    // Removes every dialog template and image of this instance.
    std::erase_if(s.dialogs, [instance](const auto& e) { return e.first.first == instance; });
    std::erase_if(s.images, [instance](const auto& e) { return std::get<0>(e.first) == instance; });
}

} // namespace nimbrel::platform

using namespace nimbrel::platform::detail;

namespace {

HBITMAP BitmapFromImage(const ImageResource& image) {
    // Each call makes a new bitmap, 1 bit deep for monochrome images and 32 bits otherwise, and
    // fills it with a copy of the image's pixels. It gives null when the bitmap's object cannot be
    // found.
    HBITMAP bitmap = CreateBitmap(image.width, image.height, 1, image.monochrome ? 1 : 32, nullptr);
    ObjectPtr o = FindObject(bitmap);
    if (!o) return nullptr;
    o->pixels.data = image.pixels;
    return bitmap;
}

// Cursors and icons of modules: one shared handle per resource, as the
// platform's LoadCursor and LoadIcon give, and the picture behind it.
struct Icons {
    std::mutex mutex;
    std::map<std::tuple<HINSTANCE, int, std::string>, HICON> loaded;
    std::map<HICON, std::shared_ptr<const ImageResource>> images;
    // Each new resource takes this value as its handle, and the value then grows by 4.
    ULONG_PTR next = 0x00020003;
};

Icons& TheIcons() {
    static Icons* icons = new Icons;
    return *icons;
}

std::shared_ptr<const ImageResource> PictureOf(HICON icon) {
    Icons& icons = TheIcons();
    std::lock_guard lock(icons.mutex);
    auto it = icons.images.find(icon);
    return it == icons.images.end() ? nullptr : it->second;
}

HICON SharedHandle(HINSTANCE instance, ImageKind kind, LPCSTR name,
                   std::shared_ptr<const ImageResource> image) {
    Icons& icons = TheIcons();
    std::lock_guard lock(icons.mutex);
    // A handle is allocated only the first time a key is seen.
    auto [it, added] = icons.loaded.try_emplace({instance, int(kind), KeyOf(name)}, nullptr);
    if (added) {
        it->second = reinterpret_cast<HICON>(icons.next);
        icons.next += 4;
    }
    // A non-null picture replaces the stored one, so re-registering a resource changes what its
    // existing handle draws.
    if (image) icons.images[it->second] = std::move(image);
    return it->second;
}

} // namespace

namespace nimbrel::platform::detail {
HICON LoadImageHandle(HINSTANCE instance, ImageKind kind, LPCSTR name) {
    auto image = FindImage(instance, kind, name);
    if (!image) {
        // An unknown resource gives null and sets ERROR_RESOURCE_NAME_NOT_FOUND.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return SharedHandle(instance, kind, name, std::move(image));
}
} // namespace nimbrel::platform::detail

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    // Unlike icons and cursors, each load makes a new bitmap.
    auto image = FindImage(instance, ImageKind::Bitmap, name);
    if (!image) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return BitmapFromImage(*image);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) return nullptr;
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(name);
    // An integer id in this range with a null instance gets a shared handle but no picture.
    // DrawIconEx then draws nothing and returns TRUE, while GetIconInfo fails.
    if (instance == nullptr && IS_INTRESOURCE(name) && id >= 32512 && id <= 32517)
        return SharedHandle(nullptr, ImageKind::Icon, name, nullptr); // system icons have no picture here
    return LoadImageHandle(instance, ImageKind::Icon, name);
}

BOOL DestroyIcon(HICON) {
    return TRUE;
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT flags) {
    // From a file, only bitmaps load, and only from a PNG path. Requested sizes are ignored on
    // every path.
    if (flags & LR_LOADFROMFILE) {
        if (type != IMAGE_BITMAP || name == nullptr || IS_INTRESOURCE(name)) return nullptr;
        nimbrel::platform::Image image;
        if (!nimbrel::platform::ReadPng(name, &image)) return nullptr;
        ImageResource r;
        r.width = image.width;
        r.height = image.height;
        r.pixels = std::move(image.pixels);
        return BitmapFromImage(r);
    }
    switch (type) {
    case IMAGE_BITMAP:
        return LoadBitmapA(instance, name);
    case IMAGE_CURSOR:
        return LoadCursorA(instance, name);
    case IMAGE_ICON:
        return LoadIconA(instance, name);
    default:
        return nullptr;
    }
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT) {
    DcPtr d = FindDc(dc);
    if (!d || icon == nullptr) return FALSE;
    std::shared_ptr<const ImageResource> image = PictureOf(icon);
    if (!image) return TRUE; // system icons have no picture here
    // A width or height of zero or less means the picture's own size.
    if (width <= 0) width = image->width;
    if (height <= 0) height = image->height;
    Canvas canvas(d);
    if (!canvas.Valid()) return FALSE;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Maps each target pixel to a source pixel by integer scaling. For example, a 16-wide
            // picture drawn 32 wide uses each source column twice.
            const int sx = i * image->width / width, sy = j * image->height / height;
            const std::size_t at = std::size_t(sy) * std::size_t(image->width) + std::size_t(sx);
            // Pixels flagged transparent are left as they are on the device.
            if (!image->transparent.empty() && image->transparent[at]) continue;
            POINT p = canvas.ToDevice(x + i, y + j);
            canvas.Plot(p.x, p.y, image->pixels[at], R2_COPYPEN);
        }
    }
    return TRUE;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    if (icon == nullptr || info == nullptr) return FALSE;
    std::shared_ptr<const ImageResource> image = PictureOf(icon);
    if (!image) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Builds a mask that is white where the picture is transparent and black elsewhere.
    ImageResource mask;
    mask.width = image->width;
    mask.height = image->height;
    mask.monochrome = true;
    mask.pixels.assign(image->pixels.size(), 0);
    for (std::size_t i = 0; i < image->transparent.size(); ++i)
        if (image->transparent[i]) mask.pixels[i] = 0xFFFFFF;
    ImageResource colour = *image;
    colour.transparent.clear();
    for (std::size_t i = 0; i < image->transparent.size(); ++i)
        if (image->transparent[i]) colour.pixels[i] = 0; // black under the mask, as the platform keeps it
    const bool cursor = image->cursor;
    info->fIcon = cursor ? FALSE : TRUE;
    // A cursor reports its registered hot spot and an icon reports its centre; a 32 × 32 icon
    // gives 16, 16.
    info->xHotspot = DWORD(cursor ? image->hotX : image->width / 2);
    info->yHotspot = DWORD(cursor ? image->hotY : image->height / 2);
    info->hbmMask = BitmapFromImage(mask);
    // Both bitmaps are newly made on each call.
    info->hbmColor = BitmapFromImage(colour);
    return TRUE;
}
