// The emulated volume devices and their state file.
#include "platform/virtual_mixer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace korva {

namespace {

// The first line of a state file must equal this text exactly. Changing it makes every existing
// file count as damaged, so its values give way to the defaults.
constexpr const char* kStateHeader = "# KORVA virtual mixer 1";

// The high word is the destination's index and the low word 0xFFFF marks the destination itself:
// destination 1 is 0x0001FFFF.
std::uint32_t DestinationLineId(int d) {
    return static_cast<std::uint32_t>(d) << 16 | 0xFFFF;
}
// The low word is the source's index, so source 2 of destination 1 is 0x00010002. Index 0xFFFF is
// taken by the destination's own id.
std::uint32_t SourceLineId(int d, int s) {
    return static_cast<std::uint32_t>(d) << 16 | static_cast<std::uint32_t>(s);
}

// A line with a single volume control at full. Its id 0 is a placeholder until NumberControls
// runs.
VirtualMixer::Line VolumeLine(std::uint32_t type) {
    VirtualMixer::Line line;
    line.componentType = type;
    line.controls.push_back({{0, kControlTypeVolume, 0}, 0xFFFF});
    return line;
}

// Control ids run through each mixer in line order, so that a state file
// names each control by mixer and id.
void NumberControls(VirtualMixer::Layout& layout) {
    // Each mixer starts again at 1, and a destination's own controls come before those of its
    // sources. In the default layout the speakers get 1, their ten sources 2 to 11 and the
    // headphones 12. Adding or moving a line shifts the ids behind it, and values in existing
    // state files would then land on other controls.
    for (auto& m : layout.mixers) {
        std::uint32_t id = 1;
        for (auto& d : m.destinations) {
            for (auto& c : d.controls)
                c.info.controlId = id++;
            for (auto& s : d.sources)
                for (auto& c : s.controls)
                    c.info.controlId = id++;
        }
    }
}

MixerLineInfo InfoOf(const VirtualMixer::Line& line, std::uint32_t id, bool source) {
    MixerLineInfo info;
    info.lineId = id;
    info.componentType = line.componentType;
    info.flags = source ? kLineFlagSource : 0;
    info.connections = static_cast<int>(line.sources.size());
    info.controls = static_cast<int>(line.controls.size());
    return info;
}

// Uses the low word only: 0 gives 0.0 and 0xFFFF gives 1.0.
float WordGain(std::uint32_t v) {
    return static_cast<float>(v & 0xFFFF) / 65535.0f;
}
// A stereo device volume as one gain: the mean of its two words.
float StereoGain(std::uint32_t v) {
    // 0xFFFF0000, with one side full and the other silent, gives 0.5.
    return (WordGain(v) + WordGain(v >> 16)) / 2.0f;
}

} // namespace

VirtualMixer::Layout VirtualMixer::DefaultLayout() {
    Layout l;
    Mixer m;
    m.name = "KORVA Virtual Mixer";
    // The order matters: sources are attached below by index, 0 for the speakers, 1 for the
    // headphones and 6 for the wave input, and line and control ids follow from it too.
    const std::uint32_t dests[] = {kDstSpeakers, kDstHeadphones, kDstDigital, kDstLine,
                                   kDstMonitor,  kDstTelephone,  kDstWaveIn,  kDstVoiceIn};
    for (std::uint32_t t : dests)
        m.destinations.push_back(VolumeLine(t));
    const std::uint32_t playback[] = {kSrcWaveOut,    kSrcSynthesizer, kSrcCompactDisc, kSrcLine,
                                      kSrcMicrophone, kSrcAuxiliary,   kSrcPcSpeaker,   kSrcDigital,
                                      kSrcTelephone,  kSrcAnalog};
    for (std::uint32_t t : playback)
        m.destinations[0].sources.push_back(VolumeLine(t));
    // The headphones carry the three players too, with a mute switch first.
    for (std::uint32_t t : {kSrcWaveOut, kSrcSynthesizer, kSrcCompactDisc}) {
        Line line = VolumeLine(t);
        // Being first, the mute control gets the lower id: for the first headphone source 13 is
        // the mute and 14 the volume.
        line.controls.insert(line.controls.begin(), Control{{0, kControlTypeMute, 0}, 0});
        m.destinations[1].sources.push_back(line);
    }
    for (std::uint32_t t : {kSrcMicrophone, kSrcLine})
        m.destinations[6].sources.push_back(VolumeLine(t));
    l.mixers.push_back(m);
    // Both words of each device volume start at full. UpdateGains finds the CD device by its
    // kAuxCdAudio technology, not by its place in the list.
    l.aux.push_back({{1, 1, kAuxCdAudio, 0}, 0xFFFFFFFF, true});
    l.aux.push_back({{1, 2, kAuxAuxIn, 0}, 0xFFFFFFFF, true});
    l.midiOut.push_back({{1, 3, 0, kMidiCapsVolume}, 0xFFFFFFFF, true});
    l.midiOut.push_back({{1, 4, 0, 0}, 0xFFFFFFFF, true});
    l.waveOut.push_back({{1, 5, 0, kWaveCapsVolume}, 0xFFFFFFFF, true});
    return l;
}

