#pragma once

#include <clocale>
#include <string>

// Switches the C locale for one test and puts the old one back.
class ScopedLocale
{
public:
    explicit ScopedLocale (const char* name) : old (std::setlocale (LC_ALL, nullptr))
    {
        ok = std::setlocale (LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale (LC_ALL, old.c_str()); }

    ScopedLocale (const ScopedLocale&) = delete;
    ScopedLocale& operator= (const ScopedLocale&) = delete;

    bool ok = false;

private:
    std::string old;
};
