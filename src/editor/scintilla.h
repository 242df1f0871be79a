// Scintilla's message numbers, flags and records as the host's control has them on Windows,
// written from Scintilla's public documentation. The search and range records keep 32-bit
// positions in every generation; the notification record comes in two layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace sci {

// Messages the library sends.
constexpr UINT SCI_GETCHARAT = 2007;
// The answer points into the control's own buffer, so it goes stale as soon as the text changes;
// copy the bytes out before sending anything that edits.
constexpr UINT SCI_GETRANGEPOINTER = 2643;
constexpr UINT SCI_GETCURRENTPOS = 2008;
constexpr UINT SCI_GETSTYLEAT = 2010;
constexpr UINT SCI_GOTOPOS = 2025;
// Begin and end must balance, on early exits too: edits between them undo as one step, and a
// missing end keeps later edits in the same group.
constexpr UINT SCI_BEGINUNDOACTION = 2078;
constexpr UINT SCI_ENDUNDOACTION = 2079;
constexpr UINT SCI_INDICSETSTYLE = 2080;
constexpr UINT SCI_INDICSETFORE = 2082;
constexpr UINT SCI_GETTABWIDTH = 2121;
// Indentation is measured in columns, while SCI_GETLINEINDENTPOSITION answers a byte position.
// With a tab width of 4, a line starting with two tabs has indentation 8 but its indent position
// is line start + 2.
constexpr UINT SCI_SETLINEINDENTATION = 2126;
constexpr UINT SCI_GETLINEINDENTATION = 2127;
constexpr UINT SCI_GETLINEINDENTPOSITION = 2128;
constexpr UINT SCI_GETCOLUMN = 2129;
// This position lies before the line-end characters, whereas SCI_LINELENGTH counts them: for "abc"
// followed by CR LF it is line start + 3, and the length is 5.
constexpr UINT SCI_GETLINEENDPOSITION = 2136;
constexpr UINT SCI_GETSELECTIONSTART = 2143;
constexpr UINT SCI_GETSELECTIONEND = 2145;
constexpr UINT SCI_FINDTEXT = 2150;
// Counts display lines, which differ from document lines once lines are hidden or wrapped;
// SCI_DOCLINEFROMVISIBLE and SCI_VISIBLEFROMDOCLINE convert between the two.
constexpr UINT SCI_GETFIRSTVISIBLELINE = 2152;
constexpr UINT SCI_GETTEXTRANGE = 2162;
constexpr UINT SCI_LINEFROMPOSITION = 2166;
constexpr UINT SCI_POSITIONFROMLINE = 2167;
constexpr UINT SCI_PASTE = 2179;
constexpr UINT SCI_GETTEXTLENGTH = 2183;
constexpr UINT SCI_SETCARETWIDTH = 2188;
// The target is state kept in the control: set both ends before SCI_REPLACETARGET, which replaces
// whatever lies between them without using the selection.
constexpr UINT SCI_SETTARGETSTART = 2190;
constexpr UINT SCI_GETTARGETSTART = 2191;
constexpr UINT SCI_SETTARGETEND = 2192;
constexpr UINT SCI_GETTARGETEND = 2193;
constexpr UINT SCI_REPLACETARGET = 2194;
constexpr UINT SCI_GETLINEVISIBLE = 2228;
// Selects the indicator that the fill and clear messages below act on, so send it first. Those two
// take a start and a length, not a start and an end.
constexpr UINT SCI_SETINDICATORCURRENT = 2500;
constexpr UINT SCI_INDICATORFILLRANGE = 2504;
constexpr UINT SCI_INDICATORCLEARRANGE = 2505;
constexpr UINT SCI_INDICSETUNDER = 2510;
constexpr UINT SCI_INDICSETALPHA = 2523;
constexpr UINT SCI_INDICSETOUTLINEALPHA = 2558;
constexpr UINT SCI_GETTAG = 2616;
constexpr UINT SCI_GETANCHOR = 2009;
constexpr UINT SCI_GETLINECOUNT = 2154;
constexpr UINT SCI_SETSEL = 2160;
constexpr UINT SCI_SETFIRSTVISIBLELINE = 2613;
constexpr UINT SCI_SETXOFFSET = 2397;
constexpr UINT SCI_GETXOFFSET = 2398;
constexpr UINT SCI_GETDIRECTFUNCTION = 2184;
constexpr UINT SCI_GETDIRECTPOINTER = 2185;
constexpr UINT SCI_GETLINEENDTYPESACTIVE = 2658;

