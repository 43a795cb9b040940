// The natives findObjects and findObjects2 of OCommObject: server objects found by class, by
// names, or as the jobs of one printer, page by page through a QueryManager, handed back as one
// Java array of client objects carrying their attributes (found jobs also their documents).
// Errors that the server reports go to the caller's StringBuffer, not to an exception.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "CTrace.h"
#include "JniBridge.h"
#include "QueryManager.h"
#include "ReplyLimit.h"
#include "XnDocument.h"
#include "XnJob.h"
#include "XnObject.h"

using namespace JniBridge;

namespace
{

const char* const REQUESTED_ATTRIBUTE = "1.3.57.0.4.3.3.999.7";
const char* const FILTER_ATTRIBUTE = "1.3.57.0.4.3.3.999.5";
const char* const DOCUMENT_CLASS_OID = "1.0.10175.1.3.15";
const char* const DOCUMENT_JAVA_CLASS = "com/norvel/luc/communication/OCommDoc";
const char* const ADD_ATTRIBUTE_SIGNATURE = "(Lcom/norvel/luc/communication/OAttribute;)V";

struct ClassRow {
    const char* oid;
    const char* javaClass;
    const char* serverAttribute;
    const char* nameAttribute;
    const char* missing; // trace comment when the Java class is missing
};

const ClassRow classRows[] = {
    {XnJob::CLASS_OID, "com/norvel/luc/communication/OCommJob", "1.0.10175.1.3.1.0",
     "1.0.10175.1.3.1.1", "return A - cannot get class OCommJob"},
    {"1.2.840.113554.1.1.3.51", "com/norvel/luc/communication/OCommQueue", "1.0.10175.1.3.2.77",
     "1.2.840.113554.1.1.3.51.0", "return F - cannot get class OCommQueue"},
    {"1.0.10175.1.3.2", "com/norvel/luc/communication/OCommDestination", "1.0.10175.1.3.2.77",
     "1.0.10175.1.3.2.0", "return G - cannot get class OCommDestination"},
    {"1.0.10175.1.3.3", "com/norvel/luc/communication/OCommServer", "1.0.10175.1.3.0.1",
     "1.0.10175.1.3.3.0", "return H - cannot get class OCommServer"},
    {"1.0.10175.1.3.4", "com/norvel/luc/communication/OCommMedium", "1.0.10175.1.3.2.77",
     "1.0.10175.1.3.4.0", "return I - cannot get class OCommMedium"},
    {"1.0.10175.1.3.18", "com/norvel/luc/communication/OCommObject", "1.0.10175.1.3.2.77",
     "1.0.10175.1.3.18.0", "return J - cannot get class OCommObject"},
    {"1.0.10175.1.3.17", "com/norvel/luc/communication/OCommObject", "1.0.10175.1.3.2.77",
     "1.0.10175.1.3.17.0", "return K - cannot get class OCommObject"},
    {"1.0.10175.1.3.10", "com/norvel/luc/communication/OCommAuxSheet", "1.0.10175.1.3.2.77",
     "1.0.10175.1.3.10.0", "return L - cannot get class OCommAuxSheet"},
    {"1.3.57.0.4.1.3.101", "com/norvel/luc/communication/OCommTransform", "1.0.10175.1.3.2.77",
     "1.3.57.0.4.3.3.101.0", "return M - cannot get class OCommTransform"},
};

const ClassRow* rowOf(const char* oid)
{
    for (const ClassRow& row : classRows)
        if (std::strcmp(row.oid, oid) == 0)
            return &row;
    return nullptr;
}

// The Java strings of the attribute identifiers that one search meets, each made once and
// shared by every OAttribute of its name (the found objects carry the few requested names over
// and over), with whether the name is among the saved document-attribute identifiers. Held as
// global references, so their number stays bounded whatever the local frames; names beyond
// the bound are made per attribute.
class IdentifierStrings
{
public:
    using SavedSet = std::shared_ptr<const std::unordered_set<std::string>>;

    explicit IdentifierStrings(JNIEnv* env) : env(env) {}
    ~IdentifierStrings()
    {
        for (const Entry& e : entries)
            if (e.text != nullptr)
                env->DeleteGlobalRef(e.text);
    }
    IdentifierStrings(const IdentifierStrings&) = delete;
    IdentifierStrings& operator=(const IdentifierStrings&) = delete;

