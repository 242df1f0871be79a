// Our own stand-in for the part of user32 and kernel32 that the library and the host programs call,
// for machines without Windows. Windows, window procedures, properties, hooks, a posted-message
// queue and named mappings all live in this process. Declarations follow the documented Win32
// signatures for 64-bit Windows; nothing here is taken from Windows' own headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HWND__;
using HWND = HWND__*;
using HANDLE = void*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HHOOK__;
using HHOOK = HHOOK__*;
struct HMENU__;
using HMENU = HMENU__*;

using BOOL = int;
using BYTE = unsigned char;
using WORD = unsigned short;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using SIZE_T = std::size_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using ATOM = unsigned short;

#define WINAPI
#define CALLBACK
#define APIENTRY

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_USER = 0x0400;

constexpr int HC_ACTION = 0;
constexpr int WH_CALLWNDPROCRET = 12;
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD MEM_COMMIT = 0x1000;
constexpr DWORD MEM_MAPPED = 0x40000;
constexpr DWORD MEM_IMAGE = 0x1000000;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;
constexpr DWORD PAGE_EXECUTE_WRITECOPY = 0x80;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

struct CWPRETSTRUCT {
    LRESULT lResult;
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct MEMORY_BASIC_INFORMATION {
    LPVOID BaseAddress;
    LPVOID AllocationBase;
    DWORD AllocationProtect;
    WORD PartitionId;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    void* hIcon;
    void* hCursor;
    void* hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// user32
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
HANDLE GetPropA(HWND window, LPCSTR name);
BOOL SetPropA(HWND window, LPCSTR name, HANDLE value);
HANDLE RemovePropA(HWND window, LPCSTR name);
BOOL IsWindow(HWND window);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same number for the same name (without regard to ASCII case), from 0xC000 up; 0 for no name.
UINT RegisterWindowMessageA(LPCSTR name);
LPSTR CharLowerA(LPSTR text);
ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
BOOL DestroyWindow(HWND window);
HWND GetParent(HWND window);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND window, int index);
HHOOK SetWindowsHookExA(int hookType, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);

// kernel32
HANDLE CreateFileMappingA(HANDLE file, LPVOID security, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL UnmapViewOfFile(LPCVOID view);
BOOL CloseHandle(HANDLE handle);
// For a mapped view: RegionSize is the number of bytes from the address to the view's end, so a
// reader can tell how much of a small mapping it may copy. For a loaded module's segment (the
// program's or a shared library's): MEM_IMAGE, committed, PAGE_EXECUTE_READ for code and
// PAGE_READONLY or PAGE_READWRITE for data, RegionSize to the segment's end. Anything else:
// returns 0.
SIZE_T VirtualQuery(LPCVOID address, MEMORY_BASIC_INFORMATION* info, SIZE_T length);
DWORD GetCurrentThreadId();

// What only the substitute offers: a switchable log of the calls the library makes, and counts
// that let tests see leaked handles and views.
namespace substitute {

enum class Call {
    SendMessage,
    PostMessage,
    GetProp,
    SetProp,
    IsWindow,
    OpenFileMapping,
    MapViewOfFile,
    UnmapViewOfFile,
    CloseHandle,
    CallNextHookEx,
    CharLower,
    VirtualQuery,
};

struct LoggedCall {
    Call call;
    HWND window = nullptr; // target window, where the call has one
    UINT message = 0;      // SendMessage / PostMessage
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string name;        // property or mapping name; for CharLower the text before lowering
    std::intptr_t value = 0; // property value read or written; access flags for mappings;
                             // IsWindow's result
    HANDLE handle = nullptr; // mapping handle, or view address for MapViewOfFile (its result),
                             // UnmapViewOfFile and VirtualQuery
};

void SetLogging(bool on);
const std::vector<LoggedCall>& Log();
void ClearLog();

std::size_t OpenHandleCount(); // mapping handles open (created or opened) and not closed
std::size_t MappedViewCount(); // views mapped and not unmapped
std::size_t WindowCount();     // windows created and not destroyed
std::size_t HookCount();       // hooks installed and not removed

// The posted-message queue, oldest first, without draining it.
std::vector<MSG> PostedMessages();

// Every window, hook, mapping, queued message and log entry goes; for a fresh start in a test.
void ResetAll();

} // namespace substitute