// Further messages the host programs and tests use.
constexpr UINT SCI_ADDTEXT = 2001;
constexpr UINT SCI_INSERTTEXT = 2003;
constexpr UINT SCI_CLEARALL = 2004;
constexpr UINT SCI_GETLENGTH = 2006;
// While collection is off the undo history no longer matches the text, so switching it off goes
// together with SCI_EMPTYUNDOBUFFER.
constexpr UINT SCI_SETUNDOCOLLECTION = 2012;
constexpr UINT SCI_REDO = 2011;
constexpr UINT SCI_SELECTALL = 2013;
constexpr UINT SCI_CANREDO = 2016;
constexpr UINT SCI_GETCURLINE = 2027;
constexpr UINT SCI_GETEOLMODE = 2030;
constexpr UINT SCI_SETEOLMODE = 2031;
constexpr UINT SCI_SETTABWIDTH = 2036;
constexpr UINT SCI_INDICGETSTYLE = 2081;
constexpr UINT SCI_INDICGETFORE = 2083;
constexpr UINT SCI_SETCURRENTPOS = 2141;
constexpr UINT SCI_SETANCHOR = 2026;
constexpr UINT SCI_REPLACESEL = 2170;
constexpr UINT SCI_CANUNDO = 2174;
constexpr UINT SCI_EMPTYUNDOBUFFER = 2175;
constexpr UINT SCI_UNDO = 2176;
constexpr UINT SCI_SETTEXT = 2181;
constexpr UINT SCI_GETTEXT = 2182;
constexpr UINT SCI_GETCARETWIDTH = 2189;
constexpr UINT SCI_VISIBLEFROMDOCLINE = 2220;
constexpr UINT SCI_DOCLINEFROMVISIBLE = 2221;
constexpr UINT SCI_SHOWLINES = 2226;
constexpr UINT SCI_HIDELINES = 2227;
constexpr UINT SCI_SETUSETABS = 2124;
constexpr UINT SCI_GETUSETABS = 2125;
constexpr UINT SCI_LINESONSCREEN = 2370;
constexpr UINT SCI_LINELENGTH = 2350;
constexpr UINT SCI_GETINDICATORCURRENT = 2501;
constexpr UINT SCI_INDICATORVALUEAT = 2507;
constexpr UINT SCI_INDICATORSTART = 2508;
constexpr UINT SCI_INDICATOREND = 2509;
constexpr UINT SCI_INDICGETUNDER = 2511;
constexpr UINT SCI_INDICGETALPHA = 2524;
constexpr UINT SCI_INDICGETOUTLINEALPHA = 2559;
constexpr UINT SCI_SETSAVEPOINT = 2014;
constexpr UINT SCI_GETUNDOCOLLECTION = 2019;
constexpr UINT SCI_SETCODEPAGE = 2037;
constexpr UINT SCI_SETINDENT = 2122;
constexpr UINT SCI_GETINDENT = 2123;
constexpr UINT SCI_GETCODEPAGE = 2137;
constexpr UINT SCI_SETSELECTIONSTART = 2142;
constexpr UINT SCI_SETSELECTIONEND = 2144;
constexpr UINT SCI_GETLINE = 2153;
constexpr UINT SCI_GETMODIFY = 2159;
constexpr UINT SCI_GETSELTEXT = 2161;
constexpr UINT SCI_SCROLLCARET = 2169;
constexpr UINT SCI_CUT = 2177;
constexpr UINT SCI_COPY = 2178;
constexpr UINT SCI_CLEAR = 2180;
constexpr UINT SCI_SETINDICATORVALUE = 2502;
constexpr UINT SCI_GETINDICATORVALUE = 2503;
constexpr UINT SCI_SETTARGETRANGE = 2686;
constexpr UINT SCI_GETENDSTYLED = 2028;
constexpr UINT SCI_STARTSTYLING = 2032;
constexpr UINT SCI_SETSTYLINGEX = 2073;
constexpr UINT SCI_SETENDATLASTLINE = 2277;
constexpr UINT SCI_TEXTHEIGHT = 2279;
constexpr UINT SCI_SETDOCPOINTER = 2358;
// The new document comes with one reference owned by the caller, to be given back with
// SCI_RELEASEDOCUMENT; SCI_SETDOCPOINTER makes the control hold a reference of its own.
constexpr UINT SCI_CREATEDOCUMENT = 2375;
constexpr UINT SCI_RELEASEDOCUMENT = 2377;
constexpr UINT SCI_GETDOCUMENTOPTIONS = 2379;
constexpr UINT SCI_GETSTATUS = 2383;
constexpr UINT SCI_CHOOSECARETX = 2399;
constexpr UINT SCI_SETPASTECONVERTENDINGS = 2467;
constexpr UINT SCI_GETCHARACTERPOINTER = 2520;
constexpr UINT SCI_ALLOCATE = 2446;
constexpr UINT SCI_ALLOCATELINES = 2089;
// Takes the SC_MOD_ and SC_PERFORMED_ bits below as a filter: a change whose kind is masked out
// raises no SCN_MODIFIED at all.
constexpr UINT SCI_SETMODEVENTMASK = 2359;
constexpr UINT SCI_SETCOMMANDEVENTS = 2717;
constexpr UINT SCI_CLEARCMDKEY = 2071;
constexpr UINT SCI_SETWORDCHARS = 2077;
constexpr UINT SCI_GETWORDCHARS = 2646;
// Searches inside the target with the flags last given to SCI_SETSEARCHFLAGS. A hit moves the
// target onto the match, so SCI_REPLACETARGET can follow directly, but a further search needs the
// range set again.
constexpr UINT SCI_SEARCHINTARGET = 2197;
constexpr UINT SCI_SETSEARCHFLAGS = 2198;
constexpr UINT SCI_WORDSTARTPOSITION = 2266;
constexpr UINT SCI_WORDENDPOSITION = 2267;
constexpr UINT SCI_TAB = 2327;
constexpr UINT SCI_NEWLINE = 2329;
constexpr UINT SCI_GETSELECTIONS = 2570;

