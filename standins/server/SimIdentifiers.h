// The identifiers that more than one part of the simulator reads or writes: the job class, job
// and document attributes, the request options that travel as attributes, and the truth value.
// Those the client sends or reads are the library's own.
#pragma once

#include "RequestAttributes.h"
#include "XnJob.h"

namespace xnsim::ids
{

inline constexpr const char* JOB = XnJob::CLASS_OID;
using ::JOB_ID;
// The identifier a job creation answers with besides JOB_ID; the Java bridge names the job by it.
inline constexpr const char* JOB_CREATED_ID = "1.0.10175.1.3.1.7";
inline constexpr const char* JOB_NAME = "1.0.10175.1.3.1.1";
inline constexpr const char* JOB_ORIGINATOR = "1.0.10175.1.3.1.2";
// The job's owner, whom the job list compares with its user before it changes a job.
inline constexpr const char* JOB_OWNER = "1.0.10175.1.3.1.3";
inline constexpr const char* JOB_HOLD = "1.0.10175.1.3.1.32";
using ::JOB_PRINTER;
inline constexpr const char* JOB_STATE = "1.0.10175.1.3.1.200";
inline constexpr const char* DOCUMENT_NUMBER = "1.0.10175.1.3.15.0";

using ::FALSE_VALUE;
using ::FILTER;
using ::FIND;
using ::REQUESTED;
using ::TRUE_VALUE;

// Simulator state attributes: plain names, so that they never pass for a real identifier.
inline constexpr const char* DOCUMENT_FILE = "file"; // the client file a document came from
inline constexpr const char* ENABLED = "enabled";
inline constexpr const char* STATE = "state";

} // namespace xnsim::ids
