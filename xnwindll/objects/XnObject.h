// Client-side proxy of one object on the print server, and the base of every server object
// class. An object carries its identity (class, name, containing server object), the user
// identity sent with every request, its own binding, its attributes, and the state of one
// asynchronous operation. Every server operation builds one request text, sends it on a
// connection of its own and answers a result number with a message text.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "AttributeIndex.h"
#include "AttributeString.h"
#include "CallbackData.h"
#include "SimpleList.h"
#include "SimpleStorage.h"
#include "Str.h"
#include "ThinBinding.h"

class ThinThread;
class XnClient;
class XnDocument;
class XnJob;

class XnObject
{
public:
    // The classes that stand for records of attributes (documents, auxiliary sheets, media,
    // transforms, resource contexts, initial values) refuse the state operations disable,
    // enable, pause, removeAllJobs and resume, and some refuse create too: each answers 4,
    // sends nothing and is traced as "Name::operation()" in the class's group.
    struct RecordClass {
        const char* name;
        const char* group;
        bool refusesCreate;
    };

    // Request codes, sent as the single byte after "zC".
    enum command_t {
        XN_CLEAN = 1,
        XN_CREATE = 2,
        XN_DELETE = 3,
        XN_DISABLE = 4,
        XN_ENABLE = 5,
        XN_UNUSED6 = 6,
        XN_LS = 7,
        XN_MOD = 8,
        XN_PAUSE = 9,
        XN_PR = 10,
        XN_PROMOTE = 11,
        XN_Q = 12,
        XN_RESUBMIT = 13,
        XN_RESUME = 14,
        XN_RM = 15,
        XN_SET = 16,
        XN_SHUTDOWN = 17,
        XN_PR_CREATE = 18,
        XN_ADD = 19,
        XN_CLOSE = 20,
        XN_STOPD = 21,
        XN_SPACE = 22,
        XN_CONTROL = 23,
        XN_REORDER = 24,
        XN_LOCALE = ThinBinding::PROBE_LOCALE,
        XN_DISTILL = 26,
        XN_ACCOUNT = 27
    };

    // Where `reorder` places a job relative to its target; each sends its own key ("za", "zb",
    // "zp", "zs", "zu"). Nothing in the system uses the last two.
    enum ScheduleJob_t {
        SCHEDULE_AFTER = 0,
        SCHEDULE_BEFORE = 1,
        SCHEDULE_ON_PRINTER = 2,
        SCHEDULE_KEY_S = 3,
        SCHEDULE_KEY_U = 4
    };

    typedef int (*PrintCallback)(void* data, int state, int file, int position, int length);
    typedef int (*ListCallback)(void* data, int state, int count);
    typedef int (*CommandCallback)(void* data, int state);

    enum { HINT_BUCKETS = 100 };

    XnObject();
    explicit XnObject(const char* classOid);
    XnObject(const char* classOid, const Str& locale);
    XnObject(const char* classOid, const Str& host, const Str& port);
    XnObject(const XnObject& other);

    // Slots 0-22, in this order.
    virtual ~XnObject();
    virtual void getAclName(const Str& server, Str& name) const;
    virtual int control(const Str& a, const Str& b, Str& message);
    virtual int create(Str& message);
    virtual int destroy(Str& message);
    virtual int disable(Str& message);
    virtual int enable(Str& message);
    virtual int listAttributes(char** names, int count, int flags, int& outCount, char*& out,
                               Str& message);
    virtual int listAttributesForDisplay(Str& out, Str& message);
    virtual int displayAttributes(Str& out, Str& message);
    virtual int pause(unsigned char flag, Str& message, unsigned char async);
    virtual int print(Str& message, unsigned char async);
    virtual int promote(Str& message);
    virtual int removeAllJobs(Str& message);
    virtual int reorder(const Str& target, ScheduleJob_t position, Str& message);
    virtual int resubmit(const Str& target, Str& message);
    virtual int resume(Str& message);
    virtual int set(Str& message);
    virtual int shutdown(Str& message, unsigned char flags);
    virtual int space(Str& message);
    virtual int distill(const Str& name, Str& message);
    virtual int account(Str& message);
    virtual int appendRequestedAttributes(const AttributeString& requested);

    void operator=(const XnObject& other);
    int operator==(const XnObject& other) const;

    // Identity and settings.
    Str getObjectClasss() const { return classOid; }
    void setObjectClass(const Str& oid) { classOid = oid; }
    Str getObjectName() const { return objectName; }
    void setObjectName(const Str& name) { objectName = name; }
    Str getBindingName() const { return bindingName; }
    void setBindingName(const Str& name) { bindingName = name; }
    Str getUserName() const { return userName; }
    void setUserName(const Str& name) { userName = name; }
    void setGateway(unsigned char on) { gateway = on; }
    unsigned char isGateway() const { return gateway; }
    void appendAttributesString(const Str& text) { pendingAttributes = text; }
    Str getLocale() const { return locale; }

    int getAccessPermissions(const Str& server, long& permissions, Str& message) const;