constexpr int SC_CP_UTF8 = 65001;
constexpr int SC_DOCUMENTOPTION_STYLES_NONE = 0x1;
constexpr int SC_STATUS_BADALLOC = 2;

// The control's direct function, as SCI_GETDIRECTFUNCTION answers it: its message handling without
// the window manager, for the control's own thread, called with SCI_GETDIRECTPOINTER's answer.
using DirectFunction = LRESULT (*)(LPARAM pointer, UINT message, WPARAM wParam, LPARAM lParam);

// Search flags.
constexpr int SCFIND_WHOLEWORD = 0x2;
constexpr int SCFIND_MATCHCASE = 0x4;
constexpr int SCFIND_WORDSTART = 0x00100000;
constexpr int SCFIND_REGEXP = 0x00200000;
// Alters how a SCFIND_REGEXP pattern is read, so it has no use without that flag. The flags are
// separate bits: whole word with match case is 0x2 | 0x4 = 0x6.
constexpr int SCFIND_POSIX = 0x00400000;

// End-of-line modes.
constexpr int SC_EOL_CRLF = 0;
constexpr int SC_EOL_CR = 1;
constexpr int SC_EOL_LF = 2;
// The line ends the document breaks lines at: CR, LF and CR LF alone, or those and Unicode's.
constexpr int SC_LINE_END_TYPE_DEFAULT = 0;

constexpr int INDIC_ROUNDBOX = 7;
constexpr int INDIC_STRAIGHTBOX = 8;

// Key codes of the control's key bindings.
constexpr int SCK_TAB = 9;
constexpr int SCK_RETURN = 13;

// Notifications.
constexpr UINT SCN_STYLENEEDED = 2000;
// Notification codes reuse message numbers: 2001 is also SCI_ADDTEXT, 2007 SCI_GETCHARAT and 2008
// SCI_GETCURRENTPOS. They arrive in nmhdr.code and must not be mixed up with the messages sent to
// the control.
constexpr UINT SCN_CHARADDED = 2001;
constexpr UINT SCN_UPDATEUI = 2007;
constexpr UINT SCN_MODIFIED = 2008;
constexpr UINT SCN_PAINTED = 2013;

// Bits of modificationType, combined in one record, so test them with & and not ==. Typed text
// arrives as 0x1 | 0x10 = 0x11; undoing it arrives as a deletion, 0x2 | 0x20 = 0x22.
constexpr int SC_MOD_INSERTTEXT = 0x1;
constexpr int SC_MOD_DELETETEXT = 0x2;
constexpr int SC_MOD_CHANGESTYLE = 0x4;
constexpr int SC_MOD_CHANGEFOLD = 0x8;
constexpr int SC_PERFORMED_USER = 0x10;
constexpr int SC_PERFORMED_UNDO = 0x20;
constexpr int SC_PERFORMED_REDO = 0x40;
constexpr int SC_MULTISTEPUNDOREDO = 0x80;
constexpr int SC_LASTSTEPINUNDOREDO = 0x100;
// The two "before" kinds come while the document still holds the old text, so positions and line
// counts read then don't reflect the change yet.
constexpr int SC_MOD_BEFOREINSERT = 0x400;
constexpr int SC_MOD_BEFOREDELETE = 0x800;
constexpr int SC_MULTILINEUNDOREDO = 0x1000;
constexpr int SC_STARTACTION = 0x2000;
constexpr int SC_MOD_CHANGELINESTATE = 0x8000;
constexpr int SC_MOD_INSERTCHECK = 0x100000;

