// Regions of a document that no reformat touches: from a comment line «; kavrel-format off» to one
// «; kavrel-format on» (or the document's end), and the lines between «EnableASM» and
// «DisableASM», which hold assembler. Inside them nothing is spaced, trimmed, re-indented or boxed;
// their block keywords still count for the lines after them.
//
// Finding whether a line is in one must not read the whole document at every keystroke. Each
// served editor's marker lines are found once, by one pass over its bytes, when a reformat first
// needs them, and then kept up to date from the editor's own reports of every insertion and
// deletion (typing, the library's edits, undo and redo, in either notification layout): the lines
// after a change shift, and only the changed lines are read again. The record is found again from
// scratch whenever it may be stale: the editor's length or line count is not what the record
// followed to (a change that went by unseen, such as one made before the editor was served or
// while the library was not loaded).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "format/region_markers.h"
#include "platform/win32.h"

namespace kavrel {

struct RegionMarker {
    std::int64_t line = 0; // 0-based document line
    MarkerKind kind = MarkerKind::FormatOff;
    // After this line: inside a «kavrel-format off» region, inside an EnableASM block. Filled
    // from the start of the record whenever StatesKnown is false.
    bool formatOffAfter = false;
    bool asmAfter = false;
};

struct EditorRegions {
    std::vector<RegionMarker> markers; // ascending lines, at most one a line
    bool statesKnown = false;          // the markers' formatOffAfter/asmAfter are up to date
    std::int64_t length = 0;           // document length in bytes the record has followed to
    std::int64_t lines = 0;            // line count the record has followed to
};

struct RegionState {
    // One record per served editor window, made when a reformat first asks. Written by
    // PrepareRegions (found whole), NoteTextModified (kept up to date) and ForgetEditorRegions;
    // read by LineLeftAlone.
    std::unordered_map<HWND, EditorRegions> editors;
    // The record of the editor the reformat under way works in; nullptr outside a reformat.
    // Written by PrepareRegions and ReformatLines; read by LineLeftAlone.
    EditorRegions* current = nullptr;
};

extern RegionState regions;

// Makes the bound editor's record current, finding it whole when there is none or it may be
// stale, and makes it the one LineLeftAlone answers from. Asks the editor for its length and line
// count; a whole pass reads every byte once.
void PrepareRegions();
// Whether a reformat must leave the line alone: inside a region, and not the line that ends it.
// Reads the current record only (no message); false when there is none.
bool LineLeftAlone(std::int64_t line);
// An insertion or deletion the bound editor reports (SC_MOD_INSERTTEXT, SC_MOD_DELETETEXT): the
// record follows it, reading the changed lines again. Nothing when the editor has no record.
void NoteTextModified(int modificationType, std::int64_t position, std::int64_t length,
                      std::int64_t linesAdded);
// The window is gone: its record goes with it, so that a new window with the same handle starts
// afresh.
void ForgetEditorRegions(HWND window);

void ResetRegionState();

} // namespace kavrel
