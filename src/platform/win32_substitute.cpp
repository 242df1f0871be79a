// The substitute keeps one thread's worth of user32 and kernel32 state in this process. It follows
// the documented behaviour where the library or the hosts can observe it: hooks run after the
// window procedure and chain through CallNextHookEx, handles are never reused, a destroyed
// window's posted messages are dropped, and a view covers exactly the mapping's bytes.
#include "platform/win32_substitute.h"

#include <link.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string_view>

namespace {

// Emulates windows, hooks, posted messages and named mappings over a single state object, with no
// locks, so every call must come from one thread. A sent message runs the target's procedure
// first, then walks a snapshot of the hook chain, one frame per send, and nested sends stack their
// frames. Posted messages only wait in a queue until PeekMessageA hands them out. Mapping handles
// and views both count as references on a block, whose bytes go when the last one is released.
// While logging is on, many calls also leave a record that callers can inspect through the
// substitute namespace.
constexpr DWORD SubstituteThreadId = 1;

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC proc;
};

// Property names compare as atoms do, without regard to ASCII case.
struct CaseInsensitiveLess {
    using is_transparent = void;
    // The map's find can take a string_view because the comparator is transparent, so a lookup
    // builds no std::string. "Stamp" and "STAMP" are equivalent keys here, since neither sorts
    // before the other.
    bool operator()(std::string_view a, std::string_view b) const {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
        };
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [&](char x, char y) { return lower(x) < lower(y); });
    }
};

// The procedure is held per window, not looked up through the class, so replacing it with
// GWLP_WNDPROC affects this window alone. The destroying flag is set before WM_DESTROY is
// delivered and stays set until the entry is erased.
struct Window {
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::map<std::string, HANDLE, CaseInsensitiveLess> properties;
    bool destroying = false;
};

// A block lives while references is above 0. Closing the handle therefore leaves a mapped view
// readable, and unmapping the view leaves the handle usable.
struct Mapping {
    std::string name; // empty for an unnamed mapping
    std::size_t size = 0;
    std::unique_ptr<unsigned char[]> bytes; // exactly size bytes, so over-reads are caught
    std::size_t references = 0;             // handles plus views
};

// The access stored here is what was granted when the handle was made; MapViewOfFile checks each
// requested view against it.
struct MappingHandle {
    std::uintptr_t mapping;
    DWORD access;
};

// The address points into the mapping's own byte array, at the requested offset, so the view must
// hold a reference to keep that array allocated.
struct View {
    unsigned char* address;
    std::uintptr_t mapping;
    std::size_t size;
    DWORD access;
};

struct HookEntry {
    HHOOK handle;
    HOOKPROC proc;
};

// One dispatch of a sent message through the hook chain; CallNextHookEx moves it along.
struct HookFrame {
    std::shared_ptr<const std::vector<HookEntry>> chain;
    std::size_t next = 0;
};

struct SubstituteState {
    std::vector<WindowClass> classes;
    std::map<std::uintptr_t, Window> windows;
    std::vector<std::uintptr_t> creationOrder;
    // Newest first, as a new hook goes to the head of the chain. Replaced, never changed in place,
    // so a dispatch in progress keeps the chain it started with without copying it.
    std::shared_ptr<const std::vector<HookEntry>> hooks =
        std::make_shared<std::vector<HookEntry>>();
    // A stack of pointers to frames that live in the Deliver calls now running; the last one
    // belongs to the innermost send. FramePush keeps the two in step.
    std::vector<HookFrame*> hookFrames;
    std::deque<MSG> posted;
    std::map<std::uintptr_t, Mapping> mappings;
    std::map<std::uintptr_t, MappingHandle> handles;
    std::vector<View> views;
    bool logging = false;
    std::vector<substitute::LoggedCall> log;
};

SubstituteState state;

// Handle values only grow, across ResetAll too, so a stale handle never names a new object.
std::uintptr_t nextWindow = 0x10000;
std::uintptr_t nextHandle = 0x4000;
std::uintptr_t nextHook = 0x7000;
// Starts at 1 because FindMappingByName returns 0 for "no such mapping".
std::uintptr_t nextMapping = 1;
ATOM nextAtom = 0xC000;

// Registered messages last as long as the process, as the system's do for a session: ResetAll
// keeps them, so that a library loaded again gets the number it had.
std::map<std::string, UINT, CaseInsensitiveLess> registeredMessages;
UINT nextRegisteredMessage = 0xC100;