    // Whether name is among saved, the identifiers as the caller read them.
    bool listed(const char* name, const SavedSet& saved)
    {
        Entry* e = entryOf(name);
        if (e == nullptr)
            return saved->count(name) > 0;
        // Answers of an earlier set do not hold for a set saved since; the set is kept so
        // that no later set can take its address.
        if (saved != answeredFor) {
            for (Entry& each : entries)
                each.listed = -1;
            answeredFor = saved;
        }
        if (e->listed < 0)
            e->listed = saved->count(name) > 0 ? 1 : 0;
        return e->listed != 0;
    }

    // The name's Java string (modified UTF-8), kept here; null when there is no room for it
    // or it cannot be made (nothing pending then): the caller makes its own.
    jstring text(const char* name)
    {
        Entry* e = entryOf(name);
        if (e == nullptr)
            return nullptr;
        if (e->text == nullptr && !e->failed) {
            jstring local = makeJavaStringUtf(env, nullptr, nullptr, name);
            if (local != nullptr) {
                e->text = static_cast<jstring>(env->NewGlobalRef(local));
                env->DeleteLocalRef(local);
            }
            e->failed = e->text == nullptr;
        }
        return e->text;
    }

private:
    static constexpr std::size_t KEPT = 64;

    struct Entry {
        std::string name;
        jstring text = nullptr;
        signed char listed = -1; // -1 not yet asked of the current set
        bool failed = false;
    };

    // The entry of name, made when there is room; null when there is none. The search starts
    // behind the last one found, where the next attribute of the same kind of object stands.
    Entry* entryOf(const char* p)
    {
        const std::size_t n = std::strlen(p);
        const std::size_t count = entries.size();
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t at = next + k;
            if (at >= count)
                at -= count;
            Entry& e = entries[at];
            if (e.name.size() == n && std::memcmp(e.name.data(), p, n) == 0) {
                next = at + 1;
                return &e;
            }
        }
        if (count >= KEPT)
            return nullptr;
        // The test seam of the search's containers, which throw when memory runs out.
        if (allocationFails("IdentifierStrings"))
            throw std::bad_alloc();
        entries.push_back(Entry{std::string(p, n)});
        next = count + 1;
        return &entries.back();
    }

    JNIEnv* env;
    std::vector<Entry> entries;
    std::size_t next = 0;
    SavedSet answeredFor;
};

// The Java string of one fixed identifier by the current road, made once while the road stays.
class RoadString
{
public:
    RoadString(JNIEnv* env, const char* identifier) : env(env), identifier(identifier) {}
    ~RoadString()
    {
        if (made != nullptr)
            env->DeleteGlobalRef(made);
    }
    RoadString(const RoadString&) = delete;
    RoadString& operator=(const RoadString&) = delete;

    // The string, kept here (own is false), or a new local reference of the caller's (own is
    // true) when the road has changed since; null after a failure, nothing pending.
    jstring get(jclass stringClass, jmethodID stringCtor, bool& own)
    {
        const StringRoad now = stringRoad();
        own = false;
        if (made != nullptr && road == now)
            return made;
        jstring local = now(env, stringClass, stringCtor, identifier);
        if (local == nullptr || made != nullptr) {
            own = local != nullptr;
            return local;
        }
        made = static_cast<jstring>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        road = now;
        return made;
    }

private:
    JNIEnv* env;
    const char* identifier;
    jstring made = nullptr;
    StringRoad road = nullptr;
};

// The longest Java array the search makes: the JVM refuses lengths just below the int range.
const jsize MAX_ARRAY_LENGTH = INT_MAX - 8;

// Everything one search call holds of Java; released on every way out.
struct FindState {
    JNIEnv* env;
    AttributeClasses attributes;
    jclass runtime = nullptr;
    jclass bufferClass = nullptr;
    jmethodID append = nullptr;
    jclass objectClass = nullptr;
    jmethodID objectCtor = nullptr;
    jmethodID objectAddAttribute = nullptr;
    jclass documentClass = nullptr;
    jmethodID documentCtor = nullptr;
    jmethodID documentAddAttribute = nullptr;
    jmethodID addDocument = nullptr;
    jclass systemClass = nullptr;
    jmethodID arraycopy = nullptr;
    // The result array: length places, of which the first stored hold the objects found.
    jobjectArray result = nullptr;
    jsize length = 0;
    jsize stored = 0;
    IdentifierStrings identifiers;