VirtualMixer::VirtualMixer(Layout layout, std::filesystem::path stateFile,
                           std::function<void(const std::string&)> log)
    : layout_(std::move(layout)), stateFile_(std::move(stateFile)), log_(std::move(log)) {
    // Has to come before Load, since the state file names controls by these ids.
    NumberControls(layout_);
    // A damaged file is replaced by the defaults even when nothing changes.
    savedText_ = Load() ? StateText() : std::string();
}

// The setters change memory only, so this is where the last changes reach the file. A failed save
// goes unreported here.
VirtualMixer::~VirtualMixer() {
    Save();
}

// Pushes the gains at once, so that volumes loaded from the state file are heard before anything
// is changed. Until a function is attached, UpdateGains does nothing.
void VirtualMixer::AttachAudio(std::function<AudioMixer&()> audio) {
    audio_ = std::move(audio);
    UpdateGains();
}

// Gives 0 for a bad index or for a mixer set not to open. The same mixer may be opened several
// times, with a separate handle for each.
std::uint32_t VirtualMixer::OpenMixer(int mixer) {
    if (mixer < 0 || mixer >= MixerCount() ||
        !layout_.mixers[static_cast<std::size_t>(mixer)].opens)
        return 0;
    // When the counter wraps it goes on at 1, because 0 stands for failure and the lookups refuse
    // it.
    std::uint32_t h = nextHandle_++;
    if (nextHandle_ == 0)
        nextHandle_ = 1;
    handles_.emplace_back(h, mixer);
    return h;
}

// An unknown handle is ignored.
void VirtualMixer::CloseMixer(std::uint32_t handle) {
    std::erase_if(handles_, [handle](const auto& p) { return p.first == handle; });
}

// The stored index needs no range check here, since OpenMixer made it before adding the handle.
const VirtualMixer::Mixer* VirtualMixer::MixerOf(std::uint32_t handle) const {
    for (const auto& [h, m] : handles_)
        if (h == handle && handle != 0)
            return &layout_.mixers[static_cast<std::size_t>(m)];
    return nullptr;
}

std::optional<int> VirtualMixer::DestinationCount(std::uint32_t handle) const {
    const Mixer* m = MixerOf(handle);
    if (!m)
        return std::nullopt;
    return static_cast<int>(m->destinations.size());
}

// Looks through all destinations first, then through the sources destination by destination, and
// the first match wins. Among the sources kSrcLine is found under the speakers as source 3, before
// the one under the wave input. A line id of 0 is valid: it is the first source of the first
// destination.
std::optional<MixerLineInfo> VirtualMixer::LineByComponentType(std::uint32_t handle,
                                                               std::uint32_t type) const {
    const Mixer* m = MixerOf(handle);
    if (!m)
        return std::nullopt;
    for (std::size_t d = 0; d < m->destinations.size(); ++d)
        if (m->destinations[d].componentType == type)
            return InfoOf(m->destinations[d], DestinationLineId(static_cast<int>(d)), false);
    for (std::size_t d = 0; d < m->destinations.size(); ++d)
        for (std::size_t s = 0; s < m->destinations[d].sources.size(); ++s)
            if (m->destinations[d].sources[s].componentType == type)
                return InfoOf(m->destinations[d].sources[s],
                              SourceLineId(static_cast<int>(d), static_cast<int>(s)), true);
    return std::nullopt;
}

