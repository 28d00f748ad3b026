// The open-file dialog on Windows: the system's common item dialog (IFileOpenDialog), shown on a
// worker thread of its own (with its own single-threaded COM apartment), whose answer goes to the
// caller's callback as UTF-8 paths, with the same answer rules as the other platforms' dialog. At
// shut-down the dialogs still showing are closed and answer with an error.
#include "platform/dialog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shobjidl.h>

namespace {

struct Filter {
    std::wstring name;
    std::wstring spec;  // "*.nes;*.zip", or "*"
};

std::wstring widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w((size_t)(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), &w[0], n);
    return w;
}

std::string narrow(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string s((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
    s.resize((size_t)n - 1);
    return s;
}

}  // namespace

// "nes;zip" -> "*.nes;*.zip"; "*" -> "*"; empty entries are dropped.
std::string platform_dialog_filter_spec(const char* pattern) {
    std::string p = pattern ? pattern : "", out;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(';', start);
        if (end == std::string::npos) end = p.size();
        std::string ext = p.substr(start, end - start);
        if (!ext.empty()) out += (out.empty() ? "" : ";") + (ext == "*" ? ext : "*." + ext);
        start = end + 1;
    }
    return out;
}

namespace {

enum class Outcome { kFailed, kCancelled, kChosen };

// The dialogs under way, for the shut-down. Never destroyed: a worker may outlive static data.
struct Running {
    std::mutex m;
    std::condition_variable cv;
    std::vector<DWORD> threads;  // workers showing a dialog (their windows belong to them)
    int workers = 0;             // workers that have not called back yet
    bool closing = false;        // no further dialog is shown; those showing answer with an error
};
Running& running() {
    static Running* r = new Running;
    return *r;
}

BOOL CALLBACK close_window(HWND window, LPARAM) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

std::string item_path(IShellItem* item) {
    std::string path;
    PWSTR name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name) {
        path = narrow(name);
        CoTaskMemFree(name);
    }
    return path;
}

Outcome run_dialog(const std::vector<Filter>& filters, const std::wstring& location, bool many,
                   std::vector<std::string>* paths, int* filter) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))))
        return Outcome::kFailed;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    if (many) options |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(options);

    std::vector<COMDLG_FILTERSPEC> specs;
    for (const Filter& f : filters) specs.push_back({f.name.c_str(), f.spec.c_str()});
    if (!specs.empty()) dialog->SetFileTypes((UINT)specs.size(), specs.data());
    if (!location.empty()) {
        IShellItem* folder = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(location.c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }

    Outcome outcome = Outcome::kFailed;
    HRESULT shown = dialog->Show(nullptr);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        outcome = Outcome::kCancelled;
    } else if (SUCCEEDED(shown)) {
        IShellItemArray* items = nullptr;
        if (SUCCEEDED(dialog->GetResults(&items))) {
            DWORD count = 0;
            items->GetCount(&count);
            for (DWORD i = 0; i < count; i++) {
                IShellItem* item = nullptr;
                if (FAILED(items->GetItemAt(i, &item))) continue;
                std::string path = item_path(item);
                item->Release();
                if (!path.empty()) paths->push_back(path);
            }
            items->Release();
            outcome = paths->empty() ? Outcome::kCancelled : Outcome::kChosen;
        }
        UINT type = 0;  // 1-based; 0 when the dialog did not say
        if (SUCCEEDED(dialog->GetFileTypeIndex(&type)) && type > 0) *filter = (int)type - 1;
    }
    dialog->Release();
    return outcome;
}

void dialog_thread(PlatformDialogCallback callback, void* userdata, std::vector<Filter> filters,
                   std::wstring location, bool many) {
    std::vector<std::string> paths;
    int filter = -1;
    Outcome outcome = Outcome::kFailed;
    Running& r = running();
    bool show;
    {
        std::lock_guard<std::mutex> hold(r.m);
        show = !r.closing;
        if (show) r.threads.push_back(GetCurrentThreadId());
    }
    if (show) {
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        if (SUCCEEDED(com)) {
            outcome = run_dialog(filters, location, many, &paths, &filter);
            CoUninitialize();
        }
        std::lock_guard<std::mutex> hold(r.m);
        for (size_t i = 0; i < r.threads.size(); i++) {
            if (r.threads[i] == GetCurrentThreadId()) {
                r.threads.erase(r.threads.begin() + (long)i);
                break;
            }
        }
        if (r.closing) outcome = Outcome::kFailed;  // closed by the shut-down, not by the player
    }
    std::vector<const char*> list;
    if (outcome == Outcome::kChosen)
        for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    callback(userdata, outcome == Outcome::kFailed ? nullptr : list.data(), filter);
    std::lock_guard<std::mutex> hold(r.m);
    r.workers--;
    r.cv.notify_all();
}

}  // namespace

void platform_show_open_file_dialog(PlatformDialogCallback callback, void* userdata,
                                    const PlatformDialogFilter* filters, int nfilters,
                                    const char* default_location, bool allow_many) {
    if (!callback) return;
    // Copied now, so the worker never reads the caller's memory.
    std::vector<Filter> copies;
    for (int i = 0; filters && i < nfilters; i++) {
        Filter f;
        f.name = widen(filters[i].name ? filters[i].name : "");
        f.spec = widen(platform_dialog_filter_spec(filters[i].pattern));
        if (!f.spec.empty()) copies.push_back(f);
    }
    std::wstring location = widen(default_location ? default_location : "");
    Running& r = running();
    {
        std::lock_guard<std::mutex> hold(r.m);
        r.workers++;
    }
    // Detached: the dialog may outlive every caller's frame; it owns all it touches but the callback.
    try {
        std::thread(dialog_thread, callback, userdata, std::move(copies), std::move(location), allow_many).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> hold(r.m);
            r.workers--;
        }
        callback(userdata, nullptr, -1);  // no thread to run it on: an error like any other
    }
}

void platform_close_file_dialogs() {
    Running& r = running();
    std::unique_lock<std::mutex> hold(r.m);
    r.closing = true;
    // Every window of a worker's thread is its dialog (or a box of it): each is asked to close,
    // again every 100 ms, as a dialog may still be coming up. A dialog slow to go is not waited for.
    for (int i = 0; i < 20 && r.workers > 0; i++) {
        for (DWORD thread : r.threads) EnumThreadWindows(thread, close_window, 0);
        r.cv.wait_for(hold, std::chrono::milliseconds(100), [&] { return r.workers == 0; });
    }
    r.closing = r.workers > 0;  // a worker still under way shows no second dialog
}