std::uintptr_t Key(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// A pointer below 0x10000 is taken as an atom, not as text to read. Null also passes this test, so
// callers that treat null differently must check for it first.
bool IsAtom(LPCSTR name) {
    return Key(name) < 0x10000;
}

// "#N" for an atom given in place of a name. Built by appending: GCC 12 at -O3 warns falsely on
// a literal + std::string here.
std::string AtomName(LPCSTR name) {
    std::string atom(1, '#');
    atom += std::to_string(Key(name));
    return atom;
}

// Class names are stored and compared in this form, which makes their lookup ignore ASCII case:
// "MyEdit" is kept as "myedit". An atom becomes its decimal number, so 0xC000 gives "#49152".
std::string FoldedName(LPCSTR name) {
    if (name == nullptr) return {};
    if (IsAtom(name)) return AtomName(name);
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return folded;
}

// A property's key: its name, or "#N" for an atom given in place of a name.
std::string_view PropertyKey(LPCSTR name, std::string& atomName) {
    // The result is a view, not a copy: it refers either to the caller's name or to atomName, so
    // both must outlive its use. That is why callers declare atomName beside the lookup. Null
    // would come out as "#0", so callers reject it beforehand.
    if (!IsAtom(name)) return name;
    atomName = AtomName(name);
    return atomName;
}

// Unlike FoldedName, this keeps the caller's spelling, so the log shows the name as it was passed.
std::string LoggedName(LPCSTR name) {
    if (name == nullptr) return {};
    if (IsAtom(name)) return AtomName(name);
    return name;
}

// Callers test state.logging first, so that nothing is built for the log while it is off.
void Record(substitute::LoggedCall call) {
    state.log.push_back(std::move(call));
}

// The pointer stays valid while other windows are created or erased, because map nodes do not
// move. It dies with its own window, so it must not be used after running a procedure that may
// have destroyed that window.
Window* FindWindow(HWND window) {
    auto found = state.windows.find(Key(window));
    return found == state.windows.end() ? nullptr : &found->second;
}

const WindowClass* FindClass(LPCSTR name) {
    for (const WindowClass& windowClass : state.classes) {
        // An atom is matched by number and text by folded name. A class registered as "Host" with
        // atom 0xC001 is found by "HOST" or by that atom value.
        if (IsAtom(name) ? windowClass.atom == Key(name) : windowClass.name == FoldedName(name))
            return &windowClass;
    }
    return nullptr;
}

// Pops in the destructor, so the stack is restored even when a hook procedure throws. Copying is
// deleted because a second destructor would pop a frame that belongs to an outer send.
struct FramePush {
    explicit FramePush(HookFrame& frame) { state.hookFrames.push_back(&frame); }
    ~FramePush() { state.hookFrames.pop_back(); }
    FramePush(const FramePush&) = delete;
    FramePush& operator=(const FramePush&) = delete;
};

bool HookInstalled(HHOOK hook) {
    return std::any_of(state.hooks->begin(), state.hooks->end(),
                       [hook](const HookEntry& entry) { return entry.handle == hook; });
}

// Calls the next hook of the frame that is still installed; 0 at the end of the chain.
LRESULT CallNextInFrame(HookFrame& frame, int code, WPARAM wParam, LPARAM lParam) {
    while (frame.next < frame.chain->size()) {
        // The entry is copied and the index advanced before the call, because the procedure may
        // call CallNextHookEx, which re-enters here with the same frame and must start at the
        // following hook. With hooks A, B and C where B was removed during the dispatch, A's call
        // to CallNextHookEx skips B and runs C.
        const HookEntry entry = (*frame.chain)[frame.next++];
        if (HookInstalled(entry.handle)) return entry.proc(code, wParam, lParam);
    }
    return 0;
}

// Returns the window procedure's result whatever the hooks return; they see a copy of it in the
// record. A window that does not exist gives 0 and runs no hook.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* target = FindWindow(window);
    if (target == nullptr) return 0;
    // The procedure may destroy its own window, so target is not touched after this call. The hook
    // list is read only afterwards, so a hook that the procedure installs already sees this
    // message.
    const LRESULT result = target->proc(window, message, wParam, lParam);
    if (state.hooks->empty()) return result;
    // The record lives on this stack frame, so a hook must not keep the pointer it gets in lParam
    // beyond the call.
    CWPRETSTRUCT record{result, lParam, wParam, message, window};
    HookFrame frame{state.hooks, 0};
    // Pushed only once the window procedure has returned. Should a hook send another message, that
    // send's hooks get their own frame, and this one is on top again when they finish.
    FramePush push(frame);
    // wParam nonzero: sent by the current thread.
    CallNextInFrame(frame, HC_ACTION, 1, reinterpret_cast<LPARAM>(&record));
    return result;
}

