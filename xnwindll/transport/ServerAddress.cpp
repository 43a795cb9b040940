/*
 * Finds the server's host and port from a caller's binding, the environment variables and the
 * registry value "Host Name". When no host is found, configuredHost can explain why in words:
 * which variables were unset or empty, and whether the registry store is missing, empty or
 * unreadable. The port helpers accept only plain decimal ports from 1 to 65535, except
 * commandLineBinding, which reads "XN_SOCKET" with atoi.
 */
#include "ServerAddress.h"

#include "LastError.h"
#include "Registry.h"
#include "RegistryValue.h"

#include <cstdlib>
#include <filesystem>

bool ServerAddress::ofBinding(const ThinBinding* binding, Str& host, Str& port)
{
    if (!binding || !(binding->getType() == "FSTA" || binding->getType() == "FSTI"))
        return false;
    host = binding->getHost();
    port = binding->getPort();
    return true;
}

Str ServerAddress::configuredHost(Str* missing)
{
    const char* env = std::getenv("XNHOST");
    // An empty XNHOST counts as unset for the host, but the explanation still calls it empty
    // rather than not set.
    if (env && *env)
        return Str(env);
    Str host;
    const LONG rc = readRegistryValue("Host Name", host);
    // The explanation is built only when the caller asks for it and the registry gave no host
    // either, also when reading the registry failed.
    if (host.isEmpty() && missing) {
        *missing = env ? "XNHOST is empty, and " : "XNHOST is not set, and ";
        const std::string store = RegStorePath();
        // Filled by the exists check: a check that fails is taken as the store being there, so
        // only a store known to be absent gets the XN_REGISTRY hint.
        std::error_code error;
        // A read that succeeded but gave no text and a missing key or value both mean nothing is
        // set; any other code means the store could not be read.
        if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) {
            *missing += "the registry value \"Host Name\" is not set either: the registry store ";
            *missing += store.c_str();
            *missing += std::filesystem::exists(store, error) || error
                            ? " holds none"
                            : " does not exist (XN_REGISTRY names the store)";
        } else {
            *missing += "the registry store ";
            *missing += store.c_str();
            *missing += ", which may hold \"Host Name\", cannot be read (error ";
            missing->append(static_cast<int>(rc));
            *missing += ")";
            if (const std::string problem = RegLastStoreProblem(); !problem.empty()) {
                *missing += ": ";
                *missing += problem.c_str();
            }
        }
    }
    return host;
}

bool ServerAddress::portNumber(const Str& text, int& port)
{
    const char* p = text.ptr();
    long value = 0;
    // The loop stops once the value passes 65535, so it cannot overflow: "999999" stops at 99999
    // with a digit left, and "70000" ends at the terminator with 70000.
    for (; *p >= '0' && *p <= '9' && value <= 65535; ++p)
        value = value * 10 + (*p - '0');
    // Rejects trailing non-digits, empty text or a leading non-digit (nothing consumed), and 0 or
    // "00" (below 1).
    if (*p != '\0' || p == text.ptr() || value < 1 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

bool ServerAddress::environmentPortValid(Str& setting)
{
    const char* env = std::getenv("XN_SOCKET");
    int port = 0;
    // Unset counts as valid; a set value that is not a port, such as "80x" or an empty string, is
    // reported.
    if (!env || portNumber(Str(env), port))
        return true;
    setting = "XN_SOCKET=";
    setting += env;
    return false;
}

Str ServerAddress::environmentPort()
{
    const char* env = std::getenv("XN_SOCKET");
    return Str(env ? env : "");
}

bool ServerAddress::hostInEnvironment()
{
    return std::getenv("XNHOST") != nullptr;
}

ThinBinding ServerAddress::commandLineBinding()
{
    const char* port = std::getenv("XN_SOCKET");
    const char* host = std::getenv("XNHOST");
    // atoi rather than portNumber: "abc" gives 0 and "80x" gives 80, with no error.
    return ThinBinding(Str(host ? host : ""), port ? std::atoi(port) : ThinBinding::DEFAULT_PORT,
                       1);
}
