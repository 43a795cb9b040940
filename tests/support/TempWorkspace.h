#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ScopedEnv.h"

// A fresh temporary directory for one test, removed with its contents afterwards, plus the
// environment variables the test changed, put back as they were.
class TempWorkspace
{
public:
    TempWorkspace();
    ~TempWorkspace();
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    const std::string& dir() const { return root; }
    std::string path(const std::string& name) const { return root + "/" + name; }

    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const; // empty when missing
    bool exists(const std::string& name) const;
    std::vector<std::string> lines(const std::string& name) const;

    // Sets (or with a null value unsets) a variable until the workspace goes.
    void setEnv(const char* name, const char* value);

private:
    std::string root;
    std::vector<std::unique_ptr<ScopedEnv>> changedEnv; // put back last first
};