// Bits of the record's updated field. They share values with the SC_MOD_ bits but must not be
// tested against modificationType.
constexpr int SC_UPDATE_CONTENT = 0x1;
constexpr int SC_UPDATE_SELECTION = 0x2;
constexpr int SC_UPDATE_V_SCROLL = 0x4;

// Search and range records: 32-bit positions in every generation (Sci_PositionCR is long on
// Windows).
struct CharacterRange {
    // The range is half open: cpMin 10 and cpMax 14 cover 4 bytes. Positions above 2147483647
    // don't fit, so check before narrowing a pointer-sized one.
    std::int32_t cpMin;
    std::int32_t cpMax;
};

// The caller owns the buffer behind lpstrText and must leave room for a terminating zero: a range
// from 10 to 14 needs 5 bytes.
struct TextRange {
    CharacterRange chrg;
    char* lpstrText;
};

// chrg and lpstrText are input; the control writes the match's range to chrgText, which has
// meaning only when the search did not answer -1. A cpMin greater than cpMax searches backwards.
struct TextToFind {
    CharacterRange chrg;
    const char* lpstrText;
    CharacterRange chrgText;
};

// The notification record in its two generations. Scintilla 3.x (the IDE up to 6.02) sends
// 32-bit positions; from 4.1.6 on (the IDE from 6.03, Scintilla 5.3) every position, length and
// line count is pointer-sized. Both start with the same NMHDR.
struct Notification32 {
    NMHDR nmhdr;
    std::int32_t position;
    std::int32_t ch;
    std::int32_t modifiers;
    std::int32_t modificationType;
    // Not zero-terminated and possibly null: check it, then read exactly length bytes.
    const char* text;
    std::int32_t length;
    std::int32_t linesAdded;
    std::int32_t message;
    WPARAM wParam;
    LPARAM lParam;
    std::int32_t line;
    std::int32_t foldLevelNow;
    std::int32_t foldLevelPrev;
    std::int32_t margin;
    std::int32_t listType;
    std::int32_t x;
    std::int32_t y;
    std::int32_t token;
    std::int32_t annotationLinesAdded;
    std::int32_t updated;
    std::int32_t listCompletionMethod;
};

// Pick the record by the control's generation before reading past nmhdr. In a 64-bit process,
// offset 28 is ch in Notification32 but the upper half of position here. In a 32-bit process
// intptr_t has 4 bytes, so both layouts agree up to characterSource.
struct Notification64 {
    NMHDR nmhdr;
    std::intptr_t position;
    std::int32_t ch;
    std::int32_t modifiers;
    std::int32_t modificationType;
    const char* text;
    std::intptr_t length;
    std::intptr_t linesAdded;
    std::int32_t message;
    WPARAM wParam;
    LPARAM lParam;
    std::intptr_t line;
    std::int32_t foldLevelNow;
    std::int32_t foldLevelPrev;
    std::int32_t margin;
    std::int32_t listType;
    std::int32_t x;
    std::int32_t y;
    std::int32_t token;
    std::intptr_t annotationLinesAdded;
    std::int32_t updated;
    std::int32_t listCompletionMethod;
    std::int32_t characterSource;
};

// NMHDR takes 24 bytes in a 64-bit build, padding included, which puts position at 24 and, being 4
// bytes wide, ch at 28. A 32-bit build passes through the first condition unchecked.
static_assert(sizeof(void*) != 8 ||
                  (offsetof(Notification32, position) == 24 && offsetof(Notification32, ch) == 28 &&
                   offsetof(Notification32, modificationType) == 36 &&
                   offsetof(Notification32, text) == 40 &&
                   offsetof(Notification32, linesAdded) == 52),
              "notification record must match Scintilla 3.x's 64-bit layout");
// The 8-byte position moves ch to 32 and modificationType to 40; that ends at 44, so 4 bytes of
// padding bring text to 48.
static_assert(sizeof(void*) != 8 ||
                  (offsetof(Notification64, position) == 24 && offsetof(Notification64, ch) == 32 &&
                   offsetof(Notification64, modificationType) == 40 &&
                   offsetof(Notification64, text) == 48 && offsetof(Notification64, length) == 56 &&
                   offsetof(Notification64, linesAdded) == 64),
              "notification record must match Scintilla 5's 64-bit layout");
// 8 bytes of chrg plus an 8-byte pointer put the result range at 16.
static_assert(sizeof(void*) != 8 || (offsetof(TextToFind, chrgText) == 16), "search record layout");

} // namespace sci
