// The file, registry, process and system commands (files and folders,
// variable files and saved games, registry values and win.ini, programs and
// documents, shortcuts and Program Manager groups, the archive, drives and
// the clock), and the file/time and system status libraries.
#pragma once

namespace korva {

struct Engine;

void FillFileCommands(Engine& e);
void FillSystemCommands(Engine& e);
void FillFileTimeLib(Engine& e);
void FillSystemStatusLib(Engine& e);
// Wait mode 12's step: one chunk of the metered copy.
void InstallFileCopyHooks(Engine& e);

} // namespace korva
