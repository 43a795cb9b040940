/*
 * Binds the DCE runtime's five calls once per process and uses them to log a user in. DceLogin
 * runs setup, password validation, certification and context setting in that order, and stops at
 * the first step that fails. failed() then writes DCE's text for that step's status into the
 * caller's reason buffer. When the library or any of its calls cannot be found, a fixed message
 * takes the place of DCE's text.
 */
#include "DceLogin.h"

#include "Library.h"

#include <cstdio>

namespace
{

// Read the pointers only when bound is true.
struct DceRuntime {
    DceSetupIdentityProc setupIdentity = nullptr;
    DceValidateIdentityProc validateIdentity = nullptr;
    DceCertifyIdentityProc certifyIdentity = nullptr;
    DceSetContextProc setContext = nullptr;
    DceStatusTextProc statusText = nullptr;
    bool bound = false;
};

template <typename Proc> bool bind(HMODULE module, unsigned ordinal, Proc& proc)
{
    // The ordinal is passed as an integer name, so the export is looked up by number rather than
    // by name.
    proc = reinterpret_cast<Proc>(GetProcAddress(module, MAKEINTRESOURCE(ordinal)));
    return proc != nullptr;
}

// The runtime stays loaded for the rest of the process once its five calls are found.
const DceRuntime& runtime()
{
    // The function-local static is initialised on the first call only, so loading is tried once
    // per process even when it fails.
    static const DceRuntime dce = [] {
        DceRuntime calls;
        HMODULE module = LoadLibrary("libdce.dll");
        if (!module)
            return calls;
        // The && chain stops at the first ordinal that is not found, which leaves bound false.
        calls.bound = bind(module, DCE_ORDINAL_SETUP_IDENTITY, calls.setupIdentity) &&
                      bind(module, DCE_ORDINAL_VALIDATE_IDENTITY, calls.validateIdentity) &&
                      bind(module, DCE_ORDINAL_CERTIFY_IDENTITY, calls.certifyIdentity) &&
                      bind(module, DCE_ORDINAL_SET_CONTEXT, calls.setContext) &&
                      bind(module, DCE_ORDINAL_STATUS_TEXT, calls.statusText);
        if (!calls.bound)
            FreeLibrary(module);
        return calls;
    }();
    return dce;
}

DceLoginContext failed(const DceRuntime& dce, DceStatus status, char* reason)
{
    int textStatus = 0;
    // The status that comes back with DCE's text is not checked, so reason holds whatever text DCE
    // wrote after being emptied.
    reason[0] = '\0';
    dce.statusText(status, reason, &textStatus);
    return nullptr;
}

} // namespace

DceLoginContext DceLogin(const char* userName, const char* password, char* reason)
{
    const DceRuntime& dce = runtime();
    if (!dce.bound) {
        std::snprintf(reason, DCE_STATUS_TEXT_LENGTH, "%s",
                      "Le moteur d'exécution DCE (libdce) est introuvable.");
        return nullptr;
    }
    DceStatus status = 0;
    DceLoginContext context = nullptr;
    if (!dce.setupIdentity(userName, 0, &context, &status))
        return failed(dce, status, reason);

    DcePasswordRecord record{1, nullptr, DCE_KEY_TYPE_PLAIN, password};
    int resetPassword = 0;
    int authenticationSource = 0;
    // A nonzero authentication source counts as a failure even when the call itself succeeds.
    if (!dce.validateIdentity(context, &record, &resetPassword, &authenticationSource, &status) ||
        authenticationSource != 0)
        return failed(dce, status, reason);

    if (!dce.certifyIdentity(context, &status))
        return failed(dce, status, reason);

    // The return value is not used: the step fails only when the status is one of
    // DCE_CONTEXT_FAILURES.
    dce.setContext(context, &status);
    for (DceStatus failure : DCE_CONTEXT_FAILURES) {
        if (status == failure)
            return failed(dce, status, reason);
    }
    return context;
}
