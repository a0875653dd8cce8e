// The file layer: finding data files along the search path (CD-ROM, install
// and program folders, the name itself, then the archive), the one current
// file, writing by the install-folder rule, find-files listings and
// whole-file loading with LZSS unpacking.
//
// Names are Windows paths in Shift-JIS. Failures the user could repair are
// asked about in Retry/Cancel boxes that name the main script; results follow
// the system's conventions (1/0, or 0/-1 where the system returns a handle).
#pragma once

#include "core/engine.h"
#include "files/file_time.h"
#include "platform/host_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace korva {

// Desired access of OpenDataFile, as the system's access masks.
constexpr std::uint32_t kGenericRead = 0x80000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;
// SeekOpenFile's failure value.
constexpr std::uint32_t kSeekFailed = 0xFFFFFFFF;
// Longest path the system opens (its 260-byte buffers, NUL included).
constexpr std::size_t kMaxPathBytes = kNameBufferSize - 1;
// The CD-ROM prompt is shown at most this often within one operation: each
// showing leaves a release wait on the 16-entry wait-mode stack.
constexpr int kMaxCdromPrompts = 4;

// Search path. A name without a folder part is tried in the CD-ROM, install
// and program folders, then unchanged; a name with one only unchanged. With
// the prompt flag, a name missing from a known CD-ROM folder brings up the
// CD-ROM prompt. The caller owns the file; closed when nothing opened.
HostFile OpenDataFile(Engine& e, const std::string& name, std::uint32_t access, int prompt);

// The current file.
int OpenReadFile(Engine& e, const std::string& name, std::uint32_t& size);
int ReadOpenFile(Engine& e, void* buffer, std::uint32_t count, std::uint32_t& read);
// The new position's low word (the high word through `high` when given), or
// kSeekFailed. `high` also carries the distance's high word in.
std::uint32_t SeekOpenFile(Engine& e, std::int32_t distance, std::int32_t* high, SeekFrom from);
int CloseOpenFile(Engine& e);

// Whole or partial reads into a caller's buffer; never more than `dest` holds.
int ReadFileToBuffer(Engine& e, const std::string& name, std::span<std::uint8_t> dest,
                     std::uint32_t offset, std::uint32_t maximum);
// A file that starts 00 FF 80 p: stored data when p is 0, else one PackedBlock.
int ReadPackedFileToBuffer(Engine& e, const std::string& name, std::span<std::uint8_t> dest,
                           std::uint32_t offset, std::uint32_t maximum);

// Writing: a name without a folder part goes to the install folder when
// there is one, else the name is used as it is.
HostFile CreateWriteFile(Engine& e, const std::string& name);
// The path the write rule gives a name: the install folder + the name for a
// name without a folder part (when there is an install folder), else the
// name itself.
std::string WriteTargetName(Engine& e, const std::string& name);
int CreateOpenFile(Engine& e, const std::string& name, int prompt);
int WriteOpenFile(Engine& e, const void* buffer, std::uint32_t count, std::uint32_t& written,
                  int prompt);
int WriteBufferToFile(Engine& e, const std::string& name, const void* buffer, std::uint32_t count,
                      int prompt);

int FileExists(Engine& e, const std::string& name);
int DiskFileExists(Engine& e, const std::string& name);

// The one find-files search.
int FindFilesFirst(Engine& e, const std::string& pattern);
int FindFilesNext(Engine& e);
void FindFilesClose(Engine& e);
std::uint32_t FindFilesAttributes(Engine& e);
// Year, month, day of week, day, hour, minute, second, milliseconds (local time).
void FindFilesCreationTime(Engine& e, std::array<std::int32_t, 8>& parts);
void FindFilesAccessTime(Engine& e, std::array<std::int32_t, 8>& parts);
void FindFilesWriteTime(Engine& e, std::array<std::int32_t, 8>& parts);
std::uint32_t FindFilesSize(Engine& e, std::uint32_t& high);
// The found name; returns its length + 1 (the NUL the system copies).
int FindFilesName(Engine& e, std::string& destination);

// Loads a whole file into the slot. Mode 2 (and mode 1 for a file not stored
// as a PackedBlock) keeps the bytes as they are; other modes unpack. On
// failure to open, the slot keeps its buffer; later failures leave it empty.
int LoadFile(Engine& e, const std::string& name, TextBuffer& slot, int mode);
void FreeAndNull(TextBuffer& slot);

} // namespace korva
