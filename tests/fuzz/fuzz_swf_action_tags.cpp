// DoAction and DoInitAction on arbitrary bodies and as tag streams: see SwfTagFuzz.h. An action
// list read whole is kept as bytes; the reader must note what reading every record notes.
#include "tests/fuzz/SwfTagFuzz.h"

#include "swftk/ZR_SwfDoAction.h"

namespace {

// The body read as a DoAction and, record by record, as the reference; both readers must end
// alike.
void CheckListNotes(const uint8_t* data, size_t size) {
    const std::vector<std::uint8_t> body(data, data + size);
    swftk::CZR_SwfReader kept;
    kept.data = body;
    kept.currentTagLength = static_cast<std::uint32_t>(body.size());
    swftk::CZR_SwfDoAction list;
    list.Read(kept);
    swftk::CZR_SwfReader made;
    made.data = body;
    swftk::ActionRecordList records;
    swftk::ReadActionRecords(made, body.size(), body.size(), records);
    if (kept.Damaged() != made.Damaged() || kept.usesAbsolutePaths() != made.usesAbsolutePaths() ||
        list.records.size() != records.size()) {
        std::abort(); // the kept list noted other facts than its records
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kCodes[] = {12, 59};
    if (size > 2) {
        CheckListNotes(data + 2, size - 2);
    }
    return zr::fuzz::FuzzSwfTagFamily(data, size, kCodes);
}
