// The simulator's jobs: submission with uploads (the server asks for every named document file
// over the request's own connection), documents added to a job or streamed in data blocks, the
// close of a created job, the printer's job queries (whole or in pages) and the job controls
// that change a job's state or place (cancel, hold and release, reorder, resubmit). Jobs live
// in the shared object set, each under its printer, so finds and queries see the same jobs.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "RequestHandler.h"
#include "ServerObjects.h"

class SimRecorder;

class JobDesk : public RequestHandler
{
public:
    // The object set and the lock that every change of it takes.
    JobDesk(xnsim::ServerObjects& objects, std::mutex& lock, SimRecorder& recorder);

    bool handle(const SimRequest& request, ServerSession& session) override;

    // One-request submission: asks for each named document file, then makes the job (held
    // open for documents when open is set). Any program's print request may come through here.
    void submit(const xnsim::Request& request, ServerSession& session, bool open);

private:
    void addDocument(const xnsim::Request& request, ServerSession& session);
    void query(const xnsim::Request& request, ServerSession& session);
    // Controls answered from the set alone; false when the request is not about a job.
    bool control(const xnsim::Request& request, xnsim::Reply& reply);

    const xnsim::ServerObject* job(const std::string& objectLine) const;

    xnsim::ServerObjects& objects;
    std::mutex& lock;
    SimRecorder& recorder;
};
