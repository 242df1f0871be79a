#include "hook/shared_config.h"

#include <algorithm>
#include <cstring>

#include "editor/editor_layer.h"
#include "highlight/highlight.h"
#include "hook/hook.h"

namespace kavrel {

namespace {

constexpr char StampProperty[] = "KAVREL_SharedConfig_Date";
constexpr char MappingName[] = "KAVREL_SharedConfig";
constexpr int OccurrenceIndicator = 8;

std::int64_t StampOf(HWND window) {
    return static_cast<std::int64_t>(
        reinterpret_cast<std::intptr_t>(GetPropA(window, StampProperty)));
}

// The tool may publish a record shorter than ours: take what is there, zeros after. The size of
// a view is known only from the memory manager.
void CopyRecord(const void* view) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(view, &region, sizeof region) == 0) return;
    const std::size_t available = std::min<std::size_t>(region.RegionSize, SharedConfigSize);
    SharedConfig& config = hook.Binding.Config;
    std::memset(config.Bytes, 0, sizeof config.Bytes);
    std::memcpy(config.Bytes, view, available);
}

// Read-only access is all the library needs of the tool's record.
// Writes: MappingName, MappingHandle (open only while the record is copied), Config.
void LoadSharedConfig() {
    EditorBinding& binding = hook.Binding;
    binding.MappingName = MappingName;
    binding.MappingHandle = OpenFileMappingA(FILE_MAP_READ, FALSE, binding.MappingName.c_str());
    if (binding.MappingHandle == nullptr) return;
    if (const void* view = MapViewOfFile(binding.MappingHandle, FILE_MAP_READ, 0, 0, 0)) {
        CopyRecord(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(binding.MappingHandle);
    binding.MappingHandle = nullptr;
}

// Reads: Config (the highlight colour), the binding's EditorWindow.
void StyleEditor() {
    SendEditor(sci::SCI_SETCARETWIDTH, 3, 0);
    SendEditor(sci::SCI_INDICSETSTYLE, OccurrenceIndicator, sci::INDIC_ROUNDBOX);
    SendEditor(sci::SCI_INDICSETUNDER, OccurrenceIndicator, 1);
    SendEditor(sci::SCI_INDICSETALPHA, OccurrenceIndicator, 100);
    SendEditor(sci::SCI_INDICSETOUTLINEALPHA, OccurrenceIndicator, 150);
    SendEditor(sci::SCI_INDICSETFORE, OccurrenceIndicator,
               static_cast<LPARAM>(hook.Binding.Config.HighlightColour()));
}

} // namespace

// Reads: the binding's windows, Config. Writes: Config and the editor's stamp property when
// the parent carries a newer stamp.
std::intptr_t RefreshSharedConfig() {
    EditorBinding& binding = hook.Binding;
    const std::int64_t parentStamp = StampOf(binding.ParentWindow);
    const std::int64_t editorStamp = StampOf(binding.EditorWindow);
    if (editorStamp >= parentStamp) return 0;
    // Before loading, so that a failed load is not tried again for this editor and this stamp.
    SetPropA(binding.EditorWindow, StampProperty,
             reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(parentStamp)));
    if (binding.Config.Stamp() < parentStamp) LoadSharedConfig();
    StyleEditor();
    ApplyHighlightSwitch();
    return 0;
}

} // namespace kavrel
