// Text of the build's width for the job settings pages: the pages hold their texts as
// JobString, the desktop layer exchanges them as UTF-8 (8-bit build) or UTF-16 (wide build).
#pragma once

#include "job_tag.h"

#include <string>

using JobString = std::basic_string<JobChar>;

// Copies text into a record field of count characters, cut at a character boundary so that
// it always ends within the field.
void copyToField(JobChar* field, size_t count, const JobString& text);
template <size_t N>
void copyToField(JobChar (&field)[N], const JobString& text)
{
    copyToField(field, N, text);
}

// A field's text up to its terminator (or its end, when it has none).
template <size_t N>
JobString fieldText(const JobChar (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n])
        ++n;
    return JobString(field, n);
}

JobString jobText(const std::string& utf8);
std::string utf8Text(const JobString& text);
std::u16string utf16Text(const JobString& text);

// "InstallPath" of the configuration key; empty when the key or value is missing.
std::string installPath();