// WM_DESTROY goes to the window first, then to its children, while all of them still exist.
void SendDestroy(std::uintptr_t window, std::vector<std::uintptr_t>& doomed) {
    Window* target = FindWindow(reinterpret_cast<HWND>(window));
    if (target == nullptr || target->destroying) return;
    // Marked before delivery, so a WM_DESTROY handler that calls DestroyWindow on the same window
    // gets FALSE instead of recursing.
    target->destroying = true;
    doomed.push_back(window);
    Deliver(reinterpret_cast<HWND>(window), WM_DESTROY, 0, 0);
    // Gathered after the parent has handled WM_DESTROY, so a child destroyed there is no longer
    // listed. They are copied out first because a child's procedure may create or destroy windows
    // and so change creationOrder during the loop below.
    std::vector<std::uintptr_t> children;
    for (std::uintptr_t candidate : state.creationOrder) {
        const Window* child = FindWindow(reinterpret_cast<HWND>(candidate));
        if (child != nullptr && Key(child->parent) == window) children.push_back(candidate);
    }
    for (std::uintptr_t child : children) SendDestroy(child, doomed);
}

void ReleaseMappingReference(std::uintptr_t mapping) {
    auto found = state.mappings.find(mapping);
    if (found == state.mappings.end()) return;
    // The last reference frees the bytes. Opening and mapping an existing block adds two
    // references; unmapping and closing take them away again, in either order, and leave the
    // creator's reference in place.
    if (--found->second.references == 0) state.mappings.erase(found);
}

HANDLE NewMappingHandle(std::uintptr_t mapping, DWORD access) {
    const std::uintptr_t handle = nextHandle;
    nextHandle += 4;
    state.handles[handle] = MappingHandle{mapping, access};
    // The key must name an existing mapping, since operator[] would otherwise add an empty one. A
    // block fresh from CreateFileMappingA has 0 references and reaches 1 here.
    ++state.mappings[mapping].references;
    return reinterpret_cast<HANDLE>(handle);
}

std::uintptr_t FindMappingByName(const std::string& name) {
    // Names are compared exactly, case included, unlike class and property names. Unnamed blocks
    // are passed over, so they can be reached only through their handles.
    for (const auto& [key, mapping] : state.mappings)
        if (!mapping.name.empty() && mapping.name == name) return key;
    return 0;
}

char LowerCp1252(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // In code page 1252 the accented capitals 0xC0 to 0xDE sit 0x20 below their small letters, so
    // 0xC9 becomes 0xE9. 0xD7 is the multiplication sign and has no lower case. The four capitals
    // handled in the switch do not follow that distance.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<char>(byte + 0x20);
    switch (byte) {
        case 0x8A: return static_cast<char>(0x9A);
        case 0x8C: return static_cast<char>(0x9C);
        case 0x8E: return static_cast<char>(0x9E);
        case 0x9F: return static_cast<char>(0xFF);
        default: return c;
    }
}

} // namespace

// user32: hooks

HHOOK SetWindowsHookExA(int hookType, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    // Only hooks that run after the window procedure are supported; another type gets null. Thread
    // 0 and the substitute's single thread mean the same here.
    if (hookType != WH_CALLWNDPROCRET || proc == nullptr) return nullptr;
    if (threadId != 0 && threadId != SubstituteThreadId) return nullptr;
    const auto hook = reinterpret_cast<HHOOK>(nextHook);
    nextHook += 4;
    // The new list is built aside and then swapped in. A dispatch in progress holds the old list,
    // so it does not call a hook added during it.
    auto hooks = std::make_shared<std::vector<HookEntry>>(*state.hooks);
    hooks->insert(hooks->begin(), HookEntry{hook, proc});
    state.hooks = std::move(hooks);
    return hook;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    if (!HookInstalled(hook)) return FALSE;
    auto hooks = std::make_shared<std::vector<HookEntry>>(*state.hooks);
    // Older snapshots still contain the entry, which is why CallNextInFrame asks HookInstalled
    // before each call.
    std::erase_if(*hooks, [hook](const HookEntry& entry) { return entry.handle == hook; });
    state.hooks = std::move(hooks);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
    if (state.logging)
        Record({substitute::Call::CallNextHookEx, nullptr, 0, wParam, lParam, {}, code});
    // The hook handle is ignored, as on current Windows: the chain is the dispatch in progress.
    if (state.hookFrames.empty()) return 0;
    return CallNextInFrame(*state.hookFrames.back(), code, wParam, lParam);
}

