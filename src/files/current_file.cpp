// The one current file: opening for reading (disk file or archive member),
// reads, seeks, creation by the write rule, writes and closing.
#include "core/message_box.h"
#include "files/archive_lookup.h"
#include "files/file_layer.h"
#include "files/file_layer_internal.h"
#include "platform/cp932.h"
#include "platform/file_namespace.h"
#include "platform/sjis.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace korva {

namespace {

// The install-folder rule: where a written name goes.
std::string WriteTarget(Engine& e, const std::string& name) {
    // The two are joined without a separator, so installDir has to end in one.
    if (!HasFolderPart(name) && !e.paths.installDir.empty())
        return e.paths.installDir + name;
    // The system asks for write-through here; the created file is flushed
    // before it is put in place in any case.
    return name;
}

// The box names the Windows path; the log says where that is on the host and
// why the host refused, for whoever looks into it.
void ReportWriteRefusal(Engine& e, const std::string& name, const WriteRefusal& refusal) {
    std::string line = "write refused: " + name;
    // The name is already in code page 932 while the host's texts are UTF-8, so these are
    // converted before they are joined to the line.
    if (refusal.hostPath)
        line += " (" + Utf8ToCp932(refusal.hostPath->string()) + ")";
    line += ": " + Utf8ToCp932(refusal.reason);
    ReportLine(e, line);
}

} // namespace

std::string WriteTargetName(Engine& e, const std::string& name) {
    return WriteTarget(e, name);
}

namespace {

// The close comes before the new name is set, because a refused commit is reported under cf.name.
// CloseCurrentDiskFile does nothing for a member, so the flag and the open state are cleared here
// as well.
void ResetCurrent(Engine& e, const std::string& name) {
    CloseCurrentDiskFile(e);
    e.currentFile.name = name;
    e.currentFile.memberFlag = 0;
    e.currentFile.open = false;
}

} // namespace

std::string NameMessage(const std::string& name, const char* utf8Suffix) {
    return name + Utf8ToCp932(utf8Suffix);
}

// The handle that reads, writes and seeks go through, or null when nothing is open. A member uses
// the archive's shared data handle; otherwise a file being created comes before one opened for
// reading. The pointer is borrowed, so fetch it again after anything that may close or replace the
// file.
HostFile* CurrentHandle(Engine& e) {
    CurrentFile& cf = e.currentFile;
    if (!cf.open)
        return nullptr;
    if (cf.memberFlag != 0)
        return &e.archive.data;
    if (cf.created.IsOpen())
        return &cf.created.File();
    return &cf.file;
}

// Ends a disk file and puts a created one in place. The result is false when a created file was
// discarded or its commit was refused, and true otherwise, also with nothing open. A member is
// left as it is, since its handle belongs to the archive.
bool CloseCurrentDiskFile(Engine& e) {
    CurrentFile& cf = e.currentFile;
    if (cf.memberFlag != 0)
        return true;
    bool placed = true;
    cf.file.Close();
    if (cf.created.IsOpen()) {
        if (cf.writeFailed) {
            cf.created.Discard(); // the previous file stays as it was
            placed = false;
        } else {
            placed = cf.created.Commit();
            if (!placed)
                ReportWriteRefusal(e, cf.name, cf.created.Refusal());
        }
    }
    cf.writeFailed = false;
    cf.open = false;
    return placed;
}

// Resizes the buffer to n, asking the user again after each failed allocation. The buffer is
// emptied before the box appears, so a false result leaves it empty.
bool AllocateWithRetry(Engine& e, std::vector<std::uint8_t>& buffer, std::size_t n,
                       const std::string& failText) {
    for (;;) {
        try {
            buffer.resize(n);
            return true;
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        buffer = {};
        if (!AskRetry(e, failText))
            return false;
    }
}

void ReportCorruptFile(Engine& e, const std::string& name) {
    ScriptMessageBox(e, NameMessage(name, " が壊れています"), BoxButtons::Ok);
}

// Tries the search path first and the archive second, so a disk file hides a member of the same
// name; the box appears when both fail. Returns 0 with the position at the first byte, or -1.
int OpenReadFile(Engine& e, const std::string& name, std::uint32_t& size) {
    ResetCurrent(e, name);
    CurrentFile& cf = e.currentFile;
    for (;;) {
        HostFile file = OpenDataFile(e, name, kGenericRead, 0);
        if (file.IsOpen()) {
            // The size is found by seeking to the end, so the position must be brought back before
            // the first read.
            std::int64_t end = file.Seek(0, SeekFrom::End);
            if (end < 0 || file.Seek(0, SeekFrom::Begin) < 0)
                return -1;
            size = static_cast<std::uint32_t>(end);
            cf.file = std::move(file);
            cf.open = true;
            return 0;
        }
        if (const ArchiveEntry* member = FindArchiveMember(e, name)) {
            // Members are read straight from the archive's shared handle.
            cf.memberFlag = 1;
            cf.open = true;
            size = member->size;
            // Positions in a member are positions in the whole data file. Reads go on from here,
            // and it is for the caller to stop after size bytes.
            return e.archive.data.Seek(member->offset, SeekFrom::Begin) >= 0 ? 0 : -1;
        }
        if (!AskRetry(e, NameMessage(name, " が open できません")))
            return -1;
    }
}

// Repeats the read until it succeeds or the user cancels. On success the count Read reports is
// passed on, so callers should check it; on failure it is 0.
int ReadOpenFile(Engine& e, void* buffer, std::uint32_t count, std::uint32_t& read) {
    for (;;) {
        HostFile* handle = CurrentHandle(e);
        if (handle != nullptr && handle->Read(buffer, count, read))
            return 1;
        read = 0;
        if (!AskRetry(e, NameMessage(e.currentFile.name, " が読み込めません"))) {
            // After a cancel a disk file is closed, while a member stays current until
            // CloseOpenFile or the next open.
            if (e.currentFile.memberFlag == 0)
                CloseCurrentDiskFile(e);
            return 0;
        }
    }
}

std::uint32_t SeekOpenFile(Engine& e, std::int32_t distance, std::int32_t* high, SeekFrom from) {
    HostFile* handle = CurrentHandle(e);
    if (handle == nullptr)
        return kSeekFailed;
    std::int64_t move = distance;
    // With high given, distance is the unsigned low word of a 64-bit move: high 0 and distance -1
    // move by 4294967295. Without it, distance is signed and -1 moves back one byte.
    if (high != nullptr)
        move = static_cast<std::int64_t>(
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(*high)) << 32 |
            static_cast<std::uint32_t>(distance));
    std::int64_t pos = handle->Seek(move, from);
    if (pos < 0)
        return kSeekFailed;
    // Written only after a successful seek, so a failure leaves the caller's high word as it was.
    if (high != nullptr)
        *high = static_cast<std::int32_t>(static_cast<std::uint64_t>(pos) >> 32);
    return static_cast<std::uint32_t>(pos);
}

