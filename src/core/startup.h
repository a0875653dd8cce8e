// The application shell: start-up from the configuration, the message loop,
// the orderly end and the program run at exit.
#pragma once

#include <string>

namespace korva {

struct Engine;

constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1; // start-up failed, or a failure ended the program

// The whole life of the program: start-up, message loop, AppTerm, RunAtExit.
// Returns the process exit status.
int WinMain(Engine& e);

int InitPre(Engine& e);  // 1 done, 0 failed, -1 end silently
int InitNext(Engine& e); // 1 done, 0 failed
void AppTerm(Engine& e);
void ExpandStarPath(const Engine& e, std::string& text);
void CutAtControlChar(std::string& text);
void ResetScriptState(Engine& e);
void ResetEngine(Engine& e);
int StartEngineTimer(Engine& e);
void StopEngineTimer(Engine& e);
void ClearMenuTable(Engine& e);
void DestroyMenus(Engine& e);

// The configuration file beside the program: the module path with the
// extension of its file name replaced by ".cfg".
std::string ConfigFileName(const std::string& modulePath);

// Leading blanks, an optional sign and digits; no digits give 0.
int DecimalValue(const std::string& text);

} // namespace korva
