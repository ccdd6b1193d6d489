#pragma once

#include <string>

// A real file system of 64 KiB (tmpfs), mounted for the life of the object, so that tests can
// fill a disk. Mounting needs root: elsewhere Ready() is false and Why() says so, for
// GTEST_SKIP().
class SmallDisk {
public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ready() const { return m_mounted; }
    const std::string& Why() const { return m_why; }
    const std::string& Folder() const { return m_dir; }

    // Fills every free byte with a file of its own; FreeOnePage() then gives 4096 bytes back.
    void Fill();
    void FreeOnePage();

private:
    std::string m_dir;
    std::string m_why;
    bool m_mounted = false;
    int m_fillers = 0;
};

// The bytes of a file, or "<missing>".
std::string FileBytes(const std::string& path);
void PutFile(const std::string& path, const std::string& bytes);