std::optional<MixerLineInfo> VirtualMixer::DestinationLine(std::uint32_t handle,
                                                           int destination) const {
    const Mixer* m = MixerOf(handle);
    if (!m || destination < 0 || destination >= static_cast<int>(m->destinations.size()))
        return std::nullopt;
    return InfoOf(m->destinations[static_cast<std::size_t>(destination)],
                  DestinationLineId(destination), false);
}

// The destination is checked before its source list is touched; either index out of range gives
// none.
std::optional<MixerLineInfo> VirtualMixer::SourceLine(std::uint32_t handle, int destination,
                                                      int source) const {
    const Mixer* m = MixerOf(handle);
    if (!m || destination < 0 || destination >= static_cast<int>(m->destinations.size()))
        return std::nullopt;
    const Line& d = m->destinations[static_cast<std::size_t>(destination)];
    if (source < 0 || source >= static_cast<int>(d.sources.size()))
        return std::nullopt;
    return InfoOf(d.sources[static_cast<std::size_t>(source)], SourceLineId(destination, source),
                  true);
}

// Takes an id apart again: 0x00010002 is source 2 of destination 1. The low word 0xFFFF has to be
// tested before the source range, or every destination id would be refused.
const VirtualMixer::Line* VirtualMixer::FindLine(const Mixer& m, std::uint32_t lineId) const {
    std::size_t d = lineId >> 16, s = lineId & 0xFFFF;
    if (d >= m.destinations.size())
        return nullptr;
    const Line& dest = m.destinations[d];
    if (s == 0xFFFF)
        return &dest;
    return s < dest.sources.size() ? &dest.sources[s] : nullptr;
}

std::optional<MixerLineInfo> VirtualMixer::LineById(std::uint32_t handle,
                                                    std::uint32_t lineId) const {
    const Mixer* m = MixerOf(handle);
    const Line* line = m ? FindLine(*m, lineId) : nullptr;
    if (!line)
        return std::nullopt;
    // Returns the id as asked for; its low word alone decides whether the line is flagged as a
    // source.
    return InfoOf(*line, lineId, (lineId & 0xFFFF) != 0xFFFF);
}

// None means an unknown handle or line, while a known line with max 0 gives an empty list.
// Controls beyond max are left out without notice.
std::optional<std::vector<MixerControlInfo>>
VirtualMixer::LineControls(std::uint32_t handle, std::uint32_t lineId, std::size_t max) const {
    const Mixer* m = MixerOf(handle);
    const Line* line = m ? FindLine(*m, lineId) : nullptr;
    if (!line)
        return std::nullopt;
    std::vector<MixerControlInfo> out;
    for (const Control& c : line->controls) {
        if (out.size() >= max)
            break;
        out.push_back(c.info);
    }
    return out;
}

std::optional<MixerControlInfo> VirtualMixer::LineControlByType(std::uint32_t handle,
                                                                std::uint32_t lineId,
                                                                std::uint32_t type) const {
    // Asks for all controls, so that one of the wanted type is found however far back it stands.
    auto controls = LineControls(handle, lineId, SIZE_MAX);
    if (!controls)
        return std::nullopt;
    for (const MixerControlInfo& c : *controls)
        if (c.type == type)
            return c;
    return std::nullopt;
}

