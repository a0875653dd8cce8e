/*
 * Copies files in two ways. CopyFileExp loads the whole source into memory and writes it out at
 * once. The metered copy keeps its files, chunk and counters in e.copyMeter between calls:
 * InitCopyFileMeter must succeed first, then CopyFileMeter is called for as long as it returns -1,
 * redrawing the bar after each chunk. FinishCopy commits the destination after the last chunk,
 * while the failure paths release everything through CopyMeterClose.
 */
#include "commands/file_copy.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "files/file_layer.h"
#include "graphics/copy.h"
#include "platform/file_namespace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace korva {

namespace {

// A failed step: with the retry flag the Retry/Cancel box (true = Retry),
// else no box and no retry.
bool AskAgain(Engine& e, int retry, const std::string& name, const char* utf8Phrase) {
    return retry != 0 && AskRetry(e, name + Sjis(utf8Phrase));
}

// Releases whatever InitCopyFileMeter has opened so far and supplies its failure result, so each
// of its steps can leave in one statement.
int FailMeter(Engine& e) {
    CopyMeterClose(e);
    return 0;
}

// Accepts 1 to 67108864 bytes. Running out of memory becomes false instead of an exception, so the
// caller can offer a retry. The vector's size matters later, as CopyFileMeter reads that many
// bytes at a time.
bool AllocateChunk(CopyMeterState& m, std::int32_t size) {
    if (size <= 0 || size > kMaxCopyChunk)
        return false;
    try {
        m.chunk.assign(static_cast<std::size_t>(size), 0);
        return true;
    } catch (const std::bad_alloc&) {
        m.chunk = {};
        return false;
    }
}

// The step after the last chunk: times and the read-only attribute of the
// source go to the copy, which then takes its name.
bool FinishCopy(Engine& e) {
    CopyMeterState& m = e.copyMeter;
    if (auto written = m.source.LastWriteTime())
        m.destination.File().SetLastWriteTime(*written);
    // The outcome is kept while the source is closed and the chunk freed, so both happen even if
    // the copy cannot take its name.
    bool placed = m.destination.Commit();
    m.source.Close();
    m.chunk = {};
    if (!placed)
        return false;
    FileNamespace& files = e.host.Files();
    // These calls work by path and so need the copy under its final name. Read-only goes on last,
    // once nothing more has to change in the copy. Their results do not affect the outcome.
    if (auto found = files.Stat(m.sourceName)) {
        files.SetTimes(m.destinationTarget, found->accessTime, found->writeTime);
        if (found->attributes & kAttrReadOnly)
            files.SetReadOnly(m.destinationTarget, true);
    }
    return true;
}

} // namespace

// The source is completely loaded before the destination is touched, so an unreadable source
// leaves an existing destination alone.
int CopyFileExp(Engine& e, const std::string& source, const std::string& destination, int retry) {
    TextBuffer buffer;
    if (!LoadFile(e, source, buffer, 0) || !buffer) {
        ScriptMessageBox(e, Sjis("source file が読み込めません"), BoxButtons::Ok);
        return 0;
    }
    int written = WriteBufferToFile(e, destination, buffer->data(),
                                    static_cast<std::uint32_t>(buffer->size()), retry);
    return written != 0 ? 1 : 0;
}

int InitCopyFileMeter(Engine& e, const std::string& source, const std::string& destination,
                      std::int32_t chunkSize, int barSurface, int barX, int barY, int fullWidth,
                      int height, int targetSurface, int targetX, int targetY, int retry) {
    CopyMeterState& m = e.copyMeter;
    m.source.Close();
    for (;;) {
        m.source = OpenDataFile(e, source, kGenericRead, 0);
        if (m.source.IsOpen())
            break;
        if (!AskAgain(e, retry, source, " が open できません"))
            return FailMeter(e);
    }
    m.sourceName = source;
    // Seeking to the end gives the size, and the second seek returns to the start for the first
    // read. The counters are 32 bits wide, so a source of 2147483648 bytes or more is refused
    // here, without a box.
    std::int64_t size = m.source.Seek(0, SeekFrom::End);
    if (size < 0 || size > std::numeric_limits<std::int32_t>::max() ||
        m.source.Seek(0, SeekFrom::Begin) < 0)
        return FailMeter(e);
    m.total = static_cast<std::int32_t>(size);
    m.remaining = m.total;

    // Drops what an earlier, unfinished copy may have left. destinationTarget is the path really
    // written to, while destinationName keeps the script's name for the messages.
    m.destination.Discard();
    m.destinationTarget = WriteTargetName(e, destination);
    for (;;) {
        m.destination = e.host.Files().CreateReplacement(m.destinationTarget);
        if (m.destination.IsOpen())
            break;
        if (!AskAgain(e, retry, destination, " が create できません"))
            return FailMeter(e);
    }
    m.destinationName = destination;
    m.chunk = {};
    while (!AllocateChunk(m, chunkSize)) {
        if (!AskAgain(e, retry, source, " の memory が確保できません"))
            return FailMeter(e);
    }
    m.chunkSize = chunkSize;
    m.barSurface = barSurface;
    m.barX = barX;
    m.barY = barY;
    m.fullWidth = fullWidth;
    m.height = height;
    m.targetSurface = targetSurface;
    m.targetX = targetX;
    m.targetY = targetY;
    // Nothing is copied yet, so the bar has width 0, except for an empty source, which gets the
    // full width at once.
    CopyMeterDraw(e);
    return 1;
}

