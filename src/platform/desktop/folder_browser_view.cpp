/*
 * Keeps one current folder in Shift-JIS together with the sorted names of its subfolders, and
 * draws both as an ImGui picker. Every change of folder goes through Enter, which rebuilds the
 * list and drops the selection, so the selected index always refers to the list on show. Draw runs
 * once per frame and returns nothing until the user answers. After OK the answer is the current
 * folder itself, so it is to be read only once Draw has returned IdOk. Names stay Shift-JIS for
 * file access and are converted to UTF-8 only for display.
 */
#include "platform/desktop/folder_browser_view.h"

#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "platform/host.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cfloat>

namespace korva {

namespace {

constexpr float kPad = 12;
constexpr float kWidth = 420;
constexpr float kListHeight = 220;
constexpr float kButtonWidth = 75, kButtonHeight = 23;

bool IsFolder(const FileNamespace& files, const std::string& path) {
    auto st = files.Stat(path);
    return st && (st->attributes & kAttrDirectory);
}

std::string Root(char drive) {
    return std::string(1, drive) + ":\\";
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

} // namespace

// The view keeps a reference to `files` and lists through it on each Enter, so `files` must
// outlive the view.
FolderBrowserView::FolderBrowserView(const FileNamespace& files, const std::string& startSjis,
                                     std::string utf8Title)
    : files_(files), title_(std::move(utf8Title)) {
    const std::uint32_t mask = files.DriveMask();
    // Bit 0 stands for A: and bit 25 for Z:, so a mask of 0xC gives C and D.
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i))
            drives_.push_back(static_cast<char>('A' + i));
    std::string at = startSjis;
    while (!at.empty() && !IsFolder(files, at)) {
        std::string up = Parent(at);
        // Parent returns its argument unchanged at a root or when there is no backslash; without
        // this test a missing drive would loop forever.
        if (up == at)
            break;
        at = up;
    }
    if (at.empty() || !IsFolder(files, at))
        at = drives_.empty() ? std::string("C:\\") : Root(drives_.front());
    Enter(at);
}

std::string FolderBrowserView::Parent(const std::string& folderSjis) {
    std::size_t cut = FindLastBackslash(folderSjis);
    if (cut == std::string::npos)
        return folderSjis;
    // For "C:\GAME" the cut is 2 and three characters are kept, giving "C:\"; for "C:\GAME\SAVE"
    // it is 7, giving "C:\GAME".
    if (cut <= 2) // "C:\name" goes to "C:\"; "C:\" stays
        return folderSjis.substr(0, 3);
    return folderSjis.substr(0, cut);
}

void FolderBrowserView::Enter(const std::string& folderSjis) {
    folder_ = folderSjis;
    if (folder_.size() == 2 && folder_[1] == ':')
        folder_ += '\\';
    subfolders_.clear();
    selected_ = -1;
    for (const FindData& f : files_.List(Join(folder_, "*.*"))) {
        if (!(f.attributes & kAttrDirectory) || f.fileName == "." || f.fileName == "..")
            continue;
        subfolders_.push_back(f.fileName);
    }
    std::sort(subfolders_.begin(), subfolders_.end());
}

// The text depends on the current folder, so it changes after each Enter.
std::string FolderBrowserView::GlyphText() const {
    std::string all = Cp932ToUtf8(folder_);
    for (const std::string& s : subfolders_)
        all += Cp932ToUtf8(s);
    return all + "上へドライブキャンセル";
}

// With a 14-pixel font a line is 22, so the height is 12 + 44 + 220 + 12 + 23 + 12 = 323.
ImVec2 FolderBrowserView::Measure(ImFont* font) {
    float line = font->FontSize + 8;
    return ImVec2(kWidth, kPad + line * 2 + kListHeight + kPad + kButtonHeight + kPad);
}

std::optional<int> FolderBrowserView::Draw(const ImGuiWindow& window) {
    std::optional<int> answer;
    ImGui::SetCursorPos(ImVec2(kPad, ImGuiWindow::kCaptionHeight + kPad));
    ImGui::SetNextItemWidth(90);
    std::string current(1, folder_.empty() ? 'C' : folder_[0]);
    current += ":";
    if (ImGui::BeginCombo("##drive", current.c_str())) {
        for (char d : drives_) {
            std::string label = std::string(1, d) + ":";
            if (ImGui::Selectable(label.c_str(), d == folder_[0]))
                Enter(Root(d));
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ClassicButton("上へ", ImVec2(60, 0)))
        Enter(Parent(folder_));
    ImGui::SetCursorPosX(kPad);
    ImGui::TextUnformatted(Cp932ToUtf8(folder_).c_str());
    ImGui::SetCursorPosX(kPad);
    if (ImGui::BeginListBox("##folders", ImVec2(kWidth - 2 * kPad, kListHeight))) {
        // Entering is put off until the list box is closed, because Enter clears the vector this
        // loop walks.
        std::optional<std::string> enter;
        for (int i = 0; i < static_cast<int>(subfolders_.size()); ++i) {
            std::string label = Cp932ToUtf8(subfolders_[static_cast<std::size_t>(i)]);
            ImGui::PushID(i);
            if (ImGui::Selectable(label.c_str(), i == selected_,
                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                selected_ = i;
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
                    enter = Join(folder_, subfolders_[static_cast<std::size_t>(i)]);
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
        if (enter)
            Enter(*enter);
    }
    const float y = ImGui::GetCursorPosY() + kPad / 2;
    // The buttons are right-aligned: OK starts at 252 and Cancel at 333, ending at 408, one pad
    // from the edge.
    const float okX = kWidth - kPad - 2 * kButtonWidth - 6;
    ImGui::SetCursorPos(ImVec2(okX, y));
    if (ClassicButton("OK", ImVec2(kButtonWidth, kButtonHeight), true)) {
        // A selected folder is the answer; without a selection, the one shown.
        if (selected_ >= 0)
            folder_ = Join(folder_, subfolders_[static_cast<std::size_t>(selected_)]);
        answer = IdOk;
    }
    ImGui::SetCursorPos(ImVec2(okX + kButtonWidth + 6, y));
    if (ClassicButton("キャンセル", ImVec2(kButtonWidth, kButtonHeight)))
        answer = IdCancel;
    if (!answer && window.KeyPressed(SDLK_ESCAPE))
        answer = IdCancel;
    // Return opens a selected folder rather than choosing it, unlike the OK button; it answers
    // only when nothing is selected.
    if (!answer && (window.KeyPressed(SDLK_RETURN) || window.KeyPressed(SDLK_KP_ENTER))) {
        if (selected_ >= 0)
            Enter(Join(folder_, subfolders_[static_cast<std::size_t>(selected_)]));
        else
            answer = IdOk;
    }
    return answer;
}

} // namespace korva
