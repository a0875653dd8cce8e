/*
 * Keeps a list of native decoder modules and draws a file through the first one that accepts it.
 * LoadImagePlugins rebuilds e.images.plugins from the program's folder, and LoadImageViaPlugin
 * walks that list, so until a scan has run no file finds a taker. An accepted file is decoded by
 * the module into two memory blocks, which DrawDibTo24 draws before they are freed.
 */
#include "graphics/image_plugins.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"
#include "graphics/dib_draw.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace korva {

namespace {

constexpr std::size_t kHeadBytes = 2048;
constexpr int kMemoryImage = 1;

template <typename Fn> Fn Export(const SharedModule& m, const char* name) {
    return reinterpret_cast<Fn>(m.Symbol(name));
}

// A block handed back by a plug-in, freed when it goes.
struct PluginBlock {
    // The module allocates the data with malloc and this struct owns it from then on. Copying is
    // deleted because two owners would free it twice; a block never filled in is null, which free
    // ignores.
    SpiMemory memory{nullptr, 0};
    PluginBlock() = default;
    PluginBlock(const PluginBlock&) = delete;
    PluginBlock& operator=(const PluginBlock&) = delete;
    ~PluginBlock() { std::free(memory.data); }
    std::span<const std::uint8_t> Bytes() const {
        return memory.data ? std::span<const std::uint8_t>(
                                 static_cast<const std::uint8_t*>(memory.data), memory.size)
                           : std::span<const std::uint8_t>();
    }
};

} // namespace

void FreeImagePlugins(Engine& e) {
    // Destroying the records unloads their modules, so function pointers taken from them must not
    // be used afterwards.
    e.images.plugins.clear();
}

void LoadImagePlugins(Engine& e) {
    FreeImagePlugins(e);
    // The program's folder: everything of its path up to the last backslash.
    const std::string& folder = e.paths.exeDir;
    for (const FindData& found : e.host.Files().List(folder + "*.spi")) {
        if (found.attributes & kAttrDirectory)
            continue;
        const std::optional<std::filesystem::path> path =
            e.host.Files().ToHost(folder + found.fileName, false);
        if (!path)
            continue;
        std::string why;
        ImagePlugin p;
        p.module = SharedModule::Open(*path, &why);
        if (!p.module.IsOpen()) {
            ReportLine(e, "image plug-in not loaded: " + found.fileName + ": " + Utf8ToCp932(why));
            continue;
        }
        p.getPluginInfo = Export<SpiGetPluginInfoFn>(p.module, "GetPluginInfo");
        p.isSupported = Export<SpiIsSupportedFn>(p.module, "IsSupported");
        p.getPictureInfo = Export<SpiGetPictureInfoFn>(p.module, "GetPictureInfo");
        p.getPicture = Export<SpiGetPictureFn>(p.module, "GetPicture");
        // GetPluginInfo is not tested, so a module lacking only that export is kept.
        if (!p.isSupported || !p.getPictureInfo || !p.getPicture) {
            ReportLine(e, "image plug-in without its functions skipped: " + found.fileName);
            continue; // the module is unloaded here
        }
        e.images.plugins.push_back(std::move(p));
    }
}

int LoadImageViaPlugin(Engine& e, const std::string& name, int slot, int key, int posMode,
                       ImagePlacement& placement) {
    TextBuffer file;
    if (!LoadFile(e, name, file, 2))
        return 0;
    // Starts as zeros, so a 100-byte file is followed by 1948 of them and the module can read all
    // 2048 bytes.
    std::array<std::uint8_t, kHeadBytes> head{};
    if (!file->empty())
        std::memcpy(head.data(), file->data(), std::min(file->size(), kHeadBytes));
    // Points into the plug-in list, which must not be rebuilt or cleared before getPicture below
    // has returned.
    const ImagePlugin* chosen = nullptr;
    for (const ImagePlugin& p : e.images.plugins) {
        if (p.module.IsOpen() && p.isSupported(name.c_str(), head.data()) != 0) {
            chosen = &p;
            break;
        }
    }
    if (!chosen) {
        ScriptMessageBox2(e, name, Sjis(" をロードすることは出来ません(命令:loadgrph)"),
                          BoxButtons::Ok);
        return 0;
    }
    FreeAndNull(file);
    if (!LoadFile(e, name, file, 2))
        return 0;

    // Declared before the call so that every return below frees both blocks, even when the module
    // filled in only one, and so that they outlive the drawing. The call's own result is ignored:
    // null data is the sign of failure.
    PluginBlock info, bits;
    chosen->getPicture(file->data(), static_cast<long>(file->size()), kMemoryImage, &info.memory,
                       &bits.memory, nullptr, 0);
    if (!info.memory.data || !bits.memory.data)
        return 0;
    // The drawer reads the header, the colour table and the rows only
    // within the sizes the plug-in handed back.
    return DrawDibTo24(e, name, info.Bytes(), bits.Bytes(), slot, key, posMode, placement.x,
                       placement.y, placement.w, placement.h);
}

} // namespace korva
