// Writes a framebuffer as a 24-bit bottom-up BMP, for screenshots.
#pragma once

#include "platform/host.h"

#include <filesystem>

namespace korva {

// Written to a temporary name and renamed into place.
bool WriteFramebufferBmp(const Framebuffer& fb, const std::filesystem::path& path);

} // namespace korva