int CopyFileMeter(Engine& e, int retry) {
    CopyMeterState& m = e.copyMeter;
    if (m.remaining > 0) {
        std::uint32_t read = 0;
        // A read that brings nothing before the end (the source shrank or
        // went away) is a failed read, or the copy would never end.
        while (!m.source.IsOpen() || m.chunk.empty() ||
               !m.source.Read(m.chunk.data(), static_cast<std::uint32_t>(m.chunk.size()), read) ||
               read == 0) {
            if (!AskAgain(e, retry, m.sourceName, " が read できません(CopyFileMeter)")) {
                CopyMeterClose(e);
                return 1;
            }
        }
        // Remembers where this chunk starts, so that a retry after a partial write goes back and
        // writes the whole chunk again.
        std::int64_t at =
            m.destination.IsOpen() ? m.destination.File().Seek(0, SeekFrom::Current) : -1;
        for (;;) {
            std::uint32_t written = 0;
            if (m.destination.IsOpen() &&
                m.destination.File().Write(m.chunk.data(), read, written) && written == read)
                break;
            if (!AskAgain(e, retry, m.destinationName, " が write できません(CopyFileMeter)")) {
                CopyMeterClose(e);
                return 1;
            }
            if (at >= 0)
                m.destination.File().Seek(at, SeekFrom::Begin);
        }
        // Caps the step at what is left: if the source has grown and 4096 bytes arrive with 100
        // remaining, the counter ends at 0 and not below.
        m.remaining -= static_cast<std::int32_t>(
            std::min<std::uint32_t>(read, static_cast<std::uint32_t>(std::max(m.remaining, 0))));
        CopyMeterDraw(e);
        if (m.remaining > 0)
            return -1;
        // By now the source is closed and the chunk gone, so there is nothing to retry with: the
        // box has only OK.
        if (!FinishCopy(e)) {
            if (retry != 0)
                ScriptMessageBox(e, m.destinationName + Sjis(" が write できません(CopyFileMeter)"),
                                 BoxButtons::Ok);
            CopyMeterClose(e);
            return 1;
        }
        return 0;
    }
    // An empty source: the empty copy takes its name, then both are compared.
    m.remaining = 0;
    // Commit has to come before CopyMeterClose, which discards the destination. The names outlive
    // the close and serve the comparison below.
    bool placed = m.destination.IsOpen() && m.destination.Commit();
    CopyMeterClose(e);
    FileNamespace& files = e.host.Files();
    auto a = files.Stat(m.sourceName);
    auto b = files.Stat(m.destinationTarget);
    if (placed && a && b && a->sizeLow == b->sizeLow)
        return 0;
    if (retry != 0)
        ScriptMessageBox(e, m.sourceName + Sjis(" が copy できませんでした(CopyFileMeter)"),
                         BoxButtons::Ok);
    return 1;
}

// The width is the copied share of fullWidth: with 1000 bytes in total, 250 remaining and a width
// of 200, it is 750 * 200 / 1000 = 150. The product is made in floating point, as it could
// overflow an int.
void CopyMeterDraw(Engine& e) {
    const CopyMeterState& m = e.copyMeter;
    int w = m.fullWidth;
    if (m.total > 0) {
        double drawn = static_cast<double>(m.total - m.remaining) * m.fullWidth / m.total;
        w = static_cast<int>(std::trunc(drawn));
        w = std::clamp(w, 0, std::max(m.fullWidth, 0));
    }
    CopyRect(e, 0, -1, 0, m.barSurface, m.barX, m.barY, w, m.height, m.targetSurface, m.targetX,
             m.targetY, 1);
}

// Clears the open files and the chunk but not the names and counters, which CopyFileMeter still
// uses after closing.
void CopyMeterClose(Engine& e) {
    CopyMeterState& m = e.copyMeter;
    m.source.Close();
    m.destination.Discard();
    m.chunk = {};
}

} // namespace korva