// Takes a mixer's index, not a handle. Ids are unique within a mixer only, so both are needed. The
// pointer leads into the layout, which lets SetControlValue write through it.
VirtualMixer::Control* VirtualMixer::FindControl(int mixer, std::uint32_t controlId) {
    if (mixer < 0 || mixer >= MixerCount())
        return nullptr;
    for (auto& d : layout_.mixers[static_cast<std::size_t>(mixer)].destinations) {
        for (auto& c : d.controls)
            if (c.info.controlId == controlId)
                return &c;
        for (auto& s : d.sources)
            for (auto& c : s.controls)
                if (c.info.controlId == controlId)
                    return &c;
    }
    return nullptr;
}

std::optional<std::uint32_t> VirtualMixer::ControlValue(std::uint32_t handle,
                                                        std::uint32_t controlId) const {
    // The cast lets the const method share FindControl; the control is only read here.
    for (const auto& [h, m] : handles_)
        if (h == handle && handle != 0)
            if (const Control* c = const_cast<VirtualMixer*>(this)->FindControl(m, controlId))
                return c->value;
    return std::nullopt;
}

bool VirtualMixer::SetControlValue(std::uint32_t handle, std::uint32_t controlId,
                                   std::uint32_t value) {
    for (const auto& [h, m] : handles_) {
        if (h != handle || handle == 0)
            continue;
        Control* c = FindControl(m, controlId);
        if (!c)
            return false;
        // A volume control holds one word, so 0x12345678 is stored as 0x5678. Values of other
        // control types are kept whole.
        std::uint32_t v = c->info.type == kControlTypeVolume ? value & 0xFFFF : value;
        c->value = v;
        UpdateGains();
        return true;
    }
    return false;
}

// Wave output leaves the switch by break and shares the final return, so every path returns a
// list, and with no default case a compiler can still warn about a kind added later.
std::vector<VirtualMixer::Device>& VirtualMixer::Devices(VolumeDeviceKind kind) {
    switch (kind) {
    case VolumeDeviceKind::Aux:
        return layout_.aux;
    case VolumeDeviceKind::MidiOut:
        return layout_.midiOut;
    case VolumeDeviceKind::WaveOut:
        break;
    }
    return layout_.waveOut;
}

const std::vector<VirtualMixer::Device>& VirtualMixer::Devices(VolumeDeviceKind kind) const {
    return const_cast<VirtualMixer*>(this)->Devices(kind);
}

int VirtualMixer::DeviceCount(VolumeDeviceKind kind) const {
    return static_cast<int>(Devices(kind).size());
}

std::optional<VolumeDeviceCaps> VirtualMixer::DeviceCaps(VolumeDeviceKind kind, int id) const {
    const auto& list = Devices(kind);
    if (id < 0 || id >= static_cast<int>(list.size()))
        return std::nullopt;
    return list[static_cast<std::size_t>(id)].caps;
}

// None covers both a bad id and a device whose volume is marked as not readable. SetDeviceVolume
// has no such test, so a volume can be set there and still not be read back.
std::optional<std::uint32_t> VirtualMixer::DeviceVolume(VolumeDeviceKind kind, int id) const {
    const auto& list = Devices(kind);
    if (id < 0 || id >= static_cast<int>(list.size()) ||
        !list[static_cast<std::size_t>(id)].readable)
        return std::nullopt;
    return list[static_cast<std::size_t>(id)].volume;
}

bool VirtualMixer::SetDeviceVolume(VolumeDeviceKind kind, int id, std::uint32_t volume) {
    auto& list = Devices(kind);
    if (id < 0 || id >= static_cast<int>(list.size()))
        return false;
    // Kept with both of its words, unlike a volume control; StereoGain averages them when the
    // gains are worked out.
    list[static_cast<std::size_t>(id)].volume = volume;
    UpdateGains();
    return true;
}

void VirtualMixer::SetDiscDriveVolume(std::uint32_t volume) {
    // The same limit that ParseState checks. A larger value saved to the file would make the whole
    // file count as damaged at the next start.
    volume = std::min<std::uint32_t>(volume, 255);
    driveVolume_ = volume;
    UpdateGains();
}