// user32: properties

HANDLE GetPropA(HWND window, LPCSTR name) {
    // A missing window, a missing property and a property stored as null all return null.
    // RefreshSharedConfig reads that as stamp 0, so an editor without the property counts as older
    // than any positive parent stamp.
    HANDLE value = nullptr;
    if (const Window* target = FindWindow(window); target != nullptr && name != nullptr) {
        std::string atomName;
        auto found = target->properties.find(PropertyKey(name, atomName));
        if (found != target->properties.end()) value = found->second;
    }
    if (state.logging)
        Record({substitute::Call::GetProp, window, 0, 0, 0, LoggedName(name),
                reinterpret_cast<std::intptr_t>(value)});
    return value;
}

BOOL SetPropA(HWND window, LPCSTR name, HANDLE value) {
    if (state.logging)
        Record({substitute::Call::SetProp, window, 0, 0, 0, LoggedName(name),
                reinterpret_cast<std::intptr_t>(value)});
    Window* target = FindWindow(window);
    if (target == nullptr || name == nullptr) return FALSE;
    std::string atomName;
    const std::string_view key = PropertyKey(name, atomName);
    // Replacing a value keeps the spelling under which the property was first stored.
    if (auto found = target->properties.find(key); found != target->properties.end())
        found->second = value;
    else
        target->properties.emplace(std::string(key), value);
    return TRUE;
}

HANDLE RemovePropA(HWND window, LPCSTR name) {
    Window* target = FindWindow(window);
    if (target == nullptr || name == nullptr) return nullptr;
    std::string atomName;
    auto found = target->properties.find(PropertyKey(name, atomName));
    if (found == target->properties.end()) return nullptr;
    HANDLE value = found->second;
    target->properties.erase(found);
    return value;
}

// user32: windows

BOOL IsWindow(HWND window) {
    const BOOL exists = FindWindow(window) != nullptr ? TRUE : FALSE;
    if (state.logging) Record({substitute::Call::IsWindow, window, 0, 0, 0, {}, exists});
    return exists;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr || IsAtom(windowClass->lpszClassName))
        return 0;
    // The lookup folds case, so registering "Editor" after "EDITOR" fails with 0.
    if (FindClass(windowClass->lpszClassName) != nullptr) return 0; // already registered
    const ATOM atom = nextAtom++;
    state.classes.push_back(
        {FoldedName(windowClass->lpszClassName), atom, windowClass->lpfnWndProc});
    return atom;
}

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR, DWORD, int, int, int, int, HWND parent,
                     HMENU menu, HINSTANCE, LPVOID) {
    if (className == nullptr) return nullptr;
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) return nullptr;
    // A message-only window is stored without a parent, so GetParent returns null for it. This
    // must precede the next check, which would look the special value up as a window and refuse
    // it.
    if (parent == HWND_MESSAGE) parent = nullptr;
    if (parent != nullptr && FindWindow(parent) == nullptr) return nullptr;
    const std::uintptr_t handle = nextWindow;
    nextWindow += 0x10;
    Window window;
    window.proc = windowClass->proc;
    window.parent = parent;
    // The menu argument is kept as the window's id, as for child controls, and is readable through
    // GWLP_ID. The window procedure is not called during creation.
    window.id = static_cast<LONG_PTR>(Key(menu));
    state.windows.emplace(handle, std::move(window));
    state.creationOrder.push_back(handle);
    return reinterpret_cast<HWND>(handle);
}

BOOL DestroyWindow(HWND window) {
    const Window* target = FindWindow(window);
    if (target == nullptr || target->destroying) return FALSE;
    std::vector<std::uintptr_t> doomed;
    SendDestroy(Key(window), doomed);
    // Entries are erased only after the whole subtree has had WM_DESTROY, so handlers can still
    // look up their parents and properties. The clean-up of creationOrder relies on this, as it
    // drops the handles no longer in the window map.
    for (std::uintptr_t gone : doomed) state.windows.erase(gone);
    std::erase_if(state.creationOrder,
                  [](std::uintptr_t handle) { return !state.windows.contains(handle); });
    // The thread's queue loses what was posted to the destroyed windows.
    std::erase_if(state.posted, [&doomed](const MSG& message) {
        return std::find(doomed.begin(), doomed.end(), Key(message.hwnd)) != doomed.end();
    });
    return TRUE;
}

