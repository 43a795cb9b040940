#include "ServerAddress.h"

#include "RegistryValue.h"

#include <cstdlib>

bool ServerAddress::ofBinding(const ThinBinding* binding, Str& host, Str& port)
{
    if (!binding || !(binding->getType() == "FSTA" || binding->getType() == "FSTI"))
        return false;
    host = binding->getHost();
    port = binding->getPort();
    return true;
}

Str ServerAddress::configuredHost()
{
    const char* env = std::getenv("XNHOST");
    return env && *env ? Str(env) : getRegistryValue("Host Name");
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
    return ThinBinding(Str(host ? host : ""), port ? std::atoi(port) : ThinBinding::DEFAULT_PORT,
                       1);
}
