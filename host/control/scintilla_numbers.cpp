// Every Scintilla number the library and the hosts use is written once, in sci::, from the
// control's documentation; here each is checked against the control's own header, the one the
// host is built with, so that a number typed wrong fails the build instead of a user's edit.
//
// Ours are taken first: the control's header defines the same names as macros.
#include "editor/scintilla.h"

// KAVREL_SCINTILLA_NUMBERS(X): X(name) for every number sci:: defines, listed by the build from
// editor/scintilla.h itself, so that a number added there is checked without a word here.
#include "scintilla_number_list.h"

namespace ours {
#define KAVREL_TAKE(name) constexpr long long name##_ = sci::name;
KAVREL_SCINTILLA_NUMBERS(KAVREL_TAKE)
#undef KAVREL_TAKE
} // namespace ours

#include "Scintilla.h"

#define KAVREL_CHECK(name)                                                                         \
    static_assert(ours::name##_ == (name), #name " differs from the control's");
KAVREL_SCINTILLA_NUMBERS(KAVREL_CHECK)
#undef KAVREL_CHECK

// The records the library hands the control or reads from it. The search and range records have
// 32-bit positions only where the control's Sci_PositionCR is long, as on Windows; the
// notification record is the pointer-sized one of Scintilla 5 on every 64-bit build.
#ifdef _WIN32
static_assert(sizeof(sci::CharacterRange) == sizeof(Sci_CharacterRange));
static_assert(sizeof(sci::TextRange) == sizeof(Sci_TextRange));
static_assert(sizeof(sci::TextToFind) == sizeof(Sci_TextToFind));
static_assert(offsetof(sci::TextToFind, chrgText) == offsetof(Sci_TextToFind, chrgText));
#endif
#define KAVREL_SAME_OFFSET(field)                                                                  \
    static_assert(sizeof(void*) != 8 ||                                                            \
                      offsetof(sci::Notification64, field) == offsetof(SCNotification, field),     \
                  #field " of the notification record");
KAVREL_SAME_OFFSET(position)
KAVREL_SAME_OFFSET(ch)
KAVREL_SAME_OFFSET(modifiers)
KAVREL_SAME_OFFSET(modificationType)
KAVREL_SAME_OFFSET(text)
KAVREL_SAME_OFFSET(length)
KAVREL_SAME_OFFSET(linesAdded)
KAVREL_SAME_OFFSET(message)
KAVREL_SAME_OFFSET(line)
KAVREL_SAME_OFFSET(updated)
KAVREL_SAME_OFFSET(characterSource)
#undef KAVREL_SAME_OFFSET
