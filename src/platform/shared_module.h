// A native shared module loaded from an exact host path with the system's
// dynamic loader, and unloaded when the object goes. Nothing is looked up on
// the library search path: the caller names the file.
#pragma once

#include <filesystem>
#include <string>

namespace korva {

class SharedModule {
  public:
    SharedModule() = default;
    SharedModule(SharedModule&& other) noexcept : handle_(other.handle_) {
        other.handle_ = nullptr;
    }
    SharedModule& operator=(SharedModule&& other) noexcept;
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;
    ~SharedModule();

    // The module at `path`, which must be a regular file; an empty module
    // when it does not load (`error` then says why).
    static SharedModule Open(const std::filesystem::path& path, std::string* error = nullptr);

    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;

  private:
    void* handle_ = nullptr;
};

} // namespace korva
