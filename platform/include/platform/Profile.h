#pragma once
// Initialisation ("profile") files: sections of key=value lines.
//
//   [Section]
//   Key=Value
//
// Section and key names are compared without regard to (ASCII) case; names and
// values are read with their surrounding blanks removed and a value enclosed in
// matching single or double quotes loses them. Writing changes only the lines
// it must: an existing key's line is replaced in place, a new key goes after
// the last entry of its section, a new section at the end of the file, and
// every other byte of the file is kept. A file name without a directory is
// relative to the current directory.
#include "platform/WinTypes.h"

// Copies the value of `key` in `section` (or `defaultValue`, trailing blanks
// removed, when the file, section or key is missing) to `buffer`, truncated to
// `size` - 1 characters and zero-terminated; answers the characters copied.
// A null `key` lists the section's keys, a null `section` the file's sections,
// each zero-terminated with one more zero at the end; when the list does not
// fit, it is cut and the answer is size - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// Sets `key` in `section` to `value`, creating the file and the section when
// missing. A null `value` deletes the key, a null `key` the whole section.
// Answers FALSE (file unchanged) when the file cannot be written or a name or
// value would break the file's layout (a line break, '=' in a key, ']' in a
// section name).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The value read as a decimal integer (leading digits, optional sign); `defaultValue`
// when missing or not a number.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

inline DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                     DWORD size, LPCSTR fileName) {
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    return WritePrivateProfileStringA(section, key, value, fileName);
}
inline UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}