HWND GetParent(HWND window) {
    const Window* target = FindWindow(window);
    return target == nullptr ? nullptr : target->parent;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    // Closing destroys the window unless its own procedure handles WM_CLOSE without passing it on.
    // Every other message is simply answered with 0.
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// Returns the value replaced. A 0 is ambiguous: it may be the old value, an unknown window or an
// unsupported index.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    Window* target = FindWindow(window);
    if (target == nullptr) return 0;
    LONG_PTR previous = 0;
    switch (index) {
        case GWLP_USERDATA:
            previous = target->userData;
            target->userData = value;
            break;
        case GWLP_ID:
            previous = target->id;
            target->id = value;
            break;
        case GWLP_WNDPROC:
            // A null procedure is refused because Deliver calls the stored pointer without testing
            // it.
            if (value == 0) return 0;
            previous = reinterpret_cast<LONG_PTR>(target->proc);
            target->proc = reinterpret_cast<WNDPROC>(value);
            break;
        default: return 0;
    }
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    const Window* target = FindWindow(window);
    if (target == nullptr) return 0;
    switch (index) {
        case GWLP_USERDATA: return target->userData;
        case GWLP_ID: return target->id;
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(target->proc);
        default: return 0;
    }
}

// user32: messages

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before delivery, so calls made by the procedure or the hooks appear after the send
    // that caused them.
    if (state.logging)
        Record({substitute::Call::SendMessage, window, message, wParam, lParam, {}, 0});
    return Deliver(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (state.logging)
        Record({substitute::Call::PostMessage, window, message, wParam, lParam, {}, 0});
    // A null window is accepted and makes a thread message, stored with a null hwnd. Posting runs
    // neither a procedure nor a hook.
    if (window != nullptr && FindWindow(window) == nullptr) return FALSE;
    state.posted.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (name == nullptr || *name == '\0') return 0;
    auto found = registeredMessages.find(name);
    if (found == registeredMessages.end())
        found = registeredMessages.emplace(name, nextRegisteredMessage++).first;
    return found->second;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    const bool anyMessage = filterMin == 0 && filterMax == 0;
    // A window of -1 asks for thread messages only, while null accepts all messages, including
    // those for windows.
    const bool threadOnly = Key(window) == static_cast<std::uintptr_t>(-1);
    for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
        if (threadOnly ? it->hwnd != nullptr : (window != nullptr && it->hwnd != window)) continue;
        if (!anyMessage && (it->message < filterMin || it->message > filterMax)) continue;
        if (message != nullptr) *message = *it;
        // The iterator is invalid after the erase, so the function must return without advancing
        // it. Without PM_REMOVE the message stays queued and the next call finds it again.
        if ((remove & PM_REMOVE) != 0) state.posted.erase(it);
        return TRUE;
    }
    return FALSE;
}

LPSTR CharLowerA(LPSTR text) {
    // A pointer whose high bits are zero carries one character in its low byte.
    if (Key(text) >> 16 == 0) {
        const char lowered = LowerCp1252(static_cast<char>(Key(text) & 0xFF));
        if (state.logging)
            Record({substitute::Call::CharLower, nullptr, 0, 0, 0,
                    std::string(1, static_cast<char>(Key(text) & 0xFF)), 0});
        // Going through unsigned char prevents sign extension: 0xC9 lowers to 0xE9, which as a
        // negative char would otherwise fill the high bits of the returned pointer.
        return reinterpret_cast<LPSTR>(
            static_cast<std::uintptr_t>(static_cast<unsigned char>(lowered)));
    }
    if (state.logging) Record({substitute::Call::CharLower, nullptr, 0, 0, 0, text, 0});
    for (char* c = text; *c != '\0'; ++c) *c = LowerCp1252(*c);
    return text;
}

// kernel32: named mappings