// Source 0 asks for the speakers' own volume, any other value for the source line of that
// component type. Only the first mixer and its first speaker destination are looked at; none when
// the line or its volume control does not exist.
std::optional<std::uint32_t> VirtualMixer::SpeakerControlValue(std::uint32_t source) const {
    if (layout_.mixers.empty())
        return std::nullopt;
    for (const Line& d : layout_.mixers[0].destinations) {
        if (d.componentType != kDstSpeakers)
            continue;
        const Line* line = &d;
        if (source != 0) {
            auto it = std::find_if(d.sources.begin(), d.sources.end(),
                                   [source](const Line& s) { return s.componentType == source; });
            if (it == d.sources.end())
                return std::nullopt;
            line = &*it;
        }
        for (const Control& c : line->controls)
            if (c.info.type == kControlTypeVolume)
                return c.value;
        return std::nullopt;
    }
    return std::nullopt;
}

// What is heard: the speakers' volume over everything, each player's source
// line under it, and the player's own device volume.
void VirtualMixer::UpdateGains() {
    if (!audio_)
        return;
    // A control missing from the layout counts as full volume, so a smaller layout does not
    // silence a player.
    auto control = [this](std::uint32_t source) {
        auto v = SpeakerControlValue(source);
        return v ? WordGain(*v) : 1.0f;
    };
    // The first matching device decides, and wantTech 0 accepts the first in the list. The second
    // MIDI output of the default layout therefore has no effect on the sound.
    auto device = [this](VolumeDeviceKind kind, std::uint32_t wantTech) {
        for (const Device& d : Devices(kind))
            if (wantTech == 0 || d.caps.technology == wantTech)
                return StereoGain(d.volume);
        return 1.0f;
    };
    // The factors multiply: with the speakers at 0x8000 and the rest full, the wave gain is about
    // 0.5. With the drive volume at 128 as well, the CD gain is about 0.25.
    float master = control(0);
    float wave = master * control(kSrcWaveOut) * device(VolumeDeviceKind::WaveOut, 0);
    float midi = master * control(kSrcSynthesizer) * device(VolumeDeviceKind::MidiOut, 0);
    float cd = master * control(kSrcCompactDisc) * device(VolumeDeviceKind::Aux, kAuxCdAudio) *
               static_cast<float>(driveVolume_) / 255.0f;
    AudioMixer& mixer = audio_();
    mixer.SetChannelGain(AudioChannel::Wave, wave);
    // Video has no line or device of its own here and follows the wave gain.
    mixer.SetChannelGain(AudioChannel::Video, wave);
    mixer.SetChannelGain(AudioChannel::Midi, midi);
    mixer.SetChannelGain(AudioChannel::Cd, cd);
}

// --- State file ---------------------------------------------------------------
// One value a line: "control MIXER ID VALUE", "aux|midiout|waveout ID VOLUME",
// "drive VOLUME"; numbers in hex.

std::string VirtualMixer::StateText() const {
    // Save compares this text with the last saved one, so equal values must always give equal
    // text. The fixed order of mixers, lines and devices ensures that.
    std::ostringstream out;
    // The hex setting stays on for the stream, so ids are in hex as well as values: control 26 is
    // written as 1a.
    out << kStateHeader << "\n" << std::hex;
    for (std::size_t m = 0; m < layout_.mixers.size(); ++m)
        for (const Line& d : layout_.mixers[m].destinations) {
            for (const Control& c : d.controls)
                out << "control " << m << " " << c.info.controlId << " " << c.value << "\n";
            for (const Line& s : d.sources)
                for (const Control& c : s.controls)
                    out << "control " << m << " " << c.info.controlId << " " << c.value << "\n";
        }
    // These words must match the ones ParseState accepts.
    const std::pair<const char*, VolumeDeviceKind> kinds[] = {
        {"aux", VolumeDeviceKind::Aux},
        {"midiout", VolumeDeviceKind::MidiOut},
        {"waveout", VolumeDeviceKind::WaveOut}};
    for (const auto& kind : kinds) {
        const auto& list = Devices(kind.second);
        for (std::size_t i = 0; i < list.size(); ++i)
            out << kind.first << " " << i << " " << list[i].volume << "\n";
    }
    out << "drive " << driveVolume_ << "\n";
    return out.str();
}

