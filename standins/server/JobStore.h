// The simulator's one way of making a job: every print path (the object model's submission,
// its added and streamed documents, the command-line program's print) ends here once the
// documents' content has arrived. Jobs are kept in the shared object set under their printer,
// numbered from 1 across all printers. The caller holds the set's lock.
#pragma once

#include <string>
#include <vector>

#include "ServerObjects.h"

class JobStore
{
public:
    // Job states, as the object set names them.
    static const char* const OPEN; // created, waiting for documents and close
    static const char* const PENDING;
    static const char* const HELD;
    static const char* const CANCELLED;

    struct Document {
        std::string file; // the client's file name, as the request named it
        std::vector<xnsim::AttributeText> attributes;
    };

    // A new job on printer with the given attributes and documents; its identifier, printer,
    // originator and owner (unless given), name (the first file's, unless given) and state (held
    // instead of pending when hold is set) are set here.
    static const xnsim::ServerObject& add(xnsim::ServerObjects& objects, const std::string& printer,
                                          const std::string& originator,
                                          const std::vector<xnsim::AttributeText>& attributes,
                                          const std::vector<Document>& documents,
                                          const char* state);
    // Appends one document to a job (as the object set hands it out for a change); the
    // document's number follows the job's last one.
    static xnsim::ServerObject& addDocument(xnsim::ServerObject& job, const Document& document);

    // A job as a list reply shows it: a name line of printer, ":" and number, its attribute
    // lines, then each document under the job's name, "." and the document's number.
    static std::string listing(const xnsim::ServerObject& job,
                               const std::vector<std::string>& requested);

    // Resubmits a job to another printer: it goes to the end of that printer's jobs.
    static void moveToPrinter(xnsim::ServerObjects& objects, const xnsim::ServerObject& job,
                              const std::string& printer);

    static const xnsim::ServerObject* findJob(const xnsim::ServerObjects& objects,
                                              const std::string& container,
                                              const std::string& name);
    // Why printer takes no new job ("5010-002" there is none, "5010-613" it is disabled: not
    // "5010-612", which clients read as missing DCE credentials); empty when it takes one.
    static std::string refusal(const xnsim::ServerObjects& objects, const std::string& printer);
    static bool printerExists(const xnsim::ServerObjects& objects, const std::string& name);
};
