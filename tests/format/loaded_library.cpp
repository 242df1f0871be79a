// The pure rule tables compile the library's patterns on first use, as the engine does. The library
// is loaded around the whole run, so its unload releases them like any other.
#include <gtest/gtest.h>

#include "hook/hook.h"

namespace {

class LoadedLibrary : public ::testing::Environment {
public:
    void SetUp() override { kavrel::OnProcessAttach(); }
    void TearDown() override { kavrel::OnProcessDetach(); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new LoadedLibrary);

} // namespace
