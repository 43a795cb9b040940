/*
 * Shows the monitor's messages through showMonitorBox, with texts from the resource library and
 * inserts placed into their formats by formatMessage. Port-dialog messages go out owned by a
 * window. Submission messages also update a per-thread report: the one-line text of the last
 * message and whether a person saw it, while a daemon's or server's answer is noted separately.
 * startSubmissionReport empties that report, so a submission calls it before its first message and
 * reads submissionReport afterwards.
 */
#include "Messages.h"

#include "CTrace.h"
#include "CodePage.h"
#include "Library.h"
#include "MonitorBox.h"
#include "MonitorMain.h"
#include "MonitorText.h"

namespace
{

const char* const SUBMISSION_CAPTION = "Lumaset Vuzedi";
const int TEXT_BYTES = 512;

// One report per thread, so submissions on different threads never overwrite each other's text; it
// stays until startSubmissionReport or the next note.
thread_local SubmissionReport report;

// A message's text on one line, as a report carries it: line breaks and tabs become blanks,
// runs of blanks one.
std::string oneLine(const std::string& text)
{
    std::string line;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !line.empty())
            line += ' ';
        blank = false;
        line += c;
    }
    return line;
}

void showSubmissionBox(unsigned id, const std::string& text)
{
    // The report's shown flag comes from the box's answer: 0 means nobody could see it, any other
    // answer counts as seen.
    const int answer = showMonitorBox(nullptr, id, text, SUBMISSION_CAPTION, SubmissionBox);
    report.text = oneLine(text);
    report.shown = answer != 0;
}

} // namespace

bool loadText(unsigned id, std::string& text)
{
    // Room for TEXT_BYTES characters plus the terminator; a LoadString count of 0 or less is taken
    // as no such string.
    char buf[TEXT_BYTES + 1] = {};
    if (!resourceModule || LoadString(resourceModule, id, buf, sizeof buf) <= 0)
        return false;
    text = buf;
    return true;
}

std::string formatMessage(const std::string& format, const std::vector<std::string>& inserts)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' that ends the format is copied as it is.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // A size letter is skipped only when a character follows it; an 'h' or 'l' at the very end
        // reaches the plain copy below.
        if ((format[j] == 'h' || format[j] == 'l') && j + 1 < format.size())
            ++j;
        if (format[j] == 's' || format[j] == 'd') {
            // A missing insert gives empty text, yet next still advances: "%s of %d" with inserts
            // {"x"} gives "x of ".
            if (next < inserts.size())
                out += inserts[next];
            ++next;
            i = j;
            continue;
        }
        // Any other directive, such as "%x", keeps its '%', and the following character is copied
        // on the next pass.
        out += format[i];
    }
    return out;
}

void DisplayMessage(HWND owner, unsigned id, const std::vector<std::string>& inserts)
{
    CTrace trace("DisplayMessage", "LUMN");
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("id:", id);
    std::string format, caption;
    // Caption string 100 must load too; if either fails, no box is shown.
    if (!loadText(id, format) || !loadText(100, caption))
        return;
    showMonitorBox(owner, id, formatMessage(format, inserts), caption, PortDialogBox);
}

void DisplaySubmissionMessage(unsigned id, const char* insert1, const char* insert2,
                              const std::string& cause)
{
    CTrace trace("DisplayMessage", "LUMN");
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("id:", id);
    std::string format;
    if (!loadText(id, format))
        return;
#ifdef UNICODE
    // The NT build's round trip of the loaded text through the ANSI and the OEM code page.
    format = TCHARToMBCSCodePageB(MBCSToTCHARCodePageA(format.c_str()).c_str());
#endif
    // The limit binds the loaded text; a long insert (a server's message) is cut at a character
    // boundary, so the text around it, its end included, always shows whole.
    std::vector<std::string> inserts;
    for (const char* insert : {insert1, insert2}) {
        std::string text = insert ? insert : "";
        // Only an insert longer than TEXT_BYTES is cut, to the length Utf8Boundary gives for that
        // limit.
        if (text.size() > TEXT_BYTES)
            text.resize(Utf8Boundary(text.data(), text.size(), TEXT_BYTES));
        inserts.push_back(text);
    }
    // The cause is joined after one blank, and only when it isn't empty.
    showSubmissionBox(id, formatMessage(format, inserts) + (cause.empty() ? "" : " " + cause));
}

void DisplaySubmissionText(const std::string& text)
{
    // Id 0 marks a text of the monitor's own for showMonitorBox.
    showSubmissionBox(0, text);
}

void startSubmissionReport()
{
    report = SubmissionReport();
}

const SubmissionReport& submissionReport()
{
    return report;
}

void noteSubmissionReason(const std::string& text)
{
    report.text = oneLine(text);
    // Marked unseen, since no box carried the text.
    report.shown = false;
}

void noteSubmissionAnswer(const std::string& text)
{
    report.answer = oneLine(text);
}
