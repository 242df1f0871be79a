// The hosting session as the library meets it: what the tool marks and publishes, the
// notifications the editor window sends, the host's Enter indentation coming first, and a
// teardown that leaves nothing behind for the next file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "editor/scintilla.h"
#include "hook/hook.h"
#include "session/session.h"

namespace kavrel::host {
namespace {

// Drives a hosting Session on top of the substitute Win32 layer and checks what other parties can
// observe of it: window properties, the published record, the messages sent and what remains after
// destruction. Most message tests build a Session, call Watch to install WatchingHook, act through
// Control() or Paste, then compare the collected notifications and editorMessages with what they
// expect. A hook callback takes no context argument, so the watched session, its layout and both
// lists are file-level state. That state has to be reset between cases, and watchedLayout has to
// match the session's layout before the first watched notification arrives.
struct SeenNotification {
    HWND parent;
    WPARAM wParam;
    NMHDR header;
    int ch;
    int modificationType;
    std::string textThen; // the document when the hook saw it
};

// Not owned. Watch sets it before installing the hook, because the notification branch reads the
// document through it.
Session* current = nullptr;
// Selects the structure the hook casts lParam to. If it differs from the session's own setting,
// the fields are read at the wrong offsets.
NotificationLayout watchedLayout = NotificationLayout::Pointer64;
std::vector<SeenNotification> notifications;
std::vector<std::pair<HWND, UINT>> editorMessages;
// Reading the text sends messages that re-enter WatchingHook, so the flag also stops the hook from
// recursing.
bool reading = false; // the hook's own reads of the document are not the host's messages

// Installed after the session's, so it sees every message before the library does, and after
// the parent's procedure, so the record is in the layout the library gets.
LRESULT CALLBACK WatchingHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto& record = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (reading) return CallNextHookEx(nullptr, code, wParam, lParam);
    if (record.message == WM_NOTIFY) {
        // Copied by value, since the tests look at it only after the sending call has returned.
        // The zeros stand until the layout branch below fills them in.
        SeenNotification seen{record.hwnd, record.wParam, {}, 0, 0, {}};
        if (watchedLayout == NotificationLayout::Position32) {
            const auto& n = *reinterpret_cast<const sci::Notification32*>(record.lParam);
            seen.header = n.nmhdr;
            seen.ch = n.ch;
            seen.modificationType = n.modificationType;
        } else {
            const auto& n = *reinterpret_cast<const sci::Notification64*>(record.lParam);
            seen.header = n.nmhdr;
            seen.ch = n.ch;
            seen.modificationType = n.modificationType;
        }
        reading = true;
        // Taken while the notification is still being delivered, so a test can tell what had
        // already been edited at that moment. Read at the end of the test, the text would show the
        // final state for every entry.
        seen.textThen = current->Control().Text();
        reading = false;
        notifications.push_back(seen);
    } else if (current != nullptr && record.hwnd == current->EditorWindow()) {
        editorMessages.emplace_back(record.hwnd, record.message);
    }
    // Passing the message on lets the hooks installed earlier, the session's among them, still
    // receive it.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A missing property comes back as null and so reads as 0. The tests therefore cannot tell an
// absent property from one set to 0.
std::int64_t Property(HWND window, const char* name) {
    return reinterpret_cast<std::intptr_t>(GetPropA(window, name));
}

// Copies the bytes instead of dereferencing a cast pointer, because offsets such as 15 and 23 are
// not aligned for an 8-byte integer. The caller must make sure that offset + 8 stays within the
// record.
std::int64_t Field(const unsigned char* record, int offset) {
    std::int64_t value = 0;
    std::memcpy(&value, record + offset, 8); // the record is little-endian, as this machine
    return value;
}

class SessionTest : public ::testing::Test {
protected:
    // Tests that loop over message cases also call this by hand, so each case starts with empty
    // lists. It puts the layout back to Pointer64, so a case that needs the other one must set
    // watchedLayout afterwards.
    void SetUp() override {
        substitute::ResetAll();
        notifications.clear();
        editorMessages.clear();
        watchedLayout = NotificationLayout::Pointer64;
    }
    void TearDown() override {
        current = nullptr;
        substitute::ResetAll();
    }
    // Call it once the session exists and its starting state is set up; whatever was sent earlier
    // is not recorded. A failed ASSERT here returns from Watch only and does not stop the test
    // that called it.
    void Watch(Session& session) {
        current = &session;
        ASSERT_NE(SetWindowsHookExA(WH_CALLWNDPROCRET, WatchingHook, nullptr, GetCurrentThreadId()),
                  nullptr);
    }
    // The record the tool published, as a reader opening the mapping finds it.
    static std::vector<unsigned char> PublishedRecord() {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "KAVREL_SharedConfig");
        // An empty vector means that no mapping of that name could be opened.
        if (mapping == nullptr) return {};
        const auto* view =
            static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
        MEMORY_BASIC_INFORMATION info{};
        // The reader is not told the size, so it takes it from the mapped region. Windows rounds
        // regions up to whole pages; the exact 31 bytes the tests expect depend on the substitute
        // reporting the unrounded size.
        VirtualQuery(view, &info, sizeof info);
        // The bytes must be copied before the view is unmapped, after which the pointer is no
        // longer valid.
        std::vector<unsigned char> record(view, view + info.RegionSize);
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return record;
    }
};

TEST_F(SessionTest, ToolMarksTheEditorAnnouncesItselfAndHooksIn) {
    for (bool served : {true, false}) {
        SessionSettings settings;
        settings.served = served;
        Session session(settings, "x");
        EXPECT_EQ(GetParent(session.EditorWindow()), session.ParentWindow());
        EXPECT_EQ(Property(session.EditorWindow(), "KAVREL_Scintilla"), served ? 1 : 0);
        EXPECT_EQ(GetPropA(session.ParentWindow(), "KAVREL_Tool"), session.ToolWindow());
        EXPECT_TRUE(IsWindow(session.ToolWindow()));
        // The session of the previous pass was destroyed at the end of its loop body, so a hook
        // left behind would make this 2.
        EXPECT_EQ(substitute::HookCount(), 1u);
        // Without a configuration there is neither a mapping nor a stamp.
        EXPECT_TRUE(PublishedRecord().empty());
        EXPECT_EQ(Property(session.ParentWindow(), "KAVREL_SharedConfig_Date"), 0);
    }
}

TEST_F(SessionTest, ConfigurationRecordHasItsFieldsAtTheirOffsetsAndNewerStamps) {
    struct Case {
        std::optional<std::int64_t> separatorWidth, colour;
    };
    // The negative width checks that the sign survives the 8-byte field, and the missing values
    // check that a field not given reads as 0.
    const Case cases[] = {{40, 0x0000FF}, {-2, std::nullopt}, {std::nullopt, 0xABCDEF}};
    // Kept outside the loop, so a new session's stamp must exceed that of a session already
    // destroyed.
    std::int64_t previousStamp = 0;
    for (const Case& c : cases) {
        SessionSettings settings;
        settings.separatorWidth = c.separatorWidth;
        settings.colour = c.colour;
        Session session(settings, "");
        const std::vector<unsigned char> record = PublishedRecord();
        // The last field starts at 23 and takes 8 bytes, which gives 31. The fields are packed:
        // stamp at 0 to 7, unused bytes at 8 to 14, width at 15 to 22, colour at 23 to 30.
        ASSERT_EQ(record.size(), 31u);
        const std::int64_t stamp = Field(record.data(), 0);
        EXPECT_GT(stamp, previousStamp);
        EXPECT_EQ(Property(session.ParentWindow(), "KAVREL_SharedConfig_Date"), stamp);
        for (int unused = 8; unused < 15; ++unused) EXPECT_EQ(record[unused], 0) << unused;
        EXPECT_EQ(Field(record.data(), 15), c.separatorWidth.value_or(0));
        EXPECT_EQ(Field(record.data(), 23), c.colour.value_or(0));
        previousStamp = stamp;
    }
}

TEST_F(SessionTest, PublishingAgainRaisesTheStampAndKeepsFieldsNotGiven) {
    Session session(SessionSettings{}, "");
    session.PublishConfig(30, std::nullopt); // the first record, made on demand
    std::vector<unsigned char> record = PublishedRecord();
    ASSERT_EQ(record.size(), 31u);
    const std::int64_t first = Field(record.data(), 0);
    EXPECT_EQ(Field(record.data(), 15), 30);
    EXPECT_EQ(Field(record.data(), 23), 0);

    session.PublishConfig(std::nullopt, 0x00FF00);
    record = PublishedRecord();
    EXPECT_GT(Field(record.data(), 0), first);
    EXPECT_EQ(Property(session.ParentWindow(), "KAVREL_SharedConfig_Date"),
              Field(record.data(), 0));
    // The second call passed no width, so the 30 from the first call must still be there.
    EXPECT_EQ(Field(record.data(), 15), 30);
    EXPECT_EQ(Field(record.data(), 23), 0x00FF00);
}

TEST_F(SessionTest, TeardownLeavesNoWindowHookHandleOrView) {
    for (int file = 0; file < 2; ++file) {
        {
            SessionSettings settings;
            // With a colour set the session publishes a record, so the teardown has a mapping to
            // release as well as windows and a hook.
            settings.colour = 0x112233;
            Session session(settings, "a\nb");
            session.Paste("c");
        }
        // Nothing resets the substitute between the inner block and these checks, so the zeros are
        // the work of the session's destructor alone.
        EXPECT_EQ(substitute::WindowCount(), 0u);
        EXPECT_EQ(substitute::HookCount(), 0u);
        EXPECT_EQ(substitute::OpenHandleCount(), 0u);
        EXPECT_EQ(substitute::MappedViewCount(), 0u);
        EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, "KAVREL_SharedConfig"), nullptr);
    }
}

