// Every Scintilla number the library and the hosts use is written once, in sci::, from the
// control's documentation; here it is checked against the control's own header, the one the host
// is built with, so that a number typed wrong fails the build instead of a user's edit.
//
// Ours are taken first: the control's header defines the same names as macros.
#include "editor/scintilla.h"

#define KAVREL_SCINTILLA_NUMBERS(X)                                                                \
    X(SCI_GETCHARAT)                                                                               \
    X(SCI_GETRANGEPOINTER)                                                                         \
    X(SCI_GETCURRENTPOS)                                                                           \
    X(SCI_GETSTYLEAT)                                                                              \
    X(SCI_GOTOPOS)                                                                                 \
    X(SCI_BEGINUNDOACTION)                                                                         \
    X(SCI_ENDUNDOACTION)                                                                           \
    X(SCI_INDICSETSTYLE)                                                                           \
    X(SCI_INDICSETFORE)                                                                            \
    X(SCI_GETTABWIDTH)                                                                             \
    X(SCI_SETLINEINDENTATION)                                                                      \
    X(SCI_GETLINEINDENTATION)                                                                      \
    X(SCI_GETLINEINDENTPOSITION)                                                                   \
    X(SCI_GETCOLUMN)                                                                               \
    X(SCI_GETLINEENDPOSITION)                                                                      \
    X(SCI_GETSELECTIONSTART)                                                                       \
    X(SCI_GETSELECTIONEND)                                                                         \
    X(SCI_FINDTEXT)                                                                                \
    X(SCI_GETFIRSTVISIBLELINE)                                                                     \
    X(SCI_GETTEXTRANGE)                                                                            \
    X(SCI_LINEFROMPOSITION)                                                                        \
    X(SCI_POSITIONFROMLINE)                                                                        \
    X(SCI_PASTE)                                                                                   \
    X(SCI_GETTEXTLENGTH)                                                                           \
    X(SCI_SETCARETWIDTH)                                                                           \
    X(SCI_SETTARGETSTART)                                                                          \
    X(SCI_GETTARGETSTART)                                                                          \
    X(SCI_SETTARGETEND)                                                                            \
    X(SCI_GETTARGETEND)                                                                            \
    X(SCI_REPLACETARGET)                                                                           \
    X(SCI_GETLINEVISIBLE)                                                                          \
    X(SCI_SETINDICATORCURRENT)                                                                     \
    X(SCI_INDICATORFILLRANGE)                                                                      \
    X(SCI_INDICATORCLEARRANGE)                                                                     \
    X(SCI_INDICSETUNDER)                                                                           \
    X(SCI_INDICSETALPHA)                                                                           \
    X(SCI_INDICSETOUTLINEALPHA)                                                                    \
    X(SCI_GETTAG)                                                                                  \
    X(SCI_ADDTEXT)                                                                                 \
    X(SCI_INSERTTEXT)                                                                              \
    X(SCI_CLEARALL)                                                                                \
    X(SCI_GETLENGTH)                                                                               \
    X(SCI_SETUNDOCOLLECTION)                                                                       \
    X(SCI_REDO)                                                                                    \
    X(SCI_SELECTALL)                                                                               \
    X(SCI_CANREDO)                                                                                 \
    X(SCI_GETCURLINE)                                                                              \
    X(SCI_GETEOLMODE)                                                                              \
    X(SCI_SETEOLMODE)                                                                              \
    X(SCI_SETTABWIDTH)                                                                             \
    X(SCI_INDICGETSTYLE)                                                                           \
    X(SCI_INDICGETFORE)                                                                            \
    X(SCI_SETCURRENTPOS)                                                                           \
    X(SCI_SETANCHOR)                                                                               \
    X(SCI_GETANCHOR)                                                                               \
    X(SCI_GETLINECOUNT)                                                                            \
    X(SCI_SETSEL)                                                                                  \
    X(SCI_REPLACESEL)                                                                              \
    X(SCI_CANUNDO)                                                                                 \
    X(SCI_EMPTYUNDOBUFFER)                                                                         \
    X(SCI_UNDO)                                                                                    \
    X(SCI_SETTEXT)                                                                                 \
    X(SCI_GETTEXT)                                                                                 \
    X(SCI_GETCARETWIDTH)                                                                           \
    X(SCI_VISIBLEFROMDOCLINE)                                                                      \
    X(SCI_DOCLINEFROMVISIBLE)                                                                      \
    X(SCI_SHOWLINES)                                                                               \
    X(SCI_HIDELINES)                                                                               \
    X(SCI_SETUSETABS)                                                                              \
    X(SCI_GETUSETABS)                                                                              \
    X(SCI_LINESONSCREEN)                                                                           \
    X(SCI_LINELENGTH)                                                                              \
    X(SCI_SETFIRSTVISIBLELINE)                                                                     \
    X(SCI_GETINDICATORCURRENT)                                                                     \
    X(SCI_INDICATORVALUEAT)                                                                        \
    X(SCI_INDICATORSTART)                                                                          \
    X(SCI_INDICATOREND)                                                                            \
    X(SCI_INDICGETUNDER)                                                                           \
    X(SCI_INDICGETALPHA)                                                                           \
    X(SCI_INDICGETOUTLINEALPHA)                                                                    \
    X(SCI_SETSAVEPOINT)                                                                            \
    X(SCI_GETUNDOCOLLECTION)                                                                       \
    X(SCI_SETCODEPAGE)                                                                             \
    X(SCI_SETINDENT)                                                                               \
    X(SCI_GETINDENT)                                                                               \
    X(SCI_GETCODEPAGE)                                                                             \
    X(SCI_SETSELECTIONSTART)                                                                       \
    X(SCI_SETSELECTIONEND)                                                                         \
    X(SCI_GETLINE)                                                                                 \
    X(SCI_GETMODIFY)                                                                               \
    X(SCI_GETSELTEXT)                                                                              \
    X(SCI_SCROLLCARET)                                                                             \
    X(SCI_CUT)                                                                                     \
    X(SCI_COPY)                                                                                    \
    X(SCI_CLEAR)                                                                                   \
    X(SCI_SETINDICATORVALUE)                                                                       \
    X(SCI_GETINDICATORVALUE)                                                                       \
    X(SCI_SETTARGETRANGE)                                                                          \
    X(SCI_GETENDSTYLED)                                                                            \
    X(SCI_STARTSTYLING)                                                                            \
    X(SCI_SETSTYLINGEX)                                                                            \
    X(SCI_SETENDATLASTLINE)                                                                        \
    X(SCI_TEXTHEIGHT)                                                                              \
    X(SCI_SETDOCPOINTER)                                                                           \
    X(SCI_CREATEDOCUMENT)                                                                          \
    X(SCI_RELEASEDOCUMENT)                                                                         \
    X(SCI_GETDOCUMENTOPTIONS)                                                                      \
    X(SCI_GETSTATUS)                                                                               \
    X(SCI_CHOOSECARETX)                                                                            \
    X(SCI_SETPASTECONVERTENDINGS)                                                                  \
    X(SCI_GETCHARACTERPOINTER)                                                                     \
    X(SC_CP_UTF8)                                                                                  \
    X(SC_DOCUMENTOPTION_STYLES_NONE)                                                               \
    X(SC_STATUS_BADALLOC)                                                                          \
    X(SCFIND_WHOLEWORD)                                                                            \
    X(SCFIND_MATCHCASE)                                                                            \
    X(SCFIND_WORDSTART)                                                                            \
    X(SCFIND_REGEXP)                                                                               \
    X(SCFIND_POSIX)                                                                                \
    X(SC_EOL_CRLF)                                                                                 \
    X(SC_EOL_CR)                                                                                   \
    X(SC_EOL_LF)                                                                                   \
    X(INDIC_ROUNDBOX)                                                                              \
    X(SCN_STYLENEEDED)                                                                             \
    X(SCN_CHARADDED)                                                                               \
    X(SCN_UPDATEUI)                                                                                \
    X(SCN_MODIFIED)                                                                                \
    X(SCN_PAINTED)                                                                                 \
    X(SC_MOD_INSERTTEXT)                                                                           \
    X(SC_MOD_DELETETEXT)                                                                           \
    X(SC_MOD_CHANGESTYLE)                                                                          \
    X(SC_MOD_CHANGEFOLD)                                                                           \
    X(SC_PERFORMED_USER)                                                                           \
    X(SC_PERFORMED_UNDO)                                                                           \
    X(SC_PERFORMED_REDO)                                                                           \
    X(SC_MULTISTEPUNDOREDO)                                                                        \
    X(SC_LASTSTEPINUNDOREDO)                                                                       \
    X(SC_MOD_BEFOREINSERT)                                                                         \
    X(SC_MOD_BEFOREDELETE)                                                                         \
    X(SC_MULTILINEUNDOREDO)                                                                        \
    X(SC_STARTACTION)                                                                              \
    X(SC_MOD_CHANGELINESTATE)                                                                      \
    X(SC_MOD_INSERTCHECK)                                                                          \
    X(SC_UPDATE_CONTENT)                                                                           \
    X(SC_UPDATE_SELECTION)                                                                         \
    X(SC_UPDATE_V_SCROLL)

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
