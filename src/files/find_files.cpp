// The one find-files search and the queries on its last entry.
#include "files/file_layer.h"
#include "platform/file_namespace.h"

namespace korva {

namespace {

void StoreParts(FileTime time, std::array<std::int32_t, 8>& parts) {
    SystemTime st = FileTimeToLocalSystemTime(time);
    parts = {st.year, st.month,  st.dayOfWeek, st.day,
             st.hour, st.minute, st.second,    st.milliseconds};
}

} // namespace

// A running search is dropped first, even if the new pattern then matches nothing; in that case
// `found` keeps its earlier entry.
int FindFilesFirst(Engine& e, const std::string& pattern) {
    FindFilesClose(e);
    FindFilesState& ff = e.findFiles;
    // The listing is taken whole when the search starts; the pattern names
    // its folder itself (no search folders).
    ff.entries = e.host.Files().List(pattern);
    if (ff.entries.empty())
        return 0;
    ff.open = true;
    ff.found = ff.entries.front();
    // Entry 0 is already in `found`, so the next call continues at 1: with three entries
    // FindFilesNext returns 1 twice, then 0.
    ff.next = 1;
    return 1;
}

int FindFilesNext(Engine& e) {
    FindFilesState& ff = e.findFiles;
    if (!ff.open)
        return 0;
    if (ff.next < ff.entries.size()) {
        ff.found = ff.entries[ff.next++];
        return 1;
    }
    // Running out closes the search, so further calls stop at the `open` test.
    FindFilesClose(e);
    return 0;
}

// Leaves `found` untouched, so the queries below still answer for the last entry after the search
// has ended. Closing twice changes nothing.
void FindFilesClose(Engine& e) {
    FindFilesState& ff = e.findFiles;
    ff.open = false;
    ff.entries.clear();
    ff.next = 0;
}

std::uint32_t FindFilesAttributes(Engine& e) {
    return e.findFiles.found.attributes;
}

void FindFilesCreationTime(Engine& e, std::array<std::int32_t, 8>& parts) {
    StoreParts(e.findFiles.found.creationTime, parts);
}

void FindFilesAccessTime(Engine& e, std::array<std::int32_t, 8>& parts) {
    StoreParts(e.findFiles.found.accessTime, parts);
}

void FindFilesWriteTime(Engine& e, std::array<std::int32_t, 8>& parts) {
    StoreParts(e.findFiles.found.writeTime, parts);
}

std::uint32_t FindFilesSize(Engine& e, std::uint32_t& high) {
    high = e.findFiles.found.sizeHigh;
    return e.findFiles.found.sizeLow;
}

// The result counts a terminating NUL: "a.txt" gives 6, an empty name 1.
int FindFilesName(Engine& e, std::string& destination) {
    destination = e.findFiles.found.fileName;
    return static_cast<int>(destination.size()) + 1;
}

} // namespace korva