TEST_F(SessionTest, LibrarySeesNothingOfTheLoadingAndBindsAtTheFirstNotification) {
    for (bool served : {true, false}) {
        SessionSettings settings;
        settings.served = served;
        Session session(settings, "If a\nEndIf\n");
        // On the second pass this also shows that the binding made for the served session did not
        // outlive it.
        EXPECT_EQ(kavrel::hook.Binding.EditorWindow, nullptr) << "loaded fresh, nothing seen";
        session.Control().Send(sci::SCI_SETSEL, 0, 2);
        session.Control().Pump();
        EXPECT_EQ(kavrel::hook.Binding.EditorWindow, served ? session.EditorWindow() : nullptr);
        EXPECT_EQ(kavrel::hook.Binding.ToolWindow, served ? session.ToolWindow() : nullptr);
    }
}

TEST_F(SessionTest, EditorNotifiesItsParentWithTheHeaderFilledIn) {
    for (NotificationLayout layout :
         {NotificationLayout::Pointer64, NotificationLayout::Position32}) {
        // The framework runs SetUp once per test, so the second layout needs its own call.
        SetUp();
        SessionSettings settings;
        settings.served = false;
        settings.notifications = layout;
        Session session(settings, "ab");
        session.Control().PlaceCaret(2);
        watchedLayout = layout;
        Watch(session);
        session.Control().TypeCharacter("x");
        // Without this an empty list would let the loop below pass with nothing checked.
        ASSERT_FALSE(notifications.empty());
        const UINT_PTR id =
            static_cast<UINT_PTR>(GetWindowLongPtrA(session.EditorWindow(), GWLP_ID));
        for (const SeenNotification& seen : notifications) {
            EXPECT_EQ(seen.parent, session.ParentWindow());
            EXPECT_EQ(seen.header.hwndFrom, session.EditorWindow());
            EXPECT_EQ(seen.header.idFrom, id);
            EXPECT_EQ(seen.wParam, id);
        }
        // The insertion, then the character, then the repaint, each field where the layout
        // has it.
        std::vector<std::string> order;
        // Other notifications are skipped, but the three kinds named here must each occur exactly
        // once and in this order.
        for (const SeenNotification& seen : notifications) {
            if (seen.header.code == sci::SCN_MODIFIED &&
                (seen.modificationType & sci::SC_MOD_INSERTTEXT) != 0)
                order.push_back("insert");
            if (seen.header.code == sci::SCN_CHARADDED)
                order.push_back("char " + std::string(1, static_cast<char>(seen.ch)));
            if (seen.header.code == sci::SCN_UPDATEUI) order.push_back("update");
        }
        EXPECT_EQ(order, (std::vector<std::string>{"insert", "char x", "update"}));
        current = nullptr;
        // The session is still in scope, so its destructor runs after this reset.
        substitute::ResetAll();
    }
}

