#include "hook/notification_record.h"

#include <cstddef>
#include <cstring>

#include "editor/scintilla.h"

namespace kavrel {

namespace {

template <typename Field> Field FieldAt(const void* record, std::size_t offset) {
    Field value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

std::int32_t Int32At(const void* record, std::size_t offset) {
    return FieldAt<std::int32_t>(record, offset);
}

// SCN_MODIFIED: where Scintilla 3.x keeps the modification type, never 0 in a notification, the
// later layout keeps the modifiers, which a modification never sets.
bool IsModifiedRecord32(const void* record) {
    return Int32At(record, offsetof(sci::Notification32, modificationType)) != 0;
}

} // namespace

// Reads: the record only.
NotificationFields ReadNotificationFields(std::int64_t code, const void* record) {
    NotificationFields fields;
    if (record == nullptr) return fields;
    if (code == sci::SCN_CHARADDED) {
        // 3.x keeps ch where the later layout has the upper half of a position that a typed
        // character leaves 0; the later layout's ch is where 3.x has the modifiers, also 0 there.
        const std::int32_t ch32 = Int32At(record, offsetof(sci::Notification32, ch));
        fields.ch = ch32 != 0 ? ch32 : Int32At(record, offsetof(sci::Notification64, ch));
    } else if (code == sci::SCN_MODIFIED) {
        if (IsModifiedRecord32(record)) {
            fields.position = Int32At(record, offsetof(sci::Notification32, position));
            fields.modificationType =
                Int32At(record, offsetof(sci::Notification32, modificationType));
            fields.length = Int32At(record, offsetof(sci::Notification32, length));
            fields.linesAdded = Int32At(record, offsetof(sci::Notification32, linesAdded));
        } else {
            fields.position =
                FieldAt<std::intptr_t>(record, offsetof(sci::Notification64, position));
            fields.modificationType =
                Int32At(record, offsetof(sci::Notification64, modificationType));
            fields.length = FieldAt<std::intptr_t>(record, offsetof(sci::Notification64, length));
            fields.linesAdded =
                FieldAt<std::intptr_t>(record, offsetof(sci::Notification64, linesAdded));
        }
    }
    return fields;
}

} // namespace kavrel