HANDLE CreateFileMappingA(HANDLE file, LPVOID, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name) {
    if (file != INVALID_HANDLE_VALUE || protect != PAGE_READWRITE) return nullptr;
    const std::string mappingName = name == nullptr ? std::string() : std::string(name);
    if (!mappingName.empty()) {
        // A second create of the same name opens the existing block, whatever size it asks for.
        if (std::uintptr_t existing = FindMappingByName(mappingName); existing != 0)
            return NewMappingHandle(existing, FILE_MAP_ALL_ACCESS);
    }
    const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    // An empty block is refused, so every mapping has at least one byte and a view at offset 0 is
    // always possible.
    if (size == 0 || size > (std::uint64_t{1} << 32)) return nullptr;
    const std::uintptr_t key = nextMapping++;
    Mapping& mapping = state.mappings[key];
    mapping.name = mappingName;
    mapping.size = static_cast<std::size_t>(size);
    mapping.bytes = std::make_unique<unsigned char[]>(mapping.size); // zero-filled
    return NewMappingHandle(key, FILE_MAP_ALL_ACCESS);
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
    HANDLE handle = nullptr;
    // Access without a read or write bit fails, as does an unknown name. A failed open is logged
    // too, with a null handle.
    if (name != nullptr && (access & (FILE_MAP_READ | FILE_MAP_WRITE)) != 0) {
        if (std::uintptr_t existing = FindMappingByName(name); existing != 0)
            handle = NewMappingHandle(existing, access);
    }
    substitute::LoggedCall call{
        substitute::Call::OpenFileMapping, nullptr, 0, 0, 0, LoggedName(name),
        static_cast<std::intptr_t>(access)};
    call.handle = handle;
    if (state.logging) Record(std::move(call));
    return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes) {
    unsigned char* address = nullptr;
    auto handle = state.handles.find(Key(mapping));
    const DWORD wanted = access & (FILE_MAP_READ | FILE_MAP_WRITE);
    if (handle != state.handles.end() && wanted != 0) {
        const DWORD granted = handle->second.access;
        // A request that includes writing needs a handle opened for writing; a read-only request
        // needs one opened for reading. A handle from OpenFileMappingA with FILE_MAP_READ
        // therefore cannot give a writable view.
        const bool allowed = (wanted & FILE_MAP_WRITE) != 0 ? (granted & FILE_MAP_WRITE) != 0
                                                            : (granted & wanted) != 0;
        Mapping& block = state.mappings[handle->second.mapping];
        const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
        if (allowed && offset < block.size) {
            const std::size_t available = block.size - static_cast<std::size_t>(offset);
            // Zero bytes means up to the end of the block. For a 31-byte block, offset 8 with 0
            // bytes gives 23, while asking for 24 there fails instead of being shortened.
            const std::size_t size = bytes == 0 ? available : bytes;
            if (size <= available) {
                address = block.bytes.get() + offset;
                state.views.push_back(View{address, handle->second.mapping, size, wanted});
                ++block.references;
            }
        }
    }
    substitute::LoggedCall call{substitute::Call::MapViewOfFile,   nullptr, 0, 0, 0, {},
                                static_cast<std::intptr_t>(access)};
    call.handle = address;
    if (state.logging) Record(std::move(call));
    return address;
}

BOOL UnmapViewOfFile(LPCVOID view) {
    substitute::LoggedCall call{substitute::Call::UnmapViewOfFile, nullptr, 0, 0, 0, {}, 0};
    call.handle = const_cast<void*>(view);
    if (state.logging) Record(std::move(call));
    auto found = std::find_if(state.views.begin(), state.views.end(),
                              [view](const View& entry) { return entry.address == view; });
    if (found == state.views.end()) return FALSE;
    // Copied before the erase, which invalidates found. CloseHandle does the same with its handle
    // entry.
    const std::uintptr_t mapping = found->mapping;
    state.views.erase(found);
    ReleaseMappingReference(mapping);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    substitute::LoggedCall call{substitute::Call::CloseHandle, nullptr, 0, 0, 0, {}, 0};
    call.handle = handle;
    if (state.logging) Record(std::move(call));
    auto found = state.handles.find(Key(handle));
    if (found == state.handles.end()) return FALSE;
    const std::uintptr_t mapping = found->second.mapping;
    state.handles.erase(found);
    ReleaseMappingReference(mapping);
    return TRUE;
}

