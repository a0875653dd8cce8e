// Entry points of subsystems that start-up, the engine tick and shutdown call.
// A program profile fills them; an empty one is skipped (the subsystem is not
// part of this build yet, or not part of this program).
#pragma once

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

struct SubsystemHooks {
    // Start-up
    void (*DetectMmx)(Engine&) = nullptr;
    void (*SetChoiceSurfaceBits)(Engine&, int bits) = nullptr;
    void (*GaugeInit)(Engine&) = nullptr;
    void (*ResetEngineParts)(Engine&) = nullptr; // blend tables, text, copy patterns, buttons...
    // The appended archive of the program file; 1 found and opened.
    int (*OpenExeArchive)(Engine&, const std::string& modulePath) = nullptr;
    // The three-file archive; 0 only when the user cancelled.
    int (*OpenArchive)(Engine&, const std::string& dataFile, const std::string& listFile,
                       const std::string& tagFile, int flag) = nullptr;
    void (*InitPalette)(Engine&) = nullptr;
    int (*CreateKanjiWindow)(Engine&, int width, int height) = nullptr;
    int (*CreateDIB)(Engine&, int surface, int bits) = nullptr;
    void (*UpdateMenuHeight)(Engine&) = nullptr;
    int (*AllocChoiceSurfaces)(Engine&, int width, int height) = nullptr;
    void (*FillOpcodeTable)(Engine&) = nullptr;
    // Engine tick
    int (*EnterScriptEvent)(Engine&, int kind) = nullptr; // 1 entered, 0 failed (program ending)
    void (*ApplyPendingPalette)(Engine&) = nullptr;
    void (*VolumeFadeTick)(Engine&) = nullptr;
    void (*GaugeTick)(Engine&) = nullptr;
    void (*AnimeTick)(Engine&) = nullptr;
    void (*PaletteFadeStep)(Engine&) = nullptr;
    // Wait-mode steps owned by other subsystems
    int (*TextTick)(Engine&, int surface) = nullptr; // 0 done, 1 going on, 2 click wait, 3 pause
    void (*ClsRectTick)(Engine&) = nullptr;
    void (*CopyRectTick)(Engine&) = nullptr;
    int (*IsVideoPlaying)(Engine&) = nullptr;
    int (*CdIsPlaying)(Engine&) = nullptr;
    int (*CopyFileMeter)(Engine&, int fatal) = nullptr;
    void (*StartWaitAnime)(Engine&) = nullptr;
    void (*EndWaitAnime)(Engine&) = nullptr;
    void (*ClearTextPage)(Engine&, int surface) = nullptr;
    // Window procedure
    void (*OnMenuCommand)(Engine&, std::uint32_t id) = nullptr; // menu_event and buttons
    void (*ShowAboutBox)(Engine&) = nullptr;                    // the version text box
    void (*OnKeyDown)(Engine&, int virtualKey) = nullptr;       // replaces the built-in wait ends
    void (*OnButtonUp)(Engine&, int button, int x, int y) = nullptr;
    void (*OnPaint)(Engine&, int surface) = nullptr;
    // Shutdown
    void (*VolumeTerm)(Engine&) = nullptr;
    void (*RestoreDisplayModeAtExit)(Engine&) = nullptr;
    void (*StopWaveSound)(Engine&) = nullptr;
    void (*CloseArchive)(Engine&) = nullptr;
    void (*FreeSubsystems)(Engine&) =
        nullptr; // plug-ins, icons, chips, sprites, CD, MIDI, video, glyphs
};

} // namespace korva