    explicit FindState(JNIEnv* env) : env(env), identifiers(env) {}
    ~FindState()
    {
        attributes.release(env);
        for (jobject ref : {static_cast<jobject>(runtime), static_cast<jobject>(bufferClass),
                            static_cast<jobject>(objectClass), static_cast<jobject>(documentClass),
                            static_cast<jobject>(systemClass), static_cast<jobject>(result)})
            if (ref != nullptr)
                env->DeleteLocalRef(ref);
    }

    jstring text(const Str& value) const
    {
        return makeJavaString(env, attributes.stringClass, attributes.stringCtor, value.ptr());
    }

    // The result array at newLength places, the stored objects that fit kept in theirs; false
    // after a failure, its exception (if any) left pending.
    bool resize(jsize newLength)
    {
        jobjectArray bigger = env->NewObjectArray(newLength, objectClass, nullptr);
        if (bigger == nullptr || env->ExceptionCheck())
            return false;
        const jsize keep = stored < newLength ? stored : newLength;
        if (keep > 0 && !copyInto(bigger, keep)) {
            env->DeleteLocalRef(bigger);
            return false;
        }
        if (result != nullptr)
            env->DeleteLocalRef(result);
        result = bigger;
        length = newLength;
        stored = keep;
        return true;
    }

    // Room for the object of place at. The array grows with what arrives, by doubling, so
    // that a place is copied a bounded number of times however many objects a count the
    // server announced leaves out; the count only holds the growth back when it suffices, and
    // never sizes the array ahead of the objects.
    bool makeRoom(jsize at, jsize announced)
    {
        if (at < length)
            return true;
        if (at >= MAX_ARRAY_LENGTH)
            return false;
        long long want = 2LL * length > at + 1LL ? 2LL * length : at + 1LL;
        if (want < 16)
            want = 16;
        if (announced > at && announced < want)
            want = announced;
        if (want > MAX_ARRAY_LENGTH)
            want = MAX_ARRAY_LENGTH;
        return resize(static_cast<jsize>(want));
    }

    // Stores the object at place at, which follows the places stored before.
    bool store(jsize at, jobject object)
    {
        env->SetObjectArrayElement(result, at, object);
        if (env->ExceptionCheck())
            return false;
        stored = at + 1;
        return true;
    }

private:
    // The first count places of the result into to, in one call (System.arraycopy), or one by
    // one when that is not to be had.
    bool copyInto(jobjectArray to, jsize count)
    {
        if (systemClass == nullptr) {
            systemClass = plainFindClass(env, "java/lang/System");
            if (systemClass != nullptr) {
                arraycopy = env->GetStaticMethodID(systemClass, "arraycopy",
                                                   "(Ljava/lang/Object;ILjava/lang/Object;II)V");
                clearPending(env);
            }
        }
        if (arraycopy != nullptr) {
            env->CallStaticVoidMethod(systemClass, arraycopy, result, 0, to, 0, count);
            return !env->ExceptionCheck();
        }
        for (jsize i = 0; i < count; ++i) {
            jobject element = env->GetObjectArrayElement(result, i);
            if (env->ExceptionCheck())
                return false;
            env->SetObjectArrayElement(to, i, element);
            if (element != nullptr)
                env->DeleteLocalRef(element);
            if (env->ExceptionCheck())
                return false;
        }
        return true;
    }
};

// Raises OServerException with the no-memory text after a trace comment, in place of what the
// JVM left pending; answers null.
jobjectArray raise(JNIEnv* env, CTrace& trace, const char* comment)
{
    trace.comment(comment);
    putNoMemoryException(env);
    return nullptr;
}

// Ends a search whose reply has brought more than one reply may bring: OServerException that
// says so; answers null.
jobjectArray raiseReplyBound(JNIEnv* env, CTrace& trace, std::uint64_t limit, const char* what)
{
    trace.comment("the reply is longer than the client takes");
    char text[200];
    std::snprintf(text, sizeof text,
                  "The search was stopped: the server's answer holds more than %llu %s, more "
                  "than the client takes (XN_REPLY_LIMIT).",
                  static_cast<unsigned long long>(limit), what);
    putOServerExceptionOnJavaStack(env, Str(text), 0);
    return nullptr;
}

// What convertAttributes reads of one object: a library object, or a record of a job page.
class AttributeSource
{
public:
    explicit AttributeSource(const XnObject* object) : object(object) {}
    AttributeSource(const JobPage& page, const JobPage::Object& record)
        : page(&page), record(&record)
    {
    }

