// The job settings record of one submission: filled from what the monitor knows before the
// job settings dialog, and turned into job attributes after it.
#pragma once

#include "job_tag.h"

#include <string>

class XnJob;

// Priority 50, the job name and the originator (quotes included); every other field zero.
void fillJobTag(job_tag& tag, const std::string& jobName, const std::string& originator);

// The attribute file of one submission: the lines of the record's attribute file and its
// extra attribute text, in a file of its own in the spool directory ("temp-XXXXXX.att",
// created exclusively so that no two submissions share one). Deleted when it goes.
class AttributeFile
{
public:
    explicit AttributeFile(std::string spoolDirectory) : directory(std::move(spoolDirectory)) {}
    ~AttributeFile() { remove(); }
    AttributeFile(const AttributeFile&) = delete;
    AttributeFile& operator=(const AttributeFile&) = delete;

    // Writes a new file for the record; its path, or empty when the record gives no
    // attributes or the file cannot be made (the user is told which file failed).
    std::string write(const job_tag& tag);
    void remove();

private:
    std::string directory;
    std::string path;
};

// Sets the record's choices as unique attributes of the job, after an OK of the dialog.
void applyJobSettings(XnJob& job, const job_tag& tag, AttributeFile& attributeFile);

// Removes every attribute that the settings or a destination dialog may have set, so that a
// repeated attempt carries only what the user chose for it.
void clearAttemptAttributes(XnJob& job);

// Sets name = value as the job's only attribute of that name.
void setJobValue(XnJob& job, const char* name, const std::string& value);
