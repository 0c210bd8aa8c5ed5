#pragma once
// What the module's tests share: a client's reference to one host object,
// and small files in the test's temporary directory.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "host/Reference.h"

namespace testsupport {

// Holds one reference, as a client plug-in holds a curve, gradient or
// controller: the host deletes a target when its last reference goes, so the
// holder keeps it alive and records the messages it sends to its dependents.
// `lost` turns true when the target goes away under the holder.
template <class T = ReferenceTarget> class Holder : public ReferenceMaker {
public:
    explicit Holder(T* t) { MakeRefByID(FOREVER, 0, t); }
    ~Holder() override {
        closing_ = true;
        DeleteAllRefsFromMe();
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return i == 0 ? target : nullptr; }
    void SetReference(int i, RefTargetHandle r) override {
        if (i != 0) return;
        target = static_cast<T*>(r);
        if (!r && !closing_) lost = true;
    }
    RefResult NotifyRefChanged(Interval, RefTargetHandle, PartID&, RefMessage m) override {
        messages.push_back(m);
        return REF_SUCCEED;
    }
    int Count(RefMessage m) const { return int(std::count(messages.begin(), messages.end(), m)); }
    T* operator->() const { return target; }

    T* target = nullptr;
    std::vector<RefMessage> messages;
    bool lost = false;

private:
    bool closing_ = false;
};

#ifdef NIMBREL_BINARY_DIR
// Where a test writes the screenshots of the windows it drove: the build
// folder's screenshots/, made on first use.
inline std::string ScreenshotPath(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(NIMBREL_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}
#endif

// A file name in the test's temporary directory.
inline std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + name;
}

// The same in memory-backed storage where the system has it (/dev/shm), for
// tests that write many small files.
inline std::string FastTempPath(const std::string& name) {
    std::FILE* probe = std::fopen("/dev/shm/.nimbrel_probe", "wb");
    if (!probe) return TempPath(name);
    std::fclose(probe);
    std::remove("/dev/shm/.nimbrel_probe");
    return "/dev/shm/nimbrel_" + std::to_string(::getpid()) + "_" + name;
}

// The file's text without carriage returns ("" when it cannot be read).
inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace testsupport
