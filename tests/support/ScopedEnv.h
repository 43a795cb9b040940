#pragma once

#include <string>

// Sets (or, with a null value, removes) an environment variable for the life of the object,
// then puts back what was there before.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    bool hadOld = false;
    std::string oldValue;
};
