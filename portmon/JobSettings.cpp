/*
 * Turns a job_tag record into unique attributes of a job. fillJobTag prepares the record before
 * the settings dialog. applyJobSettings runs after it: it sets each chosen value with setJobValue,
 * which makes the value the only one of its name. AttributeFile::write builds the attribute file
 * whose path becomes one more attribute. clearAttemptAttributes removes the names a previous
 * attempt may have set.
 */
#include "JobSettings.h"

#include "AttributeString.h"
#include "JobText.h"
#include "Messages.h"
#include "MonitorText.h"
#include "Str.h"
#include "TempFile.h"
#include "XnJob.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace
{

// A priority equal to this one is left out of the job's attributes.
const int DEFAULT_PRIORITY = 50;
// Longer lines of the listed attribute file are split: a 1200-character line becomes lines of 511,
// 511 and 178; an empty line still gives one empty line, because the loop body runs at least once.
const size_t LINE_CHARACTERS = 511;
const char* const ATTRIBUTE_FILE = "1.3.57.0.4.3.3.999.10";

// What the settings and the destination dialogs may set, each as the job's only value.
const char* const ATTEMPT_ATTRIBUTES[] = {
    "1.0.10175.1.3.1.34",   "1.0.10175.1.3.1.37",   "1.0.10175.1.3.1.38",   "1.0.10175.1.3.1.32",
    "1.0.10175.1.3.1.35",   "1.0.10175.1.3.1.4",    "1.0.10175.1.3.1.39",   ATTRIBUTE_FILE,
    "1.3.57.0.4.3.3.15.0",  "1.3.57.0.4.3.3.2.141", "1.3.57.0.4.3.3.2.140", "1.3.57.0.4.3.3.2.138",
    "1.3.57.0.4.3.3.2.135", "1.3.57.0.4.3.3.2.137", "1.3.57.0.4.3.3.2.136", "1.3.57.0.4.3.3.2.139",
    "1.3.57.0.4.3.3.15.60"};

// A field's text in 8-bit form through the OEM code page.
template <size_t N> std::string text(const JobChar (&field)[N])
{
    return TCHARToMBCSCodePageB(fieldText(field).c_str());
}

} // namespace

void fillJobTag(job_tag& tag, const std::string& jobName, const std::string& originator)
{
    // Zeroing first leaves every flag off and every text field empty, so applyJobSettings sets
    // nothing for them.
    std::memset(&tag, 0, sizeof tag);
    tag.priority = DEFAULT_PRIORITY;
    copyToField(tag.jobName, jobText(jobName));
    copyToField(tag.originator, jobText(originator));
}

void setJobValue(XnJob& job, const char* name, const std::string& value)
{
    AttributeString attribute;
    attribute.setName(Str(name));
    attribute.push(Str(value.c_str()));
    job.setUniqueAttribute(attribute);
}

std::string AttributeFile::write(const job_tag& tag)
{
    // Deletes the file of an earlier write of this object and clears path, so every early return
    // below leaves no file and an empty path.
    remove();
    const std::string listed = text(tag.attributeFile);
    const std::string extra = text(tag.attributeText);
    if (listed.empty() && extra.empty())
        return {};
    std::string made;
    if (directory.empty() || !CreateTempFileIn(directory, "temp-", ".att", made)) {
        DisplaySubmissionMessage(336, made.c_str());
        return {};
    }
    path = made;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!listed.empty()) {
        std::ifstream in(listed, std::ios::binary);
        // A listed file that cannot be read is reported, but the extra text is still written.
        if (!in)
            DisplaySubmissionMessage(336, listed.c_str());
        std::string line;
        while (std::getline(in, line)) {
            // Drops the carriage return of CR-LF lines, so the output has plain line feeds.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A longer line goes on as the next one, as a line buffer of that size reads it.
            size_t at = 0;
            do {
                out << line.substr(at, LINE_CHARACTERS) << '\n';
                at += LINE_CHARACTERS;
            } while (at < line.size());
        }
    }
    // The extra text goes out as it stands; no line feed is added after it.
    out << extra;
    out.close();
    // The stream state after close also covers failed writes. On failure the partial file is
    // deleted and an empty path returned, so no attribute names it.
    if (!out) {
        DisplaySubmissionMessage(336, path.c_str());
        remove();
        return {};
    }
    return path;
}

void AttributeFile::remove()
{
    // The delete result is not checked; path is cleared either way.
    if (!path.empty())
        DeleteFileA(path.c_str());
    path.clear();
}

// The job name is always set. Every other attribute is set only when the record chose it. The
// attribute file is rewritten on each call.
void applyJobSettings(XnJob& job, const job_tag& tag, AttributeFile& attributeFile)
{
    setJobValue(job, "1.0.10175.1.3.1.1", text(tag.jobName));
    if (tag.startEnabled)
        setJobValue(job, "1.0.10175.1.3.1.34", text(tag.startTime));
    if (tag.endEnabled)
        setJobValue(job, "1.0.10175.1.3.1.37", text(tag.endTime));
    if (!text(tag.duration).empty())
        setJobValue(job, "1.0.10175.1.3.1.38", text(tag.duration));
    if (tag.hold)
        setJobValue(job, "1.0.10175.1.3.1.32", "1.3.57.0.4.3.6.999.6");
    if (tag.priority != DEFAULT_PRIORITY)
        setJobValue(job, "1.0.10175.1.3.1.35", std::to_string(tag.priority));
    if (!text(tag.message1).empty())
        setJobValue(job, "1.0.10175.1.3.1.4", text(tag.message1));
    if (!text(tag.message2).empty())
        setJobValue(job, "1.0.10175.1.3.1.39", text(tag.message2));
    const std::string file = attributeFile.write(tag);
    if (!file.empty())
        setJobValue(job, ATTRIBUTE_FILE, file);
    if (!text(tag.miscText).empty())
        setJobValue(job, "1.3.57.0.4.3.3.15.0", text(tag.miscText));
}

// The job name is not in the list; applyJobSettings replaces it on every attempt.
void clearAttemptAttributes(XnJob& job)
{
    for (const char* name : ATTEMPT_ATTRIBUTES)
        job.deleteAttribute(Str(name));
}
