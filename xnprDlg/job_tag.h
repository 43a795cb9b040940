// The job settings record that the port monitor fills and the job settings dialog edits. Its
// characters are 16-bit in the wide build (define XN_WIDE_CHARS: libxnprDlg, RQMMONNT) and
// 8-bit in the other (libxnprDlg95, RQMMON95); element counts are the same in both, so the
// byte layout is fixed by the character width alone. 8-bit texts are UTF-8. The caller
// allocates the record, fills it with zeros, sets what it knows and frees it.
#pragma once

#include "WinTypes.h"

#include <cstddef>

#ifdef XN_WIDE_CHARS
using JobChar = WCHAR;
#else
using JobChar = char;
#endif

struct job_tag {
    JobChar jobName[1024];
    JobChar originator[512];
    int dontShowAgain;
    int startEnabled;
    int endEnabled;
    JobChar startTime[64]; // "%H:%M:%S %m/%d/%y"
    JobChar endTime[64];
    JobChar duration[20]; // "%d:%02d", hours and minutes
    int priority;         // 1 to 100
    int hold;
    JobChar message1[4095];
    JobChar message2[4095];
    JobChar attributeFile[512];
    JobChar attributeText[512];
    JobChar miscText[512];
};

#ifdef XN_WIDE_CHARS
static_assert(sizeof(job_tag) == 22840, "wide job_tag size");
static_assert(offsetof(job_tag, originator) == 0x0800);
static_assert(offsetof(job_tag, dontShowAgain) == 0x0C00);
static_assert(offsetof(job_tag, startEnabled) == 0x0C04);
static_assert(offsetof(job_tag, endEnabled) == 0x0C08);
static_assert(offsetof(job_tag, startTime) == 0x0C0C);
static_assert(offsetof(job_tag, endTime) == 0x0C8C);
static_assert(offsetof(job_tag, duration) == 0x0D0C);
static_assert(offsetof(job_tag, priority) == 0x0D34);
static_assert(offsetof(job_tag, hold) == 0x0D38);
static_assert(offsetof(job_tag, message1) == 0x0D3C);
static_assert(offsetof(job_tag, message2) == 0x2D3A);
static_assert(offsetof(job_tag, attributeFile) == 0x4D38);
static_assert(offsetof(job_tag, attributeText) == 0x5138);
static_assert(offsetof(job_tag, miscText) == 0x5538);
#else
static_assert(sizeof(job_tag) == 11432, "8-bit job_tag size");
static_assert(offsetof(job_tag, originator) == 0x0400);
static_assert(offsetof(job_tag, dontShowAgain) == 0x0600);
static_assert(offsetof(job_tag, startEnabled) == 0x0604);
static_assert(offsetof(job_tag, endEnabled) == 0x0608);
static_assert(offsetof(job_tag, startTime) == 0x060C);
static_assert(offsetof(job_tag, endTime) == 0x064C);
static_assert(offsetof(job_tag, duration) == 0x068C);
static_assert(offsetof(job_tag, priority) == 0x06A0);
static_assert(offsetof(job_tag, hold) == 0x06A4);
static_assert(offsetof(job_tag, message1) == 0x06A8);
static_assert(offsetof(job_tag, message2) == 0x16A7);
static_assert(offsetof(job_tag, attributeFile) == 0x26A6);
static_assert(offsetof(job_tag, attributeText) == 0x28A6);
static_assert(offsetof(job_tag, miscText) == 0x2AA6);
#endif
