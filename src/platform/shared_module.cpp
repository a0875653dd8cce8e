#include "platform/shared_module.h"

#include <dlfcn.h>

#include <system_error>

namespace korva {

SharedModule& SharedModule::operator=(SharedModule&& other) noexcept {
    if (this != &other) {
        if (handle_)
            dlclose(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

SharedModule::~SharedModule() {
    if (handle_)
        dlclose(handle_);
}

SharedModule SharedModule::Open(const std::filesystem::path& path, std::string* error) {
    SharedModule m;
    std::error_code ec;
    // An absolute path with a slash in it: dlopen then never searches.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
        if (error)
            *error = "not a file";
        return m;
    }
    // Symbols stay local, so two modules exporting the same names never meet.
    m.handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.handle_ && error) {
        const char* why = dlerror();
        *error = why ? why : "cannot load";
    }
    return m;
}

void* SharedModule::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

} // namespace korva