    // Process-wide settings.
    static void setLocalHostName(const Str& host);
    static void setRemoteHostAddress(const Str& host, const Str& port);
    static void setRemoteHostAddress(const Str& host, int port);
    static void setRemoteHostAddress(const ThinBinding& binding);
    static void setNameServerAddress(const Str& host, const Str& port);
    static void setNameServerAddress(const Str& host, int port);
    static Str getLocalHostName();
    static ThinBinding getRemoteHostAddress();
    static Str getNameServerAddress();

    static XnObject* createObject(const Str& classNameOrOid);

    // Attribute store (1-based, insertion order, one attribute per name).
    static unsigned long oid_hash(char* name);
    int setUniqueAttribute(const AttributeString& attribute);
    int createAttribute(const Str& text);
    unsigned char deleteAttribute(const Str& name);
    int getAttribute(const Str& name, AttributeString& out) const;
    int getNthAttribute(int n, AttributeString& out) const;
    // Attribute n where it stands, valid until the object changes; null outside 1 to count.
    const AttributeString* attributeAt(int n) const { return elementAt(n); }
    int getNumAttributes() const;
    void clearAttributes();

    // Readers of list replies: one new object (owned by the caller) per listed object.
    int appendObjects(const AttributeString& requested, const Str& reply,
                      SimpleStorage<XnObject*>& out);
    int appendJobObjects(const AttributeString& requested, const Str& reply,
                         SimpleStorage<XnObject*>& out);

    // Progress callbacks; setting one kind clears the other two.
    void setPrintCallback(PrintCallback callback, void* data);
    void setListCallback(ListCallback callback, void* data);
    void setCommandCallback(CommandCallback callback, void* data);

    // Asynchronous operations: status while a worker is recorded (0, else 3), the result and
    // message of the last one, and the cooperative stop of a running one.
    int getCommandStatus(int& state);
    int getListCommandStatus(int& state, int& count);
    int getPrintCommandStatus(int& state, int& file, int& position, int& length);
    int wait(unsigned int time, int& result, Str& message);
    void cancelCommand();

    // Finding objects of this object's class. The objects found are new, owned by the caller;
    // out holds only their pointers. The paged forms keep their connection in context between
    // calls (chunk 1 first, any other number after) until it comes back null.
    int findObjects(SimpleStorage<XnObject*>& out, Str& message, unsigned char async,
                    unsigned char now);
    static int findObjects(const Str& classOid, const Str& bindingName,
                           const AttributeString& filter, const AttributeString& requested,
                           SimpleStorage<XnObject*>& out, Str& message, unsigned char now);
    static int findObjects(const Str& classOid, const SimpleList<Str>& names,
                           const AttributeString& filter, const AttributeString& requested,
                           SimpleStorage<XnObject*>& out, Str& message, unsigned char now);
    static int findObjects(const Str& classOid, const Str& bindingName,
                           const AttributeString& filter, const SimpleList<AttributeString>& more,
                           const AttributeString& requested, SimpleStorage<XnObject*>& out,
                           int chunk, int& total, int& chunkSize, void*& context, Str& message,
                           unsigned char now);
    static int findObjects(const Str& classOid, const SimpleList<Str>& names,
                           const AttributeString& filter, const SimpleList<AttributeString>& more,
                           const AttributeString& requested, SimpleStorage<XnObject*>& out,
                           int chunk, int& total, int& chunkSize, void*& context, Str& message,
                           unsigned char now);
    int findObjects(SimpleStorage<XnObject*>& out, int chunk, int& total, int& chunkSize,
                    void*& context, Str& message, unsigned char now);

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

protected:
    int findAttribute(const Str& name, int& index) const;

    XnClient* makeClient(Str& message);
    int sendCommand(const Str& text, Str& out, Str& message, XnClient* client);
    int createControlFile(command_t code, const Str& lines, Str& text, Str& message);

    static unsigned char ExtractRawAttributeStrings(const Str& reply, SimpleList<Str>& raw);
    // The same split, each string handed to take as it is read, so that a long reply is never
    // held twice; take returning false fails the split. 0 when the text does not split, take
    // having seen the strings before the fault.
    static unsigned char ForEachRawAttributeString(const Str& reply,
                                                   const std::function<bool(const Str&)>& take);
    int appendReturnedAttributes(const Str& reply);
    unsigned char startListRead(const Str& reply, SimpleList<Str>& raw);
    // The query options a list read starts by deleting.
    void forgetQueryOptions();
    // A document read from a list reply goes into its job (or, without one, away); document
    // is null afterwards.
    static void handOverDocument(XnJob* job, XnDocument*& document);
    // Moves into onto each attribute with values of job's document n (1-based), as a
    // flattened job takes its document's attributes, which the document then no longer holds;
    // nothing when there is no such document.
    static void takeDocumentAttributes(XnJob& job, int n, XnObject& onto);

    static int LowerLayerNotifyCallback(void* object);

