/*
 * Wraps one POSIX file descriptor and answers with plain results: a bool, a byte count, a position
 * or a time. The calls share fd_, where a negative value means closed, and the I/O, size, time and
 * mode calls then fail before they reach the system. Read, Write and Seek move the one file
 * position the descriptor carries, so their order matters.
 */
#include "platform/host_file.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far must be closed before fd_ is overwritten, or it would leak;
        // `other` then gives up its own, so only one object closes it.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

HostFile::~HostFile() {
    Close();
}

void HostFile::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Lets the destructor run after an explicit Close without closing a number the system may
        // have reused.
        fd_ = -1;
    }
}

// Scripts expect a disk file to answer the whole count in one call; POSIX
// may return less, so keep reading until the end of file.
bool HostFile::Read(void* buffer, std::uint32_t count, std::uint32_t& read) {
    read = 0;
    if (fd_ < 0)
        return false;
    auto* out = static_cast<unsigned char*>(buffer);
    while (read < count) {
        ssize_t n = ::read(fd_, out + read, count - read);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        read += static_cast<std::uint32_t>(n);
    }
    return true;
}

// A partial write resumes where it stopped; on failure `written` still tells how many bytes went
// out.
bool HostFile::Write(const void* buffer, std::uint32_t count, std::uint32_t& written) {
    written = 0;
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    while (written < count) {
        ssize_t n = ::write(fd_, in + written, count - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC; // a disk file takes no byte only when it is full
            return false;
        }
        written += static_cast<std::uint32_t>(n);
    }
    return true;
}

std::int64_t HostFile::Seek(std::int64_t distance, SeekFrom from) {
    if (fd_ < 0)
        return -1;
    int whence = from == SeekFrom::Begin     ? SEEK_SET
                 : from == SeekFrom::Current ? SEEK_CUR
                                             : SEEK_END;
    off_t pos = ::lseek(fd_, static_cast<off_t>(distance), whence);
    return pos < 0 ? -1 : static_cast<std::int64_t>(pos);
}

std::int64_t HostFile::Size() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool HostFile::Sync() {
    return fd_ >= 0 && ::fsync(fd_) == 0;
}

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;

} // namespace

std::optional<std::uint64_t> HostFile::LastWriteTime() {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return std::nullopt;
    // A time 1.5 s after the start of 1970 gives 11644473601 * 10000000 + 5000000 =
    // 116444736015000000. Times before 1601 come out negative and are reported as 0.
    std::int64_t ticks =
        (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond +
        static_cast<std::int64_t>(st.st_mtim.tv_nsec / 100);
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

bool HostFile::SetLastWriteTime(std::uint64_t fileTime) {
    if (fd_ < 0)
        return false;
    // Without the top bit, ticks cannot be negative, nor can the remainder that becomes tv_nsec,
    // which futimens requires.
    auto ticks = static_cast<std::int64_t>(fileTime & 0x7FFFFFFFFFFFFFFFULL);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = static_cast<time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
    times[1].tv_nsec = static_cast<long>(ticks % kTicksPerSecond * 100);
    return ::futimens(fd_, times) == 0;
}

bool HostFile::SetReadOnly(bool readOnly) {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return false;
    mode_t write = S_IWUSR | S_IWGRP | S_IWOTH;
    // Not symmetric: 0664 becomes 0444, and clearing read-only then gives 0644, not 0664.
    mode_t mode = readOnly ? st.st_mode & ~write : st.st_mode | S_IWUSR;
    return ::fchmod(fd_, mode & 07777) == 0;
}

} // namespace korva
