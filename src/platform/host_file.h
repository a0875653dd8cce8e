// An open file on the host, closed when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace korva {

enum class SeekFrom { Begin, Current, End };

class HostFile {
  public:
    HostFile() = default;
    explicit HostFile(int fd) : fd_(fd) {}
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    HostFile(HostFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostFile& operator=(HostFile&& other) noexcept;
    ~HostFile();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Close();
    // Reads up to `count` bytes; false on an error (a short read is not one).
    bool Read(void* buffer, std::uint32_t count, std::uint32_t& read);
    bool Write(const void* buffer, std::uint32_t count, std::uint32_t& written);
    // The new position, or -1.
    std::int64_t Seek(std::int64_t distance, SeekFrom from);
    std::int64_t Size();
    bool Sync();
    // The last-write time in 100 ns units since 1601-01-01 UTC (a FileTime),
    // or none.
    std::optional<std::uint64_t> LastWriteTime();
    bool SetLastWriteTime(std::uint64_t fileTime);
    // Only the read-only attribute has a meaning on the host: the owner's
    // write permission.
    bool SetReadOnly(bool readOnly);

  private:
    int fd_ = -1;
};

} // namespace korva