    // Starts startFunction(record) as this object's worker: 0 running; 3 its thread did not
    // start, or a worker of this object still runs; -1 no thread object. On a non-zero result
    // the record stays the caller's. The asynchronous result and message are 0 and empty from
    // the start on (a refused start never touches them); keepFailure also makes a failed
    // start's number the asynchronous result.
    int startWorker(int (*startFunction)(void*), void* record, unsigned char keepFailure);
    // The end of a start function: stores the result and message (348 for a failure after a
    // cancel) and lets the next operation start.
    void endWorker(int result, const Str& message);
    // endWorker, then the final state 3 to the command callback when one is set.
    void endCommandWorker(int result, const Str& message);
    // The worker body of an asynchronous shutdown, shared by printers and server objects: the
    // object's shutdown through its virtual slot, then endCommandWorker. The record is the
    // object itself.
    static int shutdownSTARTFUNC(void* object);
    // An operation this class does not support: traced, nothing sent, 4.
    static int unsupported(const char* function, const char* group);
    // The same for an operation of the record class: traced as "Name::operation".
    int refuse(const char* operation) const;

    // Helpers of the operations: an attribute line of a stored attribute, and a "z" line
    // whose value must stay on its line.
    int appendAttributeLine(const char* name, unsigned char skipDefault, Str& lines,
                            Str& message) const;
    static int appendValueLine(const char* key, const Str& value, Str& lines, Str& message);
    // The lines that make a list request a find whose reply carries attributes.
    static void appendFindLines(Str& lines);
    int sendRequest(command_t code, const Str& lines, Str& out, Str& message);
    int sendAllAttributes(command_t code, Str& message);
    int sendWithOperationMessage(command_t code, const char* tail, Str& message);
    int appendListLines(Str& lines, Str& message) const;

    // Set by the constructors of a record class; a plain XnObject copied from one has none.
    const RecordClass* recordClass = nullptr;
    Str classOid;
    Str objectName;
    Str bindingName;
    Str userName;
    Str locale;
    Str pendingAttributes;
    ThinBinding binding;
    unsigned char gateway;
    SimpleStorage<AttributeString> attributes;
    int hints[HINT_BUCKETS];
    ThinThread* worker;
    PrintCallback printCallback;
    ListCallback listCallback;
    CommandCallback commandCallback;
    void* callbackData;
    int asyncResult;
    Str asyncMessage;
    CallbackData progress;

private:
    static int pauseSTARTFUNC(void* record);
    static int findObjectsSTARTFUNC(void* record);
    int startPause(unsigned char flag, Str& message);
    int startFindObjects(SimpleStorage<XnObject*>& out);
    bool workerRunning();

    int appendFindLines(unsigned char paged, int chunkSize, unsigned char now, Str& lines,
                        Str& message) const;
    int buildFindRequest(unsigned char paged, int chunkSize, unsigned char now, Str& text,
                         Str& message);
    int readFoundObjects(const Str& reply, SimpleStorage<XnObject*>& out, Str& message);
    void joinNames(const SimpleList<Str>& names);
    int storeQuery(const AttributeString& filter, const AttributeString& requested);
    int findPageOf(const AttributeString& filter, const SimpleList<AttributeString>& more,
                   const AttributeString& requested, SimpleStorage<XnObject*>& out, int chunk,
                   int& total, int& chunkSize, void*& context, Str& message, unsigned char now);

    // Where each name stands, once the store is large enough that scanning a bucket from its
    // hint would cost more than the table; until then (and for a store that somehow holds a
    // name twice) lookups scan as the hints say.
    AttributeIndex nameIndex;
    static constexpr int IndexedFrom = 16;

    // Set by the worker when its operation has ended; read by the next start.
    std::atomic<unsigned char> workerEnded{0};

    // findAttribute for a name whose hash bucket is known.
    int findInBucket(const Str& name, unsigned long bucket, int& index) const;
    void resetHints();
    void rebuildHints();
    // The hints and the name index anew from the store as it stands.
    void reindex();
    // The attribute of name was appended at position.
    void noteAppended(int position, const Str& name);
    const AttributeString* elementAt(int n) const;
    void copyAttributes(const XnObject& other);
    // What assignment copies besides the attributes.
    void copyIdentity(const XnObject& other);

protected:
    // What assignment from other does, with other's attributes taken over instead of copied:
    // other keeps its identity and is left without attributes.
    void takeContents(XnObject& other);

private:
    // setUniqueAttribute; owned, when given, is attribute itself, made by new and handed over.
    int storeUnique(const AttributeString& attribute, AttributeString* owned);
    int storeUnique(const AttributeString& attribute, AttributeString* owned,
                    unsigned long bucket);
    // appendRequestedAttributes of each new object of a reply, the names (and their buckets)
    // read out of the list once per reply; false (and the per-object road) when a name cannot
    // be read.
    struct RequestedName {
        Str name;
        unsigned long bucket = 0;
    };
    static bool readRequestedNames(const AttributeString& requested,
                                   std::vector<RequestedName>& names);
    int appendEmptyAttributes(const std::vector<RequestedName>& names);

    friend class XnPrinter;
};
