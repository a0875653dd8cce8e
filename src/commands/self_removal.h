// Removing the running program and its folder once it has ended, the two
// ways a removal script can ask for it. On this host both lead to the same
// detached helper (platform/self_removal.h), started without a shell; the
// batch file and the temporary copy are still made as the system makes
// them, and the helper removes them at the end.
#pragma once

#include <string>

namespace korva {

struct Engine;

// The five lines of "Tolvu.bat" for a program path and its folder, CR LF
// after each.
std::string SelfDeleteBatchText(const std::string& programPath, const std::string& folder,
                                const std::string& batchPath);
// "%s /w%d /d%s /r%s /f%d /e" filled in.
std::string SelfDeleteCommandLine(const std::string& copyPath, int waitHandle,
                                  const std::string& programPath, const std::string& folder,
                                  int fileHandle);
// The program path up to its last backslash (outside double-byte characters).
std::string ProgramFolderOf(const std::string& programPath);

// A folder path with its final backslash: the temporary folder, else the
// Windows folder, else "c:\".
std::string TempFolderForCopy(Engine& e);

// Any failure leaves the program in place, without a message.
void SelfDeleteByBatch(Engine& e);
void SelfDeleteByCopy(Engine& e);

} // namespace korva
