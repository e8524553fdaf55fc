// The native dialogs behind the dialog service: the system's file and folder choosers and message
// dialogs, modal to the window. Each runs from the loop after the page's call has returned, never
// inside a web view event.
#include "shell/win/win_shell.hpp"

#include <commctrl.h>
#include <shobjidl.h>

namespace veltrane::shell {
namespace {

// Gives the chosen item's file-system path, or nullopt when the call fails or the item has no such
// path.
std::optional<std::string> path_of(IShellItem* item) {
    LPWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path)
        return std::nullopt;
    return take_co_string(path);
}

// Runs the chooser modally over owner and returns the chosen paths, or nullopt on cancel, failure
// or no usable path; save uses the save dialog, open and open_folder the open dialog.
std::optional<std::vector<std::string>> run_chooser(HWND owner, const FileChooserRequest& request) {
    using Mode = FileChooserRequest::Mode;
    const bool save = request.mode == Mode::save;
    // One IFileDialog pointer holds either dialog, since IFileSaveDialog and IFileOpenDialog both
    // derive from IFileDialog.
    Com<IFileDialog> dialog;
    HRESULT hr =
        save ? CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileSaveDialog, reinterpret_cast<void**>(dialog.put()))
             : CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()));
    if (FAILED(hr) || !dialog)
        return std::nullopt;
    // The dialog's own options are read and extended, not replaced; FOS_FORCEFILESYSTEM keeps
    // results to items that path_of can turn into paths.
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM;
    if (request.mode == Mode::open_folder)
        options |= FOS_PICKFOLDERS;
    // Multiple selection applies only to opening, so a save request always yields at most one
    // path.
    if (request.multiple && !save)
        options |= FOS_ALLOWMULTISELECT;
    if (save)
        options |= FOS_OVERWRITEPROMPT;
    dialog->SetOptions(options);
    if (!request.title.empty())
        dialog->SetTitle(widen(request.title).c_str());
    // A start folder takes precedence over a save name: when both are set, only the folder is
    // applied. A folder that cannot be parsed is ignored, and the dialog opens where it would by
    // default.
    if (request.start_folder) {
        Com<IShellItem> folder;
        if (SUCCEEDED(SHCreateItemFromParsingName(widen(*request.start_folder).c_str(), nullptr,
                                                  IID_IShellItem,
                                                  reinterpret_cast<void**>(folder.put()))))
            dialog->SetFolder(folder.get());
    } else if (request.save_name) {
        dialog->SetFileName(widen(*request.save_name).c_str());
    }
    // Show fails on cancel as well as on error, so both end as nullopt.
    if (FAILED(dialog->Show(owner)))
        return std::nullopt; // cancelled, or no dialog could be shown

    std::vector<std::string> paths;
    if (save) {
        Com<IShellItem> item;
        if (SUCCEEDED(dialog->GetResult(item.put())) && item)
            if (auto p = path_of(item.get()))
                paths.push_back(*p);
    } else {
        // Several results come only through IFileOpenDialog, so the open case queries it; items
        // without a file-system path are skipped instead of failing the whole answer.
        auto open = dialog.query<IFileOpenDialog>(IID_IFileOpenDialog);
        Com<IShellItemArray> items;
        if (open && SUCCEEDED(open->GetResults(items.put())) && items) {
            DWORD count = 0;
            items->GetCount(&count);
            for (DWORD i = 0; i < count; ++i) {
                Com<IShellItem> item;
                if (SUCCEEDED(items->GetItemAt(i, item.put())) && item)
                    if (auto p = path_of(item.get()))
                        paths.push_back(*p);
            }
        }
    }
    // No usable path is reported the same way as a cancel.
    if (paths.empty())
        return std::nullopt;
    return paths;
}

// The buttons' ids in the task dialog.
constexpr int decline_button = 100, accept_button = 101;

// Returns true only when the accept button is pressed; acknowledge shows the accept button alone,
// and every other button set puts a decline button before it.
bool run_message(HWND owner, const MessageRequest& request) {
    using Buttons = MessageRequest::Buttons;
    // These wide strings live in locals because the button entries and the config only point into
    // them until TaskDialogIndirect returns.
    const std::wstring title = widen(request.title), message = widen(request.message),
                       detail = widen(request.detail), accept = widen(request.accept_label),
                       decline = widen(request.decline_label);
    std::vector<TASKDIALOG_BUTTON> buttons;
    if (request.buttons != Buttons::acknowledge)
        buttons.push_back({decline_button, decline.c_str()});
    buttons.push_back({accept_button, accept.c_str()});

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
    // Escape and the close box can dismiss the dialog only when there is a decline button; the id
    // returned then differs from accept_button, so it counts as a decline.
    if (request.buttons != Buttons::acknowledge)
        config.dwFlags |= TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = title.c_str();
    config.pszMainInstruction = message.c_str();
    config.pszContent = detail.empty() ? nullptr : detail.c_str();
    config.pszMainIcon = request.kind == MessageRequest::Kind::error     ? TD_ERROR_ICON
                         : request.kind == MessageRequest::Kind::warning ? TD_WARNING_ICON
                                                                         : TD_INFORMATION_ICON;
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    // Enter presses accept.
    config.nDefaultButton = accept_button;
    int pressed = 0;
    // If the task dialog cannot be shown, a plain message box takes its place.
    if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr)))
        return pressed == accept_button;

    // Without the task dialog: the standard buttons, in the same roles.
    std::wstring text = detail.empty() ? message : message + L"\n\n" + detail;
    // The custom labels are lost here: yes_no and ok_cancel map to the standard pairs, and any
    // other set maps to a lone OK.
    UINT type = request.buttons == Buttons::yes_no      ? MB_YESNO
                : request.buttons == Buttons::ok_cancel ? MB_OKCANCEL
                                                        : MB_OK;
    type |= request.kind == MessageRequest::Kind::error     ? MB_ICONERROR
            : request.kind == MessageRequest::Kind::warning ? MB_ICONWARNING
                                                            : MB_ICONINFORMATION;
    int answer = MessageBoxW(owner, text.c_str(), title.c_str(), type);
    // IDOK and IDYES are the accept role; IDNO, IDCANCEL or a closed box count as declining.
    return answer == IDOK || answer == IDYES;
}

} // namespace

// The chooser runs later from the main loop through run_on_main, so the page's call returns first;
// request is copied into the job by the by-value capture, while this must outlive the job.
void WinShell::choose_files(const FileChooserRequest& request,
                            std::function<void(std::optional<std::vector<std::string>>)> done) {
    run_on_main([this, request, done = std::move(done)] { done(run_chooser(window, request)); });
}

// Message dialogs are deferred the same way; done receives true only when accept was pressed.
void WinShell::show_message(const MessageRequest& request, std::function<void(bool)> done) {
    run_on_main([this, request, done = std::move(done)] { done(run_message(window, request)); });
}

} // namespace veltrane::shell
