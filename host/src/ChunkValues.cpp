// Value chunks over the chunk framing.
#include "host/ChunkValues.h"

void WriteBytesChunk(ISave* isave, USHORT id, const void* data, ULONG bytes) {
    ULONG written = 0;
    isave->BeginChunk(id);
    isave->Write(data, bytes, &written);
    isave->EndChunk();
}