TEST_F(SessionTest, OlderLayoutIsTheRecordOfAScintilla3Host) {
    SessionSettings settings;
    settings.served = false;
    settings.notifications = NotificationLayout::Position32;
    Session session(settings, "one\ntwo");
    // The text is 7 bytes long, so the caret is at its end and the insertion must report position
    // 7.
    session.Control().PlaceCaret(7);
    watchedLayout = NotificationLayout::Position32;
    std::vector<std::vector<unsigned char>> inserts;
    Watch(session);
    // A lambda that captures cannot become a hook procedure. A static pointer can be used without
    // capturing and gives the lambda access to the local vector.
    static std::vector<std::vector<unsigned char>>* kept = nullptr;
    kept = &inserts;
    const HHOOK keeper = SetWindowsHookExA(
        WH_CALLWNDPROCRET,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto& record = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
            if (record.message == WM_NOTIFY) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(record.lParam);
                const auto& n = *reinterpret_cast<const sci::Notification32*>(record.lParam);
                if (n.nmhdr.code == sci::SCN_MODIFIED &&
                    (n.modificationType & sci::SC_MOD_INSERTTEXT) != 0)
                    kept->emplace_back(bytes, bytes + sizeof(sci::Notification64));
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    session.Paste("a\nb\nc");
    UnhookWindowsHookEx(keeper);
    // The pasted text arrives as one insertion of 5 bytes with 2 line ends, not as one
    // notification per line.
    ASSERT_EQ(inserts.size(), 1u);
    sci::Notification32 n{};
    std::memcpy(&n, inserts[0].data(), sizeof n);
    EXPECT_EQ(n.position, 7);
    EXPECT_EQ(n.length, 5);
    EXPECT_EQ(n.linesAdded, 2);
    ASSERT_NE(n.text, nullptr);
    EXPECT_EQ(std::string(n.text, 5), "a\nb\nc");
    // Past the shorter record nothing is left of the longer one.
    for (std::size_t i = sizeof(sci::Notification32); i < inserts[0].size(); ++i)
        EXPECT_EQ(inserts[0][i], 0xCD) << i;
}

TEST_F(SessionTest, PasteReachesTheHooksAsAMessageToTheEditor) {
    SessionSettings settings;
    settings.served = false;
    Session session(settings, "");
    Watch(session);
    session.Paste("a\nb");
    EXPECT_EQ(session.Control().Text(), "a\nb");
    int pastes = 0;
    // Counted, not merely searched for, so a paste sent twice fails too.
    for (const auto& message : editorMessages) pastes += message.second == sci::SCI_PASTE ? 1 : 0;
    EXPECT_EQ(pastes, 1);
    EXPECT_TRUE(std::any_of(
        notifications.begin(), notifications.end(),
        [](const SeenNotification& seen) { return seen.header.code == sci::SCN_UPDATEUI; }))
        << "the view repaints after";
}

TEST_F(SessionTest, HostIndentsBeforeAnyHookSeesTheLastLineEndCharacter) {
    struct Case {
        int eolMode;
        IndentMode mode;
        int lastCharacter;
        std::string textAtLastCharacter;
    };
    // Block repeats the two leading spaces on the new line, None adds nothing, and in the
    // Sensitive row the spaces before "a" are gone as well. The expected text is the one seen
    // during the last character notification, so indentation added after it would fail.
    const Case cases[] = {
        {sci::SC_EOL_LF, IndentMode::Block, '\n', "  a\n  "},
        {sci::SC_EOL_CRLF, IndentMode::Block, '\n', "  a\r\n  "},
        {sci::SC_EOL_CR, IndentMode::Block, '\r', "  a\r  "},
        {sci::SC_EOL_LF, IndentMode::None, '\n', "  a\n"},
        {sci::SC_EOL_LF, IndentMode::Sensitive, '\n', "a\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        SessionSettings settings;
        settings.served = false;
        settings.eolMode = c.eolMode;
        settings.indentMode = c.mode;
        Session session(settings, "  a");
        session.Control().Send(sci::SCI_SETSEL, 3, 3);
        Watch(session);
        session.Control().PressEnter();
        std::vector<const SeenNotification*> added;
        for (const SeenNotification& seen : notifications)
            if (seen.header.code == sci::SCN_CHARADDED) added.push_back(&seen);
        ASSERT_FALSE(added.empty());
        // Only the last entry counts, as a line end of two characters may notify more than once.
        EXPECT_EQ(added.back()->ch, c.lastCharacter) << c.eolMode;
        EXPECT_EQ(added.back()->textThen, c.textAtLastCharacter) << c.eolMode;
        // The caret must end up behind the indentation: for CRLF that is 2 + 1 + 2 + 2 = 7.
        EXPECT_EQ(session.Control().Caret(),
                  static_cast<std::int64_t>(c.textAtLastCharacter.size()));
    }
}

// Enter and Tab are the IDE's shortcuts: each reaches the editor as its command, sent (so the
// library's hook sees it), never through the control's key map; the line end notifies a typed
// character, the tab none. A typed tab character still notifies as typing does.
TEST_F(SessionTest, EnterAndTabAreTheIdesCommandsTypedTabsStayCharacters) {
    struct Case {
        const char* what;
        void (*act)(EditorControl&);
        UINT command; // 0: none is sent
        int typed;    // the character notified, −1 for none
        const char* text;
    };
    // With a tab width of 4 and the caret at column 1, Tab fills up to column 4 with three spaces,
    // while a typed tab stays a single character.
    const Case cases[] = {
        {"Enter", [](EditorControl& e) { e.PressEnter(); }, sci::SCI_NEWLINE, '\n', "a\n"},
        {"Tab", [](EditorControl& e) { e.PressTab(); }, sci::SCI_TAB, -1, "a   "},
        {"typed tab", [](EditorControl& e) { e.TypeCharacter("\t"); }, 0, '\t', "a\t"},
    };
    for (const Case& c : cases) {
        SetUp();
        SessionSettings settings;
        settings.served = false;
        settings.tabWidth = 4;
        settings.indentMode = IndentMode::None;
        Session session(settings, "a");
        session.Control().Send(sci::SCI_SETSEL, 1, 1);
        Watch(session);
        c.act(session.Control());
        EXPECT_EQ(session.Control().Text(), c.text) << c.what;
        // Counts both commands together, so a key that sent the other one in addition to its own
        // would give 2. The search below then checks that the one sent is the right one.
        int commands = 0;
        for (const auto& message : editorMessages)
            commands +=
                message.second == sci::SCI_NEWLINE || message.second == sci::SCI_TAB ? 1 : 0;
        const bool sent = std::any_of(editorMessages.begin(), editorMessages.end(),
                                      [&](const auto& m) { return m.second == c.command; });
        EXPECT_EQ(commands, c.command == 0 ? 0 : 1) << c.what;
        EXPECT_TRUE(c.command == 0 || sent) << c.what;
        std::vector<int> added;
        for (const SeenNotification& seen : notifications)
            if (seen.header.code == sci::SCN_CHARADDED) added.push_back(seen.ch);
        EXPECT_EQ(added, c.typed < 0 ? std::vector<int>{} : std::vector<int>{c.typed}) << c.what;
        TearDown();
    }
}

} // namespace
} // namespace kavrel::host
