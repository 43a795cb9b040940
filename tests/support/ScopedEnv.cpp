/*
 * Saves whether the variable existed and its value, so the destructor can put it back or remove
 * it.
 */
#include "ScopedEnv.h"

#include <cstdlib>

ScopedEnv::ScopedEnv(const char* name, const char* value) : name(name)
{
    const char* old = std::getenv(name);
    hadOld = old != nullptr;
    if (hadOld)
        oldValue = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (hadOld)
        setenv(name.c_str(), oldValue.c_str(), 1);
    else
        unsetenv(name.c_str());
}
