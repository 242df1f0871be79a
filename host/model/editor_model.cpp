#include "model/editor_model.h"

namespace kavrel::host {
struct EditorModel::Impl {};
EditorModel::EditorModel() : impl_(std::make_unique<Impl>()) {}
EditorModel::~EditorModel() = default;
} // namespace kavrel::host
