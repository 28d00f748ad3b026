// The open-file dialog on Windows: the system's common item dialog (IFileOpenDialog), owned by the
// launcher's window, shown on the core's worker thread (dialog_core.cpp) in a single-threaded COM
// apartment of its own. At shut-down its windows are asked to close.
#include "platform/dialog_core.h"

#include "platform/text.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shobjidl.h>

// A worker showing a dialog: every window of its thread is that dialog (or a box of it).
struct DialogShown {
    DWORD thread = 0;
};

namespace {

BOOL CALLBACK close_window(HWND window, LPARAM) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

std::string item_path(IShellItem* item) {
    std::string path;
    PWSTR name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name) {
        path = platform_utf8(name);
        CoTaskMemFree(name);
    }
    return path;
}

DialogOutcome run_dialog(const DialogRequest& request, std::vector<std::string>* paths, int* filter) {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog))))
        return DialogOutcome::kFailed;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    if (request.many) options |= FOS_ALLOWMULTISELECT;
    dialog->SetOptions(options);

    // The file types: "ROM (.nes, .zip)" with "*.nes;*.zip"; the texts live until the dialog ends.
    std::vector<std::wstring> texts;
    for (const DialogFilter& f : request.filters) {
        texts.push_back(platform_utf16(f.name));
        texts.push_back(platform_utf16(dialog_join(f.globs, ";")));
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (size_t i = 0; i + 1 < texts.size(); i += 2) specs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    if (!specs.empty()) dialog->SetFileTypes((UINT)specs.size(), specs.data());
    if (!request.location.empty()) {
        IShellItem* folder = nullptr;
        if (SUCCEEDED(SHCreateItemFromParsingName(platform_utf16(request.location).c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder)))) {
            dialog->SetFolder(folder);
            folder->Release();
        }
    }

    DialogOutcome outcome = DialogOutcome::kFailed;
    HRESULT shown = dialog->Show(static_cast<HWND>(request.parent));
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        outcome = DialogOutcome::kCancelled;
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
            outcome = paths->empty() ? DialogOutcome::kCancelled : DialogOutcome::kChosen;
        }
        UINT type = 0;  // 1-based; 0 when the dialog did not say
        if (SUCCEEDED(dialog->GetFileTypeIndex(&type)) && type > 0) *filter = (int)type - 1;
    }
    dialog->Release();
    return outcome;
}

}  // namespace

void* dialog_parent_handle(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
    return info.info.win.window;
}

DialogOutcome dialog_show(const DialogRequest& request, std::vector<std::string>* paths, int* filter) {
    DialogShown shown;
    shown.thread = GetCurrentThreadId();
    if (dialog_start_listed(&shown, [] { return true; }) != DialogStart::kStarted) return DialogOutcome::kFailed;
    DialogOutcome outcome = DialogOutcome::kFailed;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (SUCCEEDED(com)) {
        outcome = run_dialog(request, paths, filter);
        CoUninitialize();
    }
    dialog_unlist(&shown);
    return outcome;
}

// Asked again every 100 ms by the core, as the dialog may still be coming up. The shut-down's
// thread owns the parent window, which a closing dialog enables again through messages sent to it:
// they are delivered here, as the core waits without a message loop.
void dialog_ask_to_close(DialogShown* shown) {
    EnumThreadWindows(shown->thread, close_window, 0);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
}
