/*
 * Mounts a 64 KiB tmpfs on a new folder under /tmp, packs it with numbered filler files and
 * detaches it at the end, beside two helpers that read and write whole files. The constructor
 * either leaves the mount in place or puts the reason into m_why. Callers check Ready() first,
 * since without the mount the fillers would land in plain /tmp.
 */
#include "tests/support/small_disk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk() {
    char pattern[] = "/tmp/kelo-disk-XXXXXX";
    m_dir = mkdtemp(pattern);
    if (geteuid() != 0) {
        m_why = "mounting a small tmpfs to fill needs root";
        return;
    }
    if (mount("tmpfs", m_dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
        m_why = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    if (m_mounted)
        umount2(m_dir.c_str(), MNT_DETACH);
    // The folder can go once the mount is off it; MNT_DETACH takes it off even while a file there
    // is still open.
    rmdir(m_dir.c_str());
}

void SmallDisk::Fill() {
    // One page alone first, so that FreeOnePage can hand exactly that back.
    const std::string page(4096, 'f');
    for (bool first = true;; first = false) {
        const std::string path = m_dir + "/filler" + std::to_string(m_fillers++);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return;
        bool full = false;
        do {
            // A short write counts as full, just like an error.
            full = write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size());
        } while (!full && !first);
        close(fd);
        if (full && !first)
            return;
    }
}

void SmallDisk::FreeOnePage() {
    unlink((m_dir + "/filler0").c_str());
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
