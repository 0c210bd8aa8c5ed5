#pragma once
// Fixed-size values inside scene-file chunks: a chunk whose data is the raw
// bytes of one field (32-bit little-endian integers, IEEE floats), and reads
// that change the field only when all of its bytes were there. Beside the
// chunk framing (SceneIO.h) so that every class writes and reads its values
// the same way.
#include <cstring>
#include <type_traits>
#include "host/SceneIO.h"

// A chunk `id` holding `bytes` bytes of `data`.
void WriteBytesChunk(ISave* isave, USHORT id, const void* data, ULONG bytes);

// A chunk `id` holding the bytes of `value`.
template <typename T> void WriteValueChunk(ISave* isave, USHORT id, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBytesChunk(isave, id, &value, ULONG(sizeof value));
}

// Reads sizeof(T) bytes of the open chunk into `field`; the field keeps its
// value unless the read succeeds.
template <typename T> IOResult ReadValue(ILoad* iload, T& field) {
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char bytes[sizeof(T)];
    ULONG read = 0;
    const IOResult res = iload->Read(bytes, ULONG(sizeof bytes), &read);
    if (res == IO_OK) std::memcpy(&field, bytes, sizeof bytes);
    return res;
}
