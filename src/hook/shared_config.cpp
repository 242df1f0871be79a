#include "hook/shared_config.h"

#include <algorithm>
#include <cstring>

#include "editor/editor_layer.h"
#include "highlight/highlight.h"
#include "hook/hook.h"

namespace kavrel {

namespace {

using contract::ConfigStampProperty;
using contract::OccurrenceIndicator;

std::int64_t StampOf(HWND window) {
    return static_cast<std::int64_t>(
        reinterpret_cast<std::intptr_t>(GetPropA(window, ConfigStampProperty)));
}

// The tool may publish a record shorter than ours: take what is there, zeros after. The size of
// a view is known only from the memory manager.
void CopyRecord(const void* view) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(view, &region, sizeof region) == 0) return;
    const std::size_t available =
        std::min<std::size_t>(region.RegionSize, sizeof(SharedConfig::Bytes));
    SharedConfig& config = hook.Binding.Config;
    std::memset(config.Bytes, 0, sizeof config.Bytes);
    std::memcpy(config.Bytes, view, available);
}

// Read-only access is all the library needs of the tool's record.
void LoadSharedConfig() {
    EditorBinding& binding = hook.Binding;
    binding.MappingName = contract::ConfigMappingName;
    binding.MappingHandle = OpenFileMappingA(FILE_MAP_READ, FALSE, binding.MappingName.c_str());
    if (binding.MappingHandle == nullptr) return;
    if (const void* view = MapViewOfFile(binding.MappingHandle, FILE_MAP_READ, 0, 0, 0)) {
        CopyRecord(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(binding.MappingHandle);
    binding.MappingHandle = nullptr;
}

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

std::intptr_t RefreshSharedConfig() {
    EditorBinding& binding = hook.Binding;
    const std::int64_t parentStamp = StampOf(binding.ParentWindow);
    const std::int64_t editorStamp = StampOf(binding.EditorWindow);
    if (editorStamp >= parentStamp) return 0;
    // Before loading, so that a failed load is not tried again for this editor and this stamp.
    SetPropA(binding.EditorWindow, ConfigStampProperty,
             reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(parentStamp)));
    if (binding.Config.Stamp() < parentStamp) LoadSharedConfig();
    StyleEditor();
    ApplyHighlightSwitch();
    return 0;
}

} // namespace kavrel
