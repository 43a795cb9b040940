// A printer (a logical destination) on the server. Besides the operations of every server
// object it lists its jobs: as jobs with their documents in one request, in pages over one kept
// connection, or flattened into one job per document for display. The jobs a query makes
// belong to the caller; the lists hold only pointers.
#pragma once

#include <functional>

#include "SimpleStorage.h"
#include "XnObject.h"

class CTrace;
class XnJob;

class XnPrinter : public XnObject
{
public:
    // Inline, as every class-level datum, so that both library builds load in one process.
    static constexpr const char* CLASS_OID = "1.0.10175.1.3.2";

    XnPrinter();
    explicit XnPrinter(const Str& locale);
    XnPrinter(const Str& host, const Str& port);
    XnPrinter(const XnPrinter& other);
    ~XnPrinter() override;
    XnPrinter& operator=(const XnPrinter& other);

    void getAclName(const Str& server, Str& name) const override;
    int resubmit(const Str& target, Str& message) override;
    int shutdown(Str& message, unsigned char async) override;
    int space(Str& message) override;
    int appendRequestedAttributes(const AttributeString& requested) override;

    // Slots after the base's, in this order.
    virtual int queryJobs(SimpleStorage<XnJob*>& jobs, Str& message);
    virtual int queryJobsAndDocuments(SimpleStorage<XnJob*>& jobs, int first, int& total,
                                      int& pageSize, void*& context, Str& message);
    virtual int queryJobsAndDocuments(SimpleStorage<XnJob*>& jobs, Str& message);

    // Jobs with their documents from the text of a job query (the base's reader, for lists of
    // objects, stays reachable).
    using XnObject::appendJobObjects;
    int appendJobObjects(const AttributeString& requested, const Str& reply,
                         SimpleStorage<XnJob*>& jobs);

    // While set, printers made from replies hold only the attributes the server returned.
    static void setIgnoreUnavailableAttributes(int on);

    // The paged job query with each page's reply text handed to take rather than read into
    // jobs, for a caller that reads the text itself: the same requests, pages and context as
    // the paged queryJobsAndDocuments. take answers the number of jobs it read.
    using PageTaker = std::function<int(const Str& page)>;
    int queryJobPages(const PageTaker& take, int first, int& total, int& pageSize, void*& context,
                      Str& message);
    // Reply text split into its attribute lines and name lines, each handed to take as it is
    // read; 0 when the text does not split (take having seen the lines before the fault).
    static unsigned char splitReply(const Str& reply, const std::function<bool(const Str&)>& take);

private:
    int queryRequest(const int* pageSize, Str& text, Str& message);
    // The all-at-once query; with flatten each job goes into the list already flattened, as
    // soon as the reply has made it.
    int queryAll(SimpleStorage<XnJob*>& jobs, bool flatten, Str& message);
    int readJobs(const Str& reply, SimpleStorage<XnJob*>& jobs, bool flatten = false);
    int readReply(const AttributeString& requested, const Str& reply,
                  SimpleStorage<XnJob*>& jobs, bool flatten);
    // One job per document of found (a job without documents stays one job) into jobs; found
    // is used up. 0, or XN_OUT_OF_MEMORY when a job cannot be made or listed.
    static int flattenJob(XnJob* found, SimpleStorage<XnJob*>& jobs);
    int nextPage(XnClient* client, int& total, const PageTaker& take, Str& message);
    // One page of a paged job query, handed to take.
    int queryPage(CTrace& trace, int first, int& total, int& pageSize, void*& context, Str& message,
                  const PageTaker& take);

    static inline int ignoreUnavailableAttributes = 0;
};
