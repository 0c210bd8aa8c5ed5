#pragma once
// Scene files: nested chunks with 16-bit ids (format in docs/scene-file.md).
// Each reference target writes and reads only its own chunks; the object
// table, class ids and references are the host's business (SaveScene,
// LoadScene).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "host/Types.h"

class ReferenceTarget;
class ILoad;

enum IOResult : int { IO_OK = 0, IO_END = 1, IO_ERROR = 2 };

class ISave {
public:
    virtual ~ISave() = default;
    // Opens a chunk inside the current one.
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) = 0;
    // The text and its terminating zero.
    virtual IOResult WriteCString(const char* str) = 0;
};

// Work to do after a whole scene is read and every reference restored.
class PostLoadCallback {
public:
    virtual ~PostLoadCallback() = default;
    virtual void proc(ILoad* iload) = 0;
    // Lower runs first (0 to 9).
    virtual int Priority() { return 5; }
    // The loader calls this once it is done with the callback, whether or not
    // proc ran; callbacks that own themselves delete themselves here.
    virtual void DeleteThis() {}
};

class ILoad {
public:
    virtual ~ILoad() = default;
    // Enters the next chunk of the current level: IO_OK, IO_END when the level
    // has no further chunk, IO_ERROR on a damaged header.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    // Bytes of the open chunk's data.
    virtual ULONG CurChunkLength() = 0;
    // Leaves the open chunk, skipping whatever was not read.
    virtual IOResult CloseChunk() = 0;
    // IO_ERROR when fewer than nbytes remain in the open chunk (*nread tells how
    // many were read).
    virtual IOResult Read(void* buf, ULONG nbytes, ULONG* nread) = 0;
    // The open chunk's data as a zero-terminated text; *buf stays valid until
    // the chunk is closed. IO_ERROR when the data holds no terminating zero.
    virtual IOResult ReadCStringChunk(char** buf) = 0;
    virtual void RegisterPostLoadCallback(PostLoadCallback* cb) = 0;
};

// Scene writer and reader over memory buffers (used by the file helpers and
// by tests that build fixtures chunk by chunk).
std::unique_ptr<ISave> CreateMemorySave();
std::vector<std::uint8_t> TakeSavedBytes(ISave* isave);
// Reads chunks from `data` (not copied; it must outlive the reader). Post-load
// callbacks registered with it are run, in priority order, and deleted by
// RunPostLoadCallbacks, or only deleted when the reader goes.
std::unique_ptr<ILoad> CreateMemoryLoad(const std::uint8_t* data, std::size_t size);
void RunPostLoadCallbacks(ILoad* iload);

// Writes `roots` and every target reachable through their references.
// IO_ERROR (nothing written) when some target's class has no descriptor in
// the class registry: such a file could not be read back.
IOResult SaveScene(const std::vector<ReferenceTarget*>& roots, std::vector<std::uint8_t>& out);
// Writes through a temporary file beside `path` that replaces `path` only once
// it is complete: on IO_ERROR an existing file is left as it was.
IOResult SaveSceneFile(const char* path, const std::vector<ReferenceTarget*>& roots);

// Reads a scene: recreates every object through the class registry, loads its
// chunks, restores references and runs the post-load callbacks. On IO_OK,
// `roots` receives the saved roots in order; the caller owns them (drop them
// with DeleteThis or by referencing them). On any error nothing is left
// behind and `roots` is empty.
IOResult LoadScene(const std::uint8_t* data, std::size_t size, std::vector<ReferenceTarget*>& roots);
// Reads regular files only (a directory, device or pipe is refused), and
// never more than the size the file had when it was opened.
IOResult LoadSceneFile(const char* path, std::vector<ReferenceTarget*>& roots);

// Why the latest SaveScene, SaveSceneFile, LoadScene or LoadSceneFile of the
// calling thread answered IO_ERROR, in words: the chunk, its offset in the
// file and what was wrong ("object record at offset 60: unknown class id
// ..."). "" after a success. No reader or writer here throws; each answers
// its error result and leaves the reason here.
const char* GetLastSceneError();
