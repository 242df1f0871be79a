// A DLL the export check must refuse: a second export, and the C++ runtime taken from its DLLs
// instead of linked in.
#include <string>

extern "C" __declspec(dllexport) long long WndProc(int code, unsigned long long, long long) {
    return static_cast<long long>(std::to_string(code).size());
}

extern "C" __declspec(dllexport) int Helper() {
    return 1;
}
