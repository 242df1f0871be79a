// The fields of the editor's notification record that the library uses, read from either
// generation of the record.
#pragma once

#include <cstdint>

namespace kavrel {

struct NotificationFields {
    std::int64_t position = 0;         // SCN_MODIFIED: start of the change
    std::int32_t ch = 0;               // SCN_CHARADDED: the character typed
    std::int32_t modificationType = 0; // SCN_MODIFIED: kind of change
    std::int64_t length = 0;           // SCN_MODIFIED: bytes inserted or deleted
    std::int64_t linesAdded = 0;       // SCN_MODIFIED: lines the change added
};

// Which generation sent the record is told by the record itself: each generation zero-fills the
// record before setting the fields of its notification, so a field that only one layout can hold
// nonzero decides. Only the fields of the notification's own code are read, and nothing past the
// end of the shorter record's fields in use.
NotificationFields ReadNotificationFields(std::int64_t code, const void* record);

} // namespace kavrel
