// The CD player over the media devices: the play alias opened on demand and
// held, ranges replayed on their completion notices.
#include "media/cd_audio.h"

#include "core/engine.h"
#include "core/message_box.h"
#include "media/mci_devices.h"

#include <new>

namespace korva {

namespace {

// The probe in CdCheckOpen has an alias of its own because AddDevice refuses an alias already
// open, and the play alias may be held at that moment.
constexpr const char* kPlayAlias = "vorda-cdrom-play";
constexpr const char* kDirectAlias = "vorda-cdrom-direct";

// With elementFlag 0 the element goes down empty, and MciOpenCdAudio then takes the first CD-ROM
// drive.
std::uint32_t OpenAlias(Engine& e, const char* alias, std::uint32_t& id) {
    const CdState& cd = e.cdState;
    return MciOpenCdAudio(e, alias, cd.elementFlag ? std::string(cd.element) : std::string(), id);
}

// The play alias, opened when it is not.
std::uint32_t OpenPlayAlias(Engine& e) {
    CdState& cd = e.cdState;
    // A held device is reused as it is, so deviceId means an open device only while open is 1. A
    // failed open changes neither field.
    if (cd.open)
        return 0;
    std::uint32_t id = 0;
    if (std::uint32_t err = OpenAlias(e, kPlayAlias, id))
        return err;
    cd.deviceId = id;
    cd.open = 1;
    return 0;
}

// The close may post an aborted notice for a running play; CdNotify drops it, as it acts on the
// successful code alone.
void ClosePlayAlias(Engine& e) {
    MciClose(e, e.cdState.deviceId);
    e.cdState.open = 0;
}

} // namespace

std::int32_t CdGetDrive(Engine& e) {
    return e.cdState.drive;
}

void CdSetDrive(Engine& e, std::int32_t drive) {
    CdState& cd = e.cdState;
    // The held device belongs to the old drive. Closing it makes the next play open the new one.
    if (cd.open)
        ClosePlayAlias(e);
    if (drive == -1) {
        cd.elementFlag = 0;
    } else {
        // Only the letter changes, the colon is already in place: drive 2 gives "C:".
        cd.element[0] = static_cast<char>('A' + drive);
        cd.elementFlag = kMciOpenElement;
    }
    cd.drive = drive;
}

std::uint32_t CdPlay(Engine& e, std::uint32_t from, std::uint32_t to, std::int32_t repeat) {
    // The range and count are kept for CdNotify, which replays from them.
    e.cdState.from = from;
    e.cdState.to = to;
    e.cdState.repeat = repeat;
    return CdPlayRange(e, from, to);
}

std::uint32_t CdPlayRange(Engine& e, std::uint32_t from, std::uint32_t to) {
    CdState& cd = e.cdState;
    if (std::uint32_t err = OpenPlayAlias(e))
        return err;
    // A device opens in MSF, and the format decides how the range is read: the value 2 is the
    // start of track 2 in TMSF but two minutes in MSF.
    std::uint32_t err = MciSetTimeFormat(e, cd.deviceId, kMciFormatTmsf);
    if (!err)
        err = MciPlay(e, cd.deviceId, from, to, true);
    if (err) {
        ClosePlayAlias(e);
        return err;
    }
    cd.playing = 1;
    return 0;
}

std::uint32_t CdStop(Engine& e) {
    CdState& cd = e.cdState;
    // Cleared before anything can fail, so the player counts as stopped even when the device can't
    // be opened.
    cd.playing = 0;
    if (std::uint32_t err = OpenPlayAlias(e))
        return err;
    std::uint32_t err = MciSetTimeFormat(e, cd.deviceId, kMciFormatTmsf);
    if (!err)
        err = MciStop(e, cd.deviceId);
    if (err)
        ClosePlayAlias(e);
    return err;
}

void CdNotify(Engine& e, std::uint32_t code, std::int32_t id) {
    CdState& cd = e.cdState;
    // Superseded and aborted notices end here, so a stopped or replaced play never starts a
    // repeat.
    if (static_cast<std::uint32_t>(id) != cd.deviceId || code != kMciNotifySuccessful)
        return;
    cd.playing = 0;
    ClosePlayAlias(e);
    // A count of 3 goes to 2 and then 1 after the first two plays, and the third end stops here:
    // three plays in all. A count of 0 stays 0.
    if (!CountDownRepeat(cd.repeat))
        return;
    // CdPlay would do the same but store the range and count again. If the replay fails, playing
    // stays 0 from above.
    CdPlayRange(e, cd.from, cd.to);
}

int CdIsPlaying(Engine& e) {
    return e.cdState.playing;
}

std::int32_t CdReadToc(Engine& e) {
    CdState& cd = e.cdState;
    // The table is read under the play alias too, which must be free first; a play in progress
    // ends here.
    if (cd.open)
        ClosePlayAlias(e);
    std::uint32_t id = 0;
    if (std::uint32_t err = OpenAlias(e, kPlayAlias, id))
        return static_cast<std::int32_t>(err);
    // The open flag stays 0, since this device is closed again on every way out.
    cd.deviceId = id;
    auto fail = [&](std::uint32_t err) {
        MciClose(e, id);
        return static_cast<std::int32_t>(err);
    };
    std::uint32_t count = 0;
    if (std::uint32_t err = MciSetTimeFormat(e, id, kMciFormatMsf))
        return fail(err);
    if (std::uint32_t err = MciStatus(e, id, MciStatusItem::NumberOfTracks, 0, count))
        return fail(err);
    CdToc& toc = e.cdToc;
    toc.count = static_cast<std::int32_t>(count);
    toc.tracks.clear();
    try {
        toc.tracks.resize(count + 1);
    } catch (const std::bad_alloc&) {
        MciClose(e, id);
        return -1;
    }
    // Tracks count from 1 and entries from 0: track 1 fills entry 0.
    for (std::uint32_t k = 1; k <= count; ++k) {
        if (std::uint32_t err =
                MciStatus(e, id, MciStatusItem::Position, k, toc.tracks[k - 1].position))
            return fail(err);
        if (std::uint32_t err =
                MciStatus(e, id, MciStatusItem::Length, k, toc.tracks[k - 1].length))
            return fail(err);
    }
    MciClose(e, id);
    return 0;
}

std::int32_t CdGetTrackCount(Engine& e) {
    return e.cdToc.count;
}

std::uint32_t CdGetTrackInfo(Engine& e, std::int32_t track, std::uint32_t& length) {
    const CdToc& toc = e.cdToc;
    // The size test also covers a count stored by CdReadToc whose entries could not be allocated.
    if (track < 1 || track > toc.count || static_cast<std::size_t>(track) >= toc.tracks.size()) {
        length = 0;
        return 0;
    }
    length = toc.tracks[static_cast<std::size_t>(track - 1)].length;
    return toc.tracks[static_cast<std::size_t>(track - 1)].position;
}

void CdCheckOpen(Engine& e) {
    std::uint32_t id = 0;
    if (std::uint32_t err = OpenAlias(e, kDirectAlias, id)) {
        ScriptMessageBox(e, MciErrorText(err).value_or(std::string()), BoxButtons::Ok,
                         BoxIcon::None);
        return;
    }
    MciClose(e, id);
}

void CdTerm(Engine& e) {
    CdStop(e);
    // With the count back at 0, every track number is outside the table.
    e.cdToc = CdToc{};
}

} // namespace korva
