// The data archive: a data file with the members' bytes, a list file with the
// directory and an optional TAG file with each member's date, time and
// attributes, or the same directory and TAG table appended to the program
// file behind a 64-byte trailer. Opening and closing, member queries, member
// times and extraction to files. Reading a member as the current file is the
// file layer's (files/file_layer.h); it falls back on the archive when the
// search path finds no disk file of that name.
//
// Member names are looked up without regard to case; the first directory
// entry of a name is the one every query uses, and a member whose bytes would
// run past the end of the data file is not there.
#pragma once

#include "files/file_time.h"

#include <cstdint>
#include <string>

namespace korva {

struct Engine;

// Closes an open archive, then opens the three files through the search path
// (the CD-ROM prompt may appear). An empty `tagFile` means none. With flag 0 a
// list or TAG file found nowhere leaves no archive open and returns 1; with
// flag 1 it is asked about with Retry/Cancel. A missing data file, no memory
// or a failed read are always asked about. 0 only on Cancel.
int OpenArchive(Engine& e, const std::string& dataFile, const std::string& listFile,
                const std::string& tagFile, int flag);

// The archive appended to the file at `path` (opened as it is, no search
// path). 0 without a message when the file does not open or carries no valid
// trailer (an open archive then stays open); a failed read or a table that
// lies outside the file is asked about with Retry/Cancel (Cancel: 0, no
// archive open).
int OpenExeArchive(Engine& e, const std::string& path);

void CloseArchive(Engine& e);

int ArchiveHasMember(Engine& e, const std::string& name);
// The member's data offset and stored size, or -1 when it is not there.
std::int32_t ArchiveMemberOffset(Engine& e, const std::string& name);
std::int32_t ArchiveMemberSize(Engine& e, const std::string& name);

// Times in local time. A member without TAG data has a time of all zeros.
// GetFileTimeAny: a disk file found through the search path, else the member.
int GetFileTimeAny(Engine& e, SystemTime& out, const std::string& name);
int ArchiveGetFileTime(Engine& e, SystemTime& out, const std::string& name);
int DiskGetFileTime(Engine& e, SystemTime& out, const std::string& name);
// Sets a disk file's last-write time from a local time; a member stays as it
// is and counts as done.
int SetFileTimeAny(Engine& e, const SystemTime& time, const std::string& name);

// Writes the member's stored bytes (ExtractMemberUnpacked: a packed member
// unpacked) to a new file by the write rule of the file layer, then gives it
// the member's time and attribute. The new file only replaces an existing one
// when the whole member was written.
int ExtractMember(Engine& e, const std::string& member, const std::string& destination);
int ExtractMemberUnpacked(Engine& e, const std::string& member, const std::string& destination);

// Start-up's and shutdown's archive hooks (OpenExeArchive, OpenArchive,
// CloseArchive); both programs use them.
void InstallArchiveHooks(Engine& e);

} // namespace korva