bool VirtualMixer::ParseState(const std::string& text) {
    // All changes go to a copy, so a bad line anywhere leaves the current values untouched. What
    // the file does not mention keeps its present value, and when something is named twice the
    // later line wins.
    Layout copy = layout_;
    std::uint32_t drive = driveVolume_;
    std::istringstream in(text);
    std::string line;
    // The comparison is exact, so a file with CRLF line ends is refused here because of the CR
    // left on the line.
    if (!std::getline(in, line) || line != kStateHeader)
        return false;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        // Each line gets a new stream, which starts out in decimal, so hex has to be set every
        // time.
        fields >> std::hex;
        std::string kind;
        fields >> kind;
        // Wider than the stored 32 bits, so that a value such as 100000000 can be read and then
        // refused by the range check.
        std::uint64_t a = 0, b = 0, c = 0;
        if (kind == "control") {
            if (!(fields >> a >> b >> c) || a >= copy.mixers.size() || c > 0xFFFFFFFFu)
                return false;
            // An id the mixer does not have makes the whole file invalid, as happens when the file
            // comes from a layout with more controls.
            bool found = false;
            for (auto& d : copy.mixers[a].destinations) {
                auto set = [&](std::vector<Control>& controls) {
                    for (Control& ctl : controls)
                        if (ctl.info.controlId == b) {
                            ctl.value = static_cast<std::uint32_t>(c);
                            found = true;
                        }
                };
                set(d.controls);
                for (auto& s : d.sources)
                    set(s.controls);
            }
            if (!found)
                return false;
        } else if (kind == "aux" || kind == "midiout" || kind == "waveout") {
            auto& list = kind == "aux" ? copy.aux : kind == "midiout" ? copy.midiOut : copy.waveOut;
            if (!(fields >> a >> b) || a >= list.size() || b > 0xFFFFFFFFu)
                return false;
            list[a].volume = static_cast<std::uint32_t>(b);
        } else if (kind == "drive") {
            if (!(fields >> a) || a > 255)
                return false;
            drive = static_cast<std::uint32_t>(a);
        } else {
            return false;
        }
        // Anything left on the line is an error: "drive ff 1" is refused although its first number
        // is good.
        std::string rest;
        if (fields >> rest)
            return false;
    }
    // Reached only after every line has passed, so the layout and the drive volume change
    // together.
    layout_ = std::move(copy);
    driveVolume_ = drive;
    return true;
}

// True means that there was nothing to load or that all of it was taken over. With no file the
// constructor remembers the default text as saved, so no file is made until a value differs.
bool VirtualMixer::Load() {
    if (stateFile_.empty())
        return true;
    std::error_code ec;
    if (!std::filesystem::exists(stateFile_, ec))
        return true;
    std::ifstream in(stateFile_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that cannot be opened gives empty text, which ParseState refuses for want of a
    // header, so it is reported like a damaged one.
    if (!in.bad() && ParseState(text.str()))
        return true;
    if (log_)
        log_("the virtual mixer's state file " + stateFile_.string() +
             " is damaged: its devices start at their defaults");
    return false;
}

bool VirtualMixer::Save() const {
    const std::string text = StateText();
    // Nothing is written while the values equal those last loaded or saved. After a failed load
    // the saved text is empty, which never equals the state text, so the file is replaced.
    if (stateFile_.empty() || text == savedText_)
        return true;
    // The new text goes to a file beside the old one and then takes its name, so a write that
    // fails halfway leaves the old state in place.
    std::filesystem::path temp = stateFile_;
    temp += ".tmp";
    {
        // The inner block ends the stream's life, which writes out its buffer and closes the file
        // before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.good())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, stateFile_, ec);
    // Remembered only after the rename succeeded, so that a later Save tries again after a
    // failure.
    if (!ec)
        savedText_ = text;
    return !ec;
}

} // namespace korva
