// Counts the pictures a program presents, for the comparison benchmark: preloaded (LD_PRELOAD) into
// the launcher and into RetroArch alike, it wraps glXSwapBuffers, whether the program links it
// (RetroArch) or asks for it through a glXGetProcAddress found with dlsym (SDL), and keeps the count
// in a small file that the benchmark maps too (VIGIL_SWAP_COUNTS names it; it must exist and hold a
// SwapCounts). Without the variable it only passes the swaps on.
#include <X11/Xlib.h>  // Display only
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bench/compare/swap_count.h"

namespace {

using DlsymFn = void* (*)(void*, const char*);
using SwapFn = void (*)(Display*, unsigned long);
using GetProcFn = void* (*)(const unsigned char*);

DlsymFn real_dlsym() {
    static DlsymFn f = [] {
        void* p = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (p == nullptr) p = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        return reinterpret_cast<DlsymFn>(p);
    }();
    return f;
}

SwapCounts* counts() {
    static SwapCounts* c = [] () -> SwapCounts* {
        const char* path = getenv("VIGIL_SWAP_COUNTS");
        if (path == nullptr) return nullptr;
        const int fd = open(path, O_RDWR);
        if (fd < 0) return nullptr;
        void* p = mmap(nullptr, sizeof(SwapCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return p == MAP_FAILED ? nullptr : static_cast<SwapCounts*>(p);
    }();
    return c;
}

std::atomic<SwapFn> real_swap{nullptr};
std::atomic<GetProcFn> real_get_proc{nullptr};

void counted_swap(Display* display, unsigned long drawable) {
    real_swap.load()(display, drawable);
    if (SwapCounts* c = counts()) c->swaps.fetch_add(1);
}

void* counted_get_proc(const unsigned char* name) {
    void* f = real_get_proc.load()(name);
    if (f == nullptr || std::strcmp(reinterpret_cast<const char*>(name), "glXSwapBuffers") != 0) return f;
    real_swap = reinterpret_cast<SwapFn>(f);
    return reinterpret_cast<void*>(&counted_swap);
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, unsigned long drawable) {
    if (real_swap.load() == nullptr) real_swap = reinterpret_cast<SwapFn>(real_dlsym()(RTLD_NEXT, "glXSwapBuffers"));
    counted_swap(display, drawable);
}

extern "C" void* dlsym(void* handle, const char* name) {
    void* f = real_dlsym()(handle, name);
    if (f == nullptr) return f;
    if (std::strcmp(name, "glXSwapBuffers") == 0) {
        real_swap = reinterpret_cast<SwapFn>(f);
        return reinterpret_cast<void*>(&counted_swap);
    }
    if (std::strcmp(name, "glXGetProcAddressARB") == 0 || std::strcmp(name, "glXGetProcAddress") == 0) {
        real_get_proc = reinterpret_cast<GetProcFn>(f);
        return reinterpret_cast<void*>(&counted_get_proc);
    }
    return f;
}
