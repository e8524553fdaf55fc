// The refresh token in the Windows Credential Manager: one generic credential of the user,
// stored on this computer only.
#include "shell/win/win_shell.hpp"

#include <wincred.h>

namespace veltrane::shell {
namespace {

// The credential's target name; load, save and clear all address this one generic credential, so a
// save replaces the token stored before instead of adding a second one.
constexpr const wchar_t* token_target = L"com.veltrane.launcher/refresh_token";

SecretResult load() {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(token_target, CRED_TYPE_GENERIC, 0, &credential)) {
        DWORD error = GetLastError();
        // No stored credential is not a failure: load answers an empty optional, so a caller can
        // tell "nothing stored" apart from a read error.
        if (error == ERROR_NOT_FOUND)
            return std::optional<std::string>{};
        return std::unexpected("the Credential Manager cannot read the token: " +
                               system_message(error));
    }
    // The blob is taken byte for byte, its length from CredentialBlobSize rather than a
    // terminator, so exactly the bytes that save wrote come back.
    std::string token(reinterpret_cast<const char*>(credential->CredentialBlob),
                      credential->CredentialBlobSize);
    CredFree(credential);
    return token;
}

SecretResult save(const std::string& token) {
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<LPWSTR>(token_target);
    credential.CredentialBlobSize = static_cast<DWORD>(token.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(token.data()));
    // CRED_PERSIST_LOCAL_MACHINE keeps the credential for this user across logons, on this
    // computer only.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0))
        return std::unexpected("the Credential Manager cannot store the token: " +
                               system_message(GetLastError()));
    // Success answers an empty optional; only load ever carries a token.
    return std::optional<std::string>{};
}

SecretResult clear() {
    // Deleting a credential that is not there counts as success, so clearing twice is harmless.
    if (!CredDeleteW(token_target, CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND)
        return std::unexpected("the Credential Manager cannot remove the token: " +
                               system_message(GetLastError()));
    return std::optional<std::string>{};
}

} // namespace

// Each operation runs on the calling thread and calls done before this returns.
void WinShell::secret(SecretOperation operation, const std::string& token,
                      std::function<void(SecretResult)> done) {
    switch (operation) {
    case SecretOperation::load:
        done(load());
        return;
    case SecretOperation::save:
        done(save(token));
        return;
    case SecretOperation::clear:
        done(clear());
        return;
    }
}

} // namespace veltrane::shell
