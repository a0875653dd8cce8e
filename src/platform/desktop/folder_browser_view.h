// The folder browser: the folders of the program's drives (its Windows
// paths, as scripts name them), entered with a double-click, chosen with OK.
// The folder dialog's Browse button opens it, and any desktop dialog that
// asks for a folder can (DesktopHost::BrowseForFolder).
#pragma once

#include "platform/desktop/imgui_window.h"

#include <optional>
#include <string>
#include <vector>

namespace korva {

class FileNamespace;

class FolderBrowserView {
  public:
    // Opens at `startSjis` when it is a folder, else at the nearest folder
    // above it that exists, else at the first drive's root.
    FolderBrowserView(const FileNamespace& files, const std::string& startSjis,
                      std::string utf8Title);

    const std::string& Title() const { return title_; }
    std::string GlyphText() const;
    ImVec2 Measure(ImFont* font);
    // IdOk or IdCancel once the user has answered.
    std::optional<int> Draw(const ImGuiWindow& window);
    // The chosen folder as a Windows path (Shift-JIS), with no trailing
    // backslash except at a drive's root.
    const std::string& FolderSjis() const { return folder_; }

  private:
    void Enter(const std::string& folderSjis);
    static std::string Parent(const std::string& folderSjis);

    const FileNamespace& files_;
    std::string title_;
    std::string folder_;                  // Shift-JIS, "C:\" or "C:\GAME"
    std::vector<std::string> subfolders_; // Shift-JIS names
    std::vector<char> drives_;
    int selected_ = -1;
};

} // namespace korva
