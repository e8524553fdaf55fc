// The loader's exports, as the host finds them with GetProcAddress, and the process's start and
// end in the log.
#include "web_view.hpp"

#include <objbase.h>

#include <sstream>
#include <vector>

using namespace veltrane::webview_standin;

namespace {

// The numbers of a dotted version; missing parts count as zero.
std::vector<unsigned long> version_parts(const wchar_t* version) {
    // Splits at each dot and parses each piece in base 10; a piece that is not a number gives 0,
    // and a null version gives an empty list. "120.0.2210.91" gives {120, 0, 2210, 91}.
    std::vector<unsigned long> parts;
    std::wstringstream in(version ? version : L"");
    std::wstring part;
    while (std::getline(in, part, L'.'))
        parts.push_back(std::wcstoul(part.c_str(), nullptr, 10));
    return parts;
}

// The version the script gives, or the default; null when the script says there is no runtime.
std::optional<std::wstring> installed_version() {
    auto script = read_script();
    // A key that is present but null means no runtime; a missing key means the default version.
    if (script.contains("browser_version") && script["browser_version"].is_null())
        return std::nullopt;
    return wide(script.value("browser_version", std::string(default_browser_version)));
}

std::string
option_text(ICoreWebView2EnvironmentOptions* options,
            HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
    // Calls the getter through the member pointer. On failure the result is "failed " followed by
    // the error text. CoTaskMemFree runs in both cases and takes null when nothing was returned.
    LPWSTR value = nullptr;
    HRESULT result = (options->*get)(&value);
    std::string text = SUCCEEDED(result) ? utf8(value) : "failed " + hresult_text(result);
    CoTaskMemFree(value);
    return text;
}

nlohmann::json options_json(ICoreWebView2EnvironmentOptions* options) {
    // No options are recorded as JSON null.
    if (!options)
        return nullptr;
    BOOL single_sign_on = FALSE;
    // If this getter fails, its error text is recorded in place of the flag.
    HRESULT sso = options->get_AllowSingleSignOnUsingOSPrimaryAccount(&single_sign_on);
    return {
        {"additional_browser_arguments",
         option_text(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments)},
        {"language", option_text(options, &ICoreWebView2EnvironmentOptions::get_Language)},
        {"target_compatible_browser_version",
         option_text(options,
                     &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion)},
        {"allow_single_sign_on", SUCCEEDED(sso) ? nlohmann::json(single_sign_on != FALSE)
                                                : nlohmann::json(hresult_text(sso))}};
}

// Reports the calling thread's COM apartment: "none" when the query fails, "single-threaded" for
// an STA or the main STA, and "multi-threaded" for every other type.
std::string apartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "single-threaded" : "multi-threaded";
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // On detach, a non-null reserved means the process is ending, not that the library is being
    // unloaded.
    if (reason == DLL_PROCESS_ATTACH)
        append_record({{"event", "ProcessAttach"}, {"command_line", utf8(GetCommandLineW())}});
    else if (reason == DLL_PROCESS_DETACH)
        append_record({{"event", "ProcessDetach"}, {"process_ending", reserved != nullptr}});
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Every call starts a new session, and the call is recorded before the handler check, so a
    // call with a null handler still shows in the log.
    auto session = Session::start();
    session->record(
        {{"call", "CreateCoreWebView2EnvironmentWithOptions"},
         {"browser_folder", browser_folder ? nlohmann::json(utf8(browser_folder)) : nullptr},
         {"user_data_folder", user_data_folder ? nlohmann::json(utf8(user_data_folder)) : nullptr},
         {"options", options_json(options)},
         {"apartment", apartment()},
         {"thread", GetCurrentThreadId()}});
    if (!handler)
        return E_POINTER;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> done(handler);
    const auto& script = session->script();
    // When the script sets environment_error, the export still returns S_OK, and the error reaches
    // the handler only later, with a null environment.
    if (script.contains("environment_error")) {
        auto error = static_cast<HRESULT>(script["environment_error"].get<long long>());
        session->post([done, error] { done->Invoke(error, nullptr); });
        return S_OK;
    }
    // A null user data folder is stored as an empty string.
    auto environment = make<Environment>(session, user_data_folder ? user_data_folder : L"");
    session->post([done, environment] { done->Invoke(S_OK, environment.get()); });
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Forwards with no folders and no options, so it is recorded the same way as the full call.
    return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder, LPWSTR* version) {
    // Reads the script directly without starting a session, and records the call through
    // append_record.
    auto installed = installed_version();
    append_record(
        {{"call", "GetAvailableCoreWebView2BrowserVersionString"},
         {"browser_folder", browser_folder ? nlohmann::json(utf8(browser_folder)) : nullptr},
         {"version", installed ? nlohmann::json(utf8(*installed)) : nullptr}});
    if (!version)
        return E_POINTER;
    *version = nullptr;
    // With no runtime, the out pointer stays null and the file-not-found error is returned.
    if (!installed)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *version = copy_text(*installed);
    return *version ? S_OK : E_OUTOFMEMORY;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
    append_record({{"call", "CompareBrowserVersions"},
                   {"version1", utf8(version1)},
                   {"version2", utf8(version2)}});
    // Any null argument fails before parsing.
    if (!result || !version1 || !version2)
        return E_INVALIDARG;
    auto a = version_parts(version1), b = version_parts(version2);
    a.resize(std::max(a.size(), b.size()));
    b.resize(a.size());
    *result = a < b ? -1 : (a > b ? 1 : 0);
    return S_OK;
}