// For a member only the state is cleared; the archive's handle stays open for other members. The
// result is 1 even when a commit is refused, so a caller that needs to know must use
// CloseCurrentDiskFile.
int CloseOpenFile(Engine& e) {
    if (e.currentFile.memberFlag != 0)
        e.currentFile.memberFlag = 0;
    else
        CloseCurrentDiskFile(e);
    e.currentFile.open = false;
    return 1;
}

// Separate from the current file: the caller owns the handle. A path that is too long gives a
// closed handle with no line in the log, while a refusal by the host is logged.
HostFile CreateWriteFile(Engine& e, const std::string& name) {
    std::string target = WriteTarget(e, name);
    if (target.size() > kMaxPathBytes)
        return {};
    HostFile file = e.host.Files().Create(target);
    if (!file.IsOpen())
        ReportWriteRefusal(e, target, e.host.Files().LastWriteRefusal());
    return file;
}

int CreateOpenFile(Engine& e, const std::string& name, int prompt) {
    ResetCurrent(e, name);
    CurrentFile& cf = e.currentFile;
    std::string target = WriteTarget(e, name);
    for (;;) {
        // Written beside the target and renamed over it when closed, so a
        // crash or a failed write never leaves half a file.
        ReplacementFile file;
        if (target.size() <= kMaxPathBytes) {
            file = e.host.Files().CreateReplacement(target);
            if (!file.IsOpen())
                ReportWriteRefusal(e, target, e.host.Files().LastWriteRefusal());
        }
        if (file.IsOpen()) {
            cf.created = std::move(file);
            cf.writeFailed = false;
            cf.open = true;
            return 0;
        }
        // A target that is too long also ends up here, as file was never opened.
        if (prompt == 0 || !AskRetry(e, NameMessage(name, " が create できません")))
            return -1;
    }
}

int WriteOpenFile(Engine& e, const void* buffer, std::uint32_t count, std::uint32_t& written,
                  int prompt) {
    CurrentFile& cf = e.currentFile;
    // A retry that succeeds clears its own failure but not that of an earlier write. Once a write
    // has failed for good, the flag stays set and closing discards the file.
    bool failedBefore = cf.writeFailed;
    HostFile* handle = CurrentHandle(e);
    // Taken before the first attempt, because a failed write may already have moved the position.
    std::int64_t start = handle != nullptr ? handle->Seek(0, SeekFrom::Current) : -1;
    for (;;) {
        handle = CurrentHandle(e);
        if (handle != nullptr && handle->Write(buffer, count, written)) {
            cf.writeFailed = failedBefore;
            return 1;
        }
        if (cf.created.IsOpen())
            ReportWriteRefusal(e, cf.name, {cf.created.Target(), std::strerror(errno)});
        // Set before either way out, so both lead to a discard: with prompt 0 the file stays open
        // until the caller closes it, and after a cancel it is closed at once.
        cf.writeFailed = true;
        if (prompt == 0)
            return 0;
        if (!AskRetry(e, NameMessage(cf.name, " が書き込めません"))) {
            CloseCurrentDiskFile(e);
            return 0;
        }
        // A retry writes the whole buffer again from where the failed write began.
        if (handle != nullptr && start >= 0)
            handle->Seek(start, SeekFrom::Begin);
    }
}

int WriteBufferToFile(Engine& e, const std::string& name, const void* buffer, std::uint32_t count,
                      int prompt) {
    if (CreateOpenFile(e, name, prompt) == -1)
        return 0;
    std::uint32_t written = 0;
    // A failed write with prompt 0 leaves the file open, and the close below discards it. After a
    // cancel it is closed already, so open is false and the close is skipped; result is 0 in both
    // cases.
    int result = WriteOpenFile(e, buffer, count, written, prompt);
    // The data only counts as written once the file is in place.
    bool placed = e.currentFile.open ? CloseCurrentDiskFile(e) : true;
    CloseOpenFile(e);
    return result != 0 && placed ? 1 : 0;
}

} // namespace korva