    const void* address() const
    {
        return object ? static_cast<const void*>(object) : static_cast<const void*>(record);
    }
    int count() const
    {
        return object ? object->getNumAttributes() : record ? page->attributeCount(*record) : 0;
    }
    bool job() const
    {
        return object ? object->getObjectClasss() == XnJob::CLASS_OID : record && !record->document;
    }
    bool document() const
    {
        return object ? object->getObjectClasss() == DOCUMENT_CLASS_OID
                      : record && record->document;
    }

    // Attribute i (1-based) where it stands: the object does not change while it is converted.
    const char* name(int i) const
    {
        if (record)
            return page->name(*record, i);
        const AttributeString* attribute = object->attributeAt(i);
        return attribute ? attribute->getName().ptr() : "";
    }
    jobject convert(JNIEnv* env, int i, jstring javaName, const AttributeClasses& c) const
    {
        if (record) {
            Value where{page, record, i};
            return convertAttribute(env, page->name(*record, i), page->valueCount(*record, i),
                                    valueOf, &where, javaName, c);
        }
        static const AttributeString none;
        const AttributeString* attribute = object->attributeAt(i);
        return convertAttribute(env, attribute ? *attribute : none, javaName, c);
    }

private:
    struct Value {
        const JobPage* page;
        const JobPage::Object* record;
        int i;
    };
    static const char* valueOf(const void* where, int n)
    {
        const Value& at = *static_cast<const Value*>(where);
        return at.page->value(*at.record, at.i, n);
    }

    const XnObject* object = nullptr;
    const JobPage* page = nullptr;
    const JobPage::Object* record = nullptr;
};

// The attributes of an object from index first onward onto a Java object; a job keeps its
// attributes but the saved document-attribute identifiers, a document keeps only those.
int convertAttributes(JNIEnv* env, const AttributeSource& source, jobject target, int first,
                      const AttributeClasses& c, jmethodID addAttribute,
                      IdentifierStrings& identifiers)
{
    CTrace trace("convertAttributes()", "GCAS");
    JniTraceGuard guard("convertAttributes");
    const int n = source.count();
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        trace.writeValue("i_cObject=", reinterpret_cast<unsigned long>(source.address()),
                         CTrace::HEXADECIMAL);
        trace.writeValue("numAttrs=", n);
    }
    debugPrint("   num attrs:%d\n", n);
    const bool job = source.job();
    const bool document = source.document();
    // The identifiers as they stand now, looked up by hash rather than along the list.
    const auto saved = savedDocumentAttributes();
    for (int i = first; i <= n; ++i) {
        const char* name = source.name(i);
        if ((job || document) && job == identifiers.listed(name, saved))
            continue;
        jobject made = source.convert(env, i, identifiers.text(name), c);
        if (made == nullptr)
            return 0;
        env->CallVoidMethod(target, addAttribute, made);
        env->DeleteLocalRef(made);
        if (env->ExceptionCheck())
            return 0;
    }
    return 1;
}

// Adds an OAttribute of one identifier and one value to the object; the value is the Java
// string that the object was made with, the same text by the same road. Answers the step that
// failed (with no exception left pending), or PAIR_ADDED.
enum PairStep { PAIR_ADDED, PAIR_IDENTIFIER, PAIR_ATTRIBUTE };

PairStep addPair(FindState& s, jobject object, RoadString& identifier, jstring javaValue)
{
    bool own = false;
    jstring id = identifier.get(s.attributes.stringClass, s.attributes.stringCtor, own);
    if (id == nullptr)
        return PAIR_IDENTIFIER;
    jobject attribute =
        s.env->NewObject(s.attributes.attributeClass, s.attributes.attributeCtor, id);
    if (own)
        s.env->DeleteLocalRef(id);
    if (attribute == nullptr) {
        clearPending(s.env);
        return PAIR_ATTRIBUTE;
    }
    s.env->CallVoidMethod(attribute, s.attributes.addValue, javaValue);
    bool ok = !clearPending(s.env);
    if (ok) {
        s.env->CallVoidMethod(object, s.objectAddAttribute, attribute);
        ok = !clearPending(s.env);
    }
    s.env->DeleteLocalRef(attribute);
    return ok ? PAIR_ADDED : PAIR_ATTRIBUTE;
}

