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
    // Every engine timer: the media players' completion notices of plays
    // that have ended are posted.
    void (*PollMediaNotices)(Engine&) = nullptr;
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
    void (*OnPaint)(Engine&, int surface) = nullptr;
    // The main window's timer kMovieTimerId: the playing movies' pictures.
    void (*OnMovieTimer)(Engine&) = nullptr;
    // On-screen buttons (points in surface pixels): 1 when a button took the
    // press, the release or the point.
    int (*ButtonPress)(Engine&, int surface, int x, int y) = nullptr;
    int (*ButtonClick)(Engine&, int surface, int x, int y) = nullptr;
    int (*ButtonHover)(Engine&, int surface, int x, int y) = nullptr;
    // The choice menu of wait mode 9. SelectNavigationKey takes Tab, the
    // arrows and numeric-pad 0, 2, 4, 6, 8 (SelectKeyTab ... SelectKeyNumpad8).
    void (*SelectEnterDown)(Engine&) = nullptr;
    void (*SelectEnterUp)(Engine&) = nullptr;
    void (*SelectNavigationKey)(Engine&, int virtualKey) = nullptr;
    int (*IsKeyBound)(Engine&, int virtualKey) = nullptr;
    void (*SelectBoundKey)(Engine&, int virtualKey) = nullptr;
    void (*SelectPress)(Engine&, int surface, int x, int y) = nullptr;
    void (*SelectRelease)(Engine&, int surface, int x, int y) = nullptr;
    void (*SelectRButton)(Engine&) = nullptr;
    void (*SelectMButton)(Engine&) = nullptr;
    void (*SelectHover)(Engine&, int surface, int x, int y) = nullptr;
    // Shift + D, F, R, W: the log, file-name, variable and surface windows.
    void (*OpenDebugWindow)(Engine&, int virtualKey) = nullptr;
    // The log window: made when a debug print opens the log, repainted after
    // each print.
    void (*CreateDebWin)(Engine&) = nullptr;
    void (*RepaintDebWin)(Engine&) = nullptr;
    // Display mode and wheel: restore_display_setting (1 restored, 0 nothing
    // done, -1 placing the window failed) and the wheel of either window class.
    int (*RestoreDisplaySetting)(Engine&, int reason) = nullptr;
    void (*OnMouseWheel)(Engine&, std::uint32_t window, std::int32_t delta) = nullptr;
    // Activation: the game's volumes off and on again.
    void (*VolumeSuspend)(Engine&) = nullptr;
    void (*VolumeResume)(Engine&) = nullptr;
    // Completion notices of the CD, MIDI and video players, in that order.
    void (*CdNotify)(Engine&, std::uint32_t wparam, std::int32_t lparam) = nullptr;
    void (*OnMidiNotify)(Engine&, std::uint32_t wparam, std::int32_t lparam) = nullptr;
    void (*OnVideoNotify)(Engine&, std::uint32_t wparam, std::int32_t lparam) = nullptr;
    // The CD and MIDI players' stops, which a volume fade's end action calls,
    // and the CD audio device opened and closed once, so that the drive takes
    // its volume setting.
    void (*CdStop)(Engine&) = nullptr;
    void (*CloseMidi)(Engine&) = nullptr;
    void (*CdCheckOpen)(Engine&) = nullptr;
    // Shutdown
    void (*VolumeTerm)(Engine&) = nullptr;
    void (*StopWaveSound)(Engine&) = nullptr;
    void (*CloseArchive)(Engine&) = nullptr;
    void (*FreeImagePlugins)(Engine&) = nullptr; // KORVA only
    void (*FreeSubsystems)(Engine&) =
        nullptr; // plug-ins, icons, chips, sprites, CD, MIDI, video, glyphs
};

} // namespace korva
