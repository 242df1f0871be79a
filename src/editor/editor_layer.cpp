#include "editor/editor_layer.h"

namespace kavrel {
EditorLayerState editorLayer;
void ResetEditorLayerState() { editorLayer = EditorLayerState{}; }
} // namespace kavrel