// The trace comments of a failed addPair, by step: for the server attribute and the name
// attribute.
const char* const serverPairComments[] = {nullptr,
                                          "exception 20 - cannot create Java string for server",
                                          "exception 21 - cannot create OAttribute"};
const char* const namePairComments[] = {nullptr,
                                        "exception 23 - cannot create Java string for name",
                                        "exception 24 - cannot create attribute"};

jobjectArray commonFindObjects(JNIEnv* env, jstring server, jobjectArray names, jstring destination,
                               jstring objectClass, jobjectArray requested, jobjectArray selection,
                               jstring filter, jobject errorText)
{
    CTrace trace("OCommObject_commonFindObjects()", "GCFO");
    JniTraceGuard guard("OCommObject_commonFindObjects");
    FindState s(env);
    s.runtime = runtimeExceptionClass(env, false);
    if (s.runtime == nullptr || !s.attributes.lookUp(env, s.runtime))
        return nullptr;
    s.bufferClass = findJavaClass(env, "java/lang/StringBuffer", s.runtime);
    if (s.bufferClass == nullptr)
        return nullptr;
    s.append = findJavaMethod(env, s.bufferClass, "append",
                              "(Ljava/lang/String;)Ljava/lang/StringBuffer;", s.runtime);
    if (s.append == nullptr)
        return nullptr;

    Str serverText, classText, destinationText;
    {
        JavaText text(env, server);
        if (!text.ok())
            return raise(env, trace, "exception 1 - cannot get server name");
        serverText = text.str();
    }
    {
        JavaText text(env, objectClass);
        if (!text.ok())
            return raise(env, trace, "exception 2 - cannot get object class");
        classText = text.str();
    }
    if (trace.logs(CTrace::LOG_VARIABLES)) {
        trace.writeValue("server=", serverText.ptr());
        trace.writeValue("obj=", classText.ptr());
    }
    if (!serverText.isEmpty())
        debugPrint("server:%s obj:%s\n", serverText.ptr(), classText.ptr());
    {
        JavaText text(env, destination);
        if (!text.ok())
            return raise(env, trace, "exception 3 - cannot get destination name");
        destinationText = text.str();
    }

    SimpleList<Str> nameList;
    if (serverText.isEmpty() && destinationText.isEmpty()) {
        trace.comment("querying for:");
        debugPrint("querying for ");
        const jsize n = names ? env->GetArrayLength(names) : 0;
        for (jsize i = 0; i < n; ++i) {
            auto element = static_cast<jstring>(env->GetObjectArrayElement(names, i));
            if (clearPending(env) || element == nullptr)
                return raise(env, trace, "exception 4 - cannot get object name");
            bool ok = false;
            {
                JavaText text(env, element);
                if (text.ok()) {
                    if (trace.logs(CTrace::LOG_VARIABLES))
                        trace.writeValue("  object=", text.c_str());
                    debugPrint("object: %s ", text.c_str());
                    ok = nameList.insert(text.str()) == 0;
                }
            }
            env->DeleteLocalRef(element);
            if (!ok)
                return raise(env, trace, "exception 5 - cannot convert Java string");
        }
        debugPrint("\n");
    }

    const ClassRow* row = rowOf(classText.ptr());
    if (row == nullptr) {
        trace.comment("return N - unknown class");
        putExceptionOnJavaStack(env, s.runtime, Str("invalid class requested"));
        return nullptr;
    }
    s.objectClass = findJavaClass(env, row->javaClass, s.runtime);
    if (s.objectClass == nullptr) {
        trace.comment(row->missing);
        return nullptr;
    }
    // The jobs road hands every found object its documents, whatever the class asked for, so
    // it needs the document class and an "addDocument" of that class as the job row does.
    if (row == &classRows[0] || !destinationText.isEmpty()) {
        s.documentClass = findJavaClass(env, DOCUMENT_JAVA_CLASS, s.runtime);
        if (s.documentClass == nullptr) {
            trace.comment("return B - cannot get class OCommDoc");
            return nullptr;
        }
        s.documentCtor =
            findJavaMethod(env, s.documentClass, "<init>", "(Ljava/lang/String;)V", s.runtime);
        if (s.documentCtor == nullptr) {
            trace.comment("return C - cannot get class OCommDoc constructor");
            return nullptr;
        }
        s.addDocument = findJavaMethod(env, s.objectClass, "addDocument",
                                       "(Lcom/norvel/luc/communication/OCommDoc;)V", s.runtime);
        if (s.addDocument == nullptr) {
            trace.comment("return D - cannot get OCommJob addDocument");
            return nullptr;
        }
        s.documentAddAttribute = findJavaMethod(env, s.documentClass, "addAttribute",
                                                ADD_ATTRIBUTE_SIGNATURE, s.runtime);
        if (s.documentAddAttribute == nullptr) {
            trace.comment("return E - cannot get OCommDoc addAttribute");
            return nullptr;
        }
    }
    s.objectCtor = findJavaMethod(env, s.objectClass, "<init>",
                                  "(Ljava/lang/String;Ljava/lang/String;)V", s.runtime);
    if (s.objectCtor == nullptr) {
        trace.comment("return O - cannot get OComm constructor");
        return nullptr;
    }
    s.objectAddAttribute =
        findJavaMethod(env, s.objectClass, "addAttribute", ADD_ATTRIBUTE_SIGNATURE, s.runtime);
    if (s.objectAddAttribute == nullptr) {
        trace.comment("return P - cannot get OComm addAttribute");
        return nullptr;
    }
    trace.comment("got classes and methods");
    debugPrint("got classes and methods\n");

    AttributeString requestedAttribute;
    requestedAttribute.setName(Str(REQUESTED_ATTRIBUTE));
    requestedAttribute.appendNonUniqueValue(Str(row->serverAttribute));
    requestedAttribute.appendNonUniqueValue(Str(row->nameAttribute));
    bool serverRequested = false, nameRequested = false;
    const jsize wanted = requested ? env->GetArrayLength(requested) : 0;
    if (trace.logs(CTrace::LOG_VARIABLES))
        trace.writeValue("num of requested attrs=", static_cast<long>(wanted));
    debugPrint("num of requested attrs:%d\n", static_cast<int>(wanted));
    for (jsize i = 0; i < wanted; ++i) {
        jobject element = env->GetObjectArrayElement(requested, i);
        if (clearPending(env) || element == nullptr) {
            if (trace.logs(CTrace::LOG_VARIABLES))
                trace.writeValue("exception 6 - cannot get attribute", static_cast<long>(i));
            putNoMemoryException(env);
            return nullptr;
        }
        auto id = static_cast<jstring>(env->CallObjectMethod(element, s.attributes.getID));
        env->DeleteLocalRef(element);
        if (clearPending(env) || id == nullptr)
            return raise(env, trace, "exception 7 - cannot get attribute ID");
        bool ok = false;
        {
            JavaText text(env, id);
            if (text.ok() && requestedAttribute.appendNonUniqueValue(text.str()) == 0) {
                serverRequested |= std::strcmp(text.c_str(), row->serverAttribute) == 0;
                nameRequested |= std::strcmp(text.c_str(), row->nameAttribute) == 0;
                ok = true;
            }
        }
        env->DeleteLocalRef(id);
        if (!ok)
            return raise(env, trace, "exception 8 - cannot get Java string");
    }

    SimpleList<AttributeString> selectionList;
    if (selection != nullptr && convertJavaAttributes(env, selection, selectionList) == 0) {
        trace.comment("exception - cannot convert Java Attributes");
        return nullptr;
    }

    AttributeString filterAttribute;
    filterAttribute.setName(Str(FILTER_ATTRIBUTE));
    if (filter != nullptr && env->GetStringLength(filter) > 0) {
        JavaText text(env, filter);
        if (!text.ok() || filterAttribute.appendNonUniqueValue(text.str()) != 0)
            return raise(env, trace, "exception 9 - cannot get filter string");
    }

    RoadString serverIdentifier(env, row->serverAttribute);
    RoadString nameIdentifier(env, row->nameAttribute);
    QueryManager qm;
    // The result array could not be made (first) or grown.
    auto arrayFailed = [&](bool first) {
        debugPrint(first ? "cannot allocate return object array\n"
                         : "cannot allocate new return object array\n");
        return raise(env, trace,
                     first ? "exception 12 - cannot allocate object array"
                           : "exception 13 - cannot reallocate object array");
    };
    const std::uint64_t objectLimit = ReplyLimit::objects();
    const std::uint64_t textLimit = ReplyLimit::bytes();
    std::uint64_t emptyPasses = 0;
    jsize announced = 0;
    for (;;) {
        Str error;
        int qmrc = 0;
        if (!destinationText.isEmpty()) {
            // Each job is handed on at once: read from the page's text, not made a library
            // job first.
            qm.readJobsAsRecords();
            // What fails here for want of memory the engine tells after the query, which it
            // then does not send.
            qm.setPrinterName(destinationText);
            qm.setUniqueAttribute(requestedAttribute);
            if (filterAttribute.getNumValues() > 0)
                qm.setUniqueAttribute(filterAttribute);
            if (trace.logs(CTrace::LOG_VARIABLES))
                trace.writeValue("before qm.queryJobsAndDocuments on", destinationText.ptr());
            debugPrint("before qm.queryJobsAndDocuments on %s\n", destinationText.ptr());
            qmrc = qm.queryJobsAndDocuments(error);
        } else if (!serverText.isEmpty()) {
            trace.comment("before qm.findObjects on servers");
            debugPrint("before qm.findObjects on servers\n");
            qmrc = qm.findObjects(classText, serverText, selectionList, requestedAttribute,
                                  filterAttribute, error, 1);
        } else {
            trace.comment("before qm.findObjects on named objects");
            debugPrint("before qm.findObjects on named objects\n");
            qmrc = qm.findObjects(classText, nameList, selectionList, requestedAttribute,
                                  filterAttribute, error, 1);
        }
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("after query, qmrc=", qmrc);
        debugPrint("after query\n");
        // The pages read as text count against the bound on one reply's text as well.
        if (qm.textRead() > textLimit)
            return raiseReplyBound(env, trace, textLimit, "bytes of text");

        if (!error.isEmpty()) {
            if (trace.logs(CTrace::LOG_VARIABLES))
                trace.writeValue("error message=", error.ptr());
            debugPrint("error message:%s", error.ptr());
            jstring javaError = s.text(error);
            if (javaError == nullptr)
                return raise(env, trace, "exception 11 - cannot create error string");
            if (errorText != nullptr) {
                jobject same = env->CallObjectMethod(errorText, s.append, javaError);
                if (same != nullptr)
                    env->DeleteLocalRef(same);
            }
            env->DeleteLocalRef(javaError);
            if (env->ExceptionCheck())
                return nullptr;
        }
        if (trace.logs(CTrace::LOG_VARIABLES))
            trace.writeValue("error code=", qmrc);
        if (qmrc != 0)
            debugPrint("error code:%d\n", qmrc);
        // The engine's own want of memory is no answer of the server: what it holds is not all
        // there is, and an array of it would pass for the whole.
        if (qm.outOfMemory())
            return raise(env, trace, "exception 10 - the query ran out of memory");

        // The array grows as objects arrive (below); the count announced only caps a growth,
        // and sizes nothing ahead of them.
        if (qm.firstQuery() || qm.moreObjectsReceived())
            announced = qm.totalObjects() > 0 ? qm.totalObjects() : 0;

        bool brought = false;
        while (qm.haveObjects()) {
            brought = true;
            debugPrint("inside qm.haveObjects()");
            if (static_cast<std::uint64_t>(qm.currentObjectIndex() - 1) + emptyPasses >=
                objectLimit)
                return raiseReplyBound(env, trace, objectLimit, "objects");
            const Str objectServer = qm.getAssociatedServer();
            const Str objectName = qm.getObjectName();
            if (trace.logs(CTrace::LOG_VARIABLES)) {
                trace.writeValue("server=", objectServer.ptr());
                trace.writeValue("name=", objectName.ptr());
            }
            debugPrint("server:%s name:%s\n", objectServer.ptr(), objectName.ptr());
            jstring javaName = s.text(objectName);
            if (javaName == nullptr)
                return raise(env, trace,
                             "exception 14 - cannot create Java string for object name");
            jstring javaServer = s.text(objectServer);
            if (javaServer == nullptr) {
                env->DeleteLocalRef(javaName);
                return raise(env, trace,
                             "exception 15 - cannot create Java string for associated server");
            }
            jobject made = env->NewObject(s.objectClass, s.objectCtor, javaName, javaServer);
            if (made == nullptr || clearPending(env)) {
                env->DeleteLocalRef(javaName);
                env->DeleteLocalRef(javaServer);
                return raise(env, trace, "exception 16 - cannot create object");
            }
            // Frees every local reference of this object whatever way the step ends. The name
            // and server strings stay for the object's own identifier and server attributes.
            struct Locals {
                JNIEnv* env;
                jobject made;
                jstring name;
                jstring server;
                ~Locals()
                {
                    env->DeleteLocalRef(made);
                    env->DeleteLocalRef(name);
                    env->DeleteLocalRef(server);
                }
            } locals{env, made, javaName, javaServer};
            // The library object when there is one, else the record of the job page.
            const XnObject* object = qm.getObject();
            const JobPage::Object* record = object ? nullptr : qm.objectRecord();
            const AttributeSource source =
                record ? AttributeSource(qm.records(), *record) : AttributeSource(object);
            if (convertAttributes(env, source, made, 3, s.attributes, s.objectAddAttribute,
                                  s.identifiers) == 0) {
                trace.comment("exception 17 - cannot convert attributes");
                return nullptr;
            }
            if (qm.jobsQueried()) {
                while (qm.haveDocuments()) {
                    jobject doc = env->NewObject(s.documentClass, s.documentCtor, javaServer);
                    if (doc == nullptr || clearPending(env))
                        return raise(env, trace, "exception 18 - cannot create document");
                    const XnDocument* document = qm.getDocument();
                    const JobPage::Object* documentRecord =
                        document ? nullptr : qm.documentRecord();
                    const AttributeSource documentSource =
                        documentRecord ? AttributeSource(qm.records(), *documentRecord)
                                       : AttributeSource(document);
                    const int converted =
                        convertAttributes(env, documentSource, doc, 3, s.attributes,
                                          s.documentAddAttribute, s.identifiers);
                    if (converted != 0) {
                        env->CallVoidMethod(made, s.addDocument, doc);
                    }
                    env->DeleteLocalRef(doc);
                    if (converted == 0) {
                        trace.comment("exception 19 - cannot convert document attributes");
                        return nullptr;
                    }
                    if (env->ExceptionCheck())
                        return nullptr;
                    qm.deleteDocument();
                }
            }
            if (serverRequested) {
                const PairStep failed = addPair(s, made, serverIdentifier, javaServer);
                if (failed != PAIR_ADDED)
                    return raise(env, trace, serverPairComments[failed]);
            }
            if (nameRequested) {
                const PairStep failed = addPair(s, made, nameIdentifier, javaName);
                if (failed != PAIR_ADDED)
                    return raise(env, trace, namePairComments[failed]);
            }
            const jsize at = qm.currentObjectIndex() - 1;
            const bool first = s.result == nullptr;
            if (!s.makeRoom(at, announced))
                return arrayFailed(first);
            if (!s.store(at, made))
                return nullptr;
            qm.deleteObject();
        }

        debugPrint("before qm.notFinishedYet() check");
        if (!qm.notFinishedYet())
            break;
        // A page that brings nothing counts against the bound too, or pages without objects
        // would go on for ever.
        if (!brought &&
            static_cast<std::uint64_t>(qm.currentObjectIndex() - 1) + ++emptyPasses > objectLimit)
            return raiseReplyBound(env, trace, objectLimit, "objects");
    }
    // The array as long as what was delivered: places never filled are not handed out as
    // nulls, and a search that found nothing answers an empty array.
    if (s.result == nullptr || s.stored < s.length) {
        const bool first = s.result == nullptr;
        if (!s.resize(s.stored))
            return arrayFailed(first);
    }
    jobjectArray answer = s.result;
    s.result = nullptr;
    return answer;
}

} // namespace

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_com_norvel_luc_communication_OCommObject_findObjects(
    JNIEnv* env, jobject, jstring server, jobjectArray names, jstring destination,
    jstring objectClass, jobjectArray requested, jstring filter, jobject errorText)
{
    return shielded(env, jobjectArray{}, [&] {
        CTrace trace("OCommObject_findObjects()", "GCFO");
        JniTraceGuard guard("OCommObject_findObjects");
        return commonFindObjects(env, server, names, destination, objectClass, requested, nullptr,
                                 filter, errorText);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_norvel_luc_communication_OCommObject_findObjects2(
    JNIEnv* env, jobject, jstring server, jobjectArray names, jstring destination,
    jstring objectClass, jobjectArray requested, jobjectArray selection, jstring filter,
    jobject errorText)
{
    return shielded(env, jobjectArray{}, [&] {
        CTrace trace("OCommObject_findObjects2()", "GCFO");
        JniTraceGuard guard("OCommObject_findObjects2");
        return commonFindObjects(env, server, names, destination, objectClass, requested, selection,
                                 filter, errorText);
    });
}

} // extern "C"
