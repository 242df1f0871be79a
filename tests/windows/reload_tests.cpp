// Unloading kavrel.dll with FreeLibrary while the windows keep their properties, and loading it
// again: the stamps on the editors outlive the library, so nothing is restyled until the tool
// publishes again.
#include <memory>
#include <vector>

#include "real_windows.h"
#include "test_harness.h"

using namespace kavrel::wintest;

WINDOWS_TEST(AReloadedLibraryRestylesOnlyAfterTheStampChanges) {
    ParentWindow parent;
    RecordingEditor editor(parent.Window());
    ConfigMapping mapping;
    mapping.Write(20, 40, 0x111111);
    parent.SetStamp(20);

    auto library = std::make_unique<HookedLibrary>();
    CHECK(library->Hooked());
    editor.Notify(OtherNotification);
    CHECK_EQ(editor.TakeReceived().size(), 6);

    // Unload sends nothing and leaves every property where it was.
    library.reset();
    CHECK(GetModuleHandleA("kavrel.dll") == nullptr);
    CHECK_EQ(editor.TakeReceived().size(), 0);
    CHECK_EQ(editor.Stamp(), 20);
    CHECK(GetPropA(editor.Window(), ServedProperty) != nullptr);

    // Loaded again, twice over, the library finds the editor up to date; each load asks once how
    // to call it.
    CHECK_EQ(editor.DirectQuestions(), 2);
    for (int round = 0; round < 2; ++round) {
        HookedLibrary again;
        CHECK(again.Hooked());
        editor.Notify(OtherNotification);
        editor.Notify(OtherNotification);
        CHECK_EQ(editor.TakeReceived().size(), 0);
        CHECK_EQ(editor.DirectQuestions(), 4 + 2 * round);
    }

    HookedLibrary again;
    mapping.Write(21, 40, 0x222222);
    parent.SetStamp(21);
    editor.Notify(OtherNotification);
    std::vector<ReceivedMessage> received = editor.TakeReceived();
    CHECK(received == StylingMessages(0x222222));
    CHECK_EQ(editor.Stamp(), 21);
}