namespace {

// The loaded segment of the program or of a shared library that holds byte, as Windows describes
// a module's pages.
bool ImageSegmentAt(const unsigned char* byte, MEMORY_BASIC_INFORMATION& info) {
    struct Search {
        std::uintptr_t address;
        MEMORY_BASIC_INFORMATION* info;
        bool found;
    } search{reinterpret_cast<std::uintptr_t>(byte), &info, false};
    dl_iterate_phdr(
        [](dl_phdr_info* module, std::size_t, void* data) {
            auto* sought = static_cast<Search*>(data);
            std::uintptr_t base = UINTPTR_MAX; // the module's lowest loaded address
            for (int i = 0; i < module->dlpi_phnum; ++i)
                if (module->dlpi_phdr[i].p_type == PT_LOAD)
                    base = std::min<std::uintptr_t>(base, module->dlpi_addr +
                                                              module->dlpi_phdr[i].p_vaddr);
            for (int i = 0; i < module->dlpi_phnum; ++i) {
                const auto& segment = module->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                const std::uintptr_t start = module->dlpi_addr + segment.p_vaddr;
                const std::uintptr_t end = start + segment.p_memsz;
                if (sought->address < start || sought->address >= end) continue;
                const DWORD protect = (segment.p_flags & PF_X) != 0   ? PAGE_EXECUTE_READ
                                      : (segment.p_flags & PF_W) != 0 ? PAGE_READWRITE
                                                                      : PAGE_READONLY;
                *sought->info = MEMORY_BASIC_INFORMATION{
                    reinterpret_cast<LPVOID>(sought->address & ~std::uintptr_t{0xFFF}),
                    reinterpret_cast<LPVOID>(base),
                    protect,
                    0,
                    static_cast<SIZE_T>(end - sought->address),
                    MEM_COMMIT,
                    protect,
                    MEM_IMAGE};
                sought->found = true;
                return 1;
            }
            return 0;
        },
        &search);
    return search.found;
}

} // namespace

SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T length) {
    substitute::LoggedCall call{substitute::Call::VirtualQuery, nullptr, 0, 0, 0, {}, 0};
    call.handle = const_cast<void*>(address);
    if (state.logging) Record(std::move(call));
    if (info == nullptr || length < sizeof(MEMORY_BASIC_INFORMATION)) return 0;
    const auto* byte = static_cast<const unsigned char*>(address);
    for (const View& view : state.views) {
        if (byte < view.address || byte >= view.address + view.size) continue;
        const DWORD protect = (view.access & FILE_MAP_WRITE) != 0 ? PAGE_READWRITE : PAGE_READONLY;
        *info = MEMORY_BASIC_INFORMATION{const_cast<unsigned char*>(byte),
                                         view.address,
                                         protect,
                                         0,
                                         static_cast<SIZE_T>(view.address + view.size - byte),
                                         MEM_COMMIT,
                                         protect,
                                         MEM_MAPPED};
        return sizeof(MEMORY_BASIC_INFORMATION);
    }
    return ImageSegmentAt(byte, *info) ? sizeof(MEMORY_BASIC_INFORMATION) : 0;
}

DWORD GetCurrentThreadId() {
    return SubstituteThreadId;
}

namespace substitute {

void SetLogging(bool on) {
    state.logging = on;
}
// A reference to the live log: later logged calls extend it and ClearLog empties it.
const std::vector<LoggedCall>& Log() {
    return state.log;
}
void ClearLog() {
    state.log.clear();
}

// Counts mapping handles only; windows and hooks are not in this table. Together with
// MappedViewCount it shows whether each open and map was undone.
std::size_t OpenHandleCount() {
    return state.handles.size();
}
std::size_t MappedViewCount() {
    return state.views.size();
}
std::size_t WindowCount() {
    return state.windows.size();
}
std::size_t HookCount() {
    return state.hooks->size();
}

// A copy, so inspecting it leaves the queue as it was and later posts do not change it.
std::vector<MSG> PostedMessages() {
    return {state.posted.begin(), state.posted.end()};
}

// Frees the blocks, so pointers from MapViewOfFile dangle afterwards, and windows vanish without
// WM_DESTROY. The hookFrames stack is left alone: clearing it during a dispatch would make
// FramePush pop an empty vector.
void ResetAll() {
    state.views.clear();
    state.handles.clear();
    state.mappings.clear();
    state.windows.clear();
    state.creationOrder.clear();
    state.classes.clear();
    state.hooks = std::make_shared<std::vector<HookEntry>>();
    state.posted.clear();
    state.log.clear();
    state.logging = false;
}

} // namespace substitute
