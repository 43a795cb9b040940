// The natives that run one operation on one server object: a fresh library object per call,
// named from the server and name strings, one operation, a failure raised as OServerException.
#include "ObjectNatives.h"

#include <initializer_list>
#include <vector>

#include "AttributeString.h"
#include "XnIVD.h"
#include "XnIVJ.h"
#include "XnJob.h"
#include "XnMedium.h"
#include "XnPrinter.h"
#include "XnQueue.h"
#include "XnServer.h"
#include "XnTransform.h"

using namespace JniBridge;

namespace JniBridge
{

// allocationFails is checked first, so the step can be failed as out of memory before the object
// is touched. A nonzero answer from setUniqueAttribute also counts as failure.
bool storeAttribute(XnObject& object, const AttributeString& attribute)
{
    return !allocationFails("attribute") && object.setUniqueAttribute(attribute) == 0;
}

// Converts the Java attributes and stores each one on the object, stopping at the first that
// cannot be stored. A failed conversion answers false without raising anything here.
bool setAttributes(JNIEnv* env, XnObject& object, jobjectArray attributes)
{
    JniTraceGuard guard("setAttributes");
    SimpleList<AttributeString> list;
    if (convertJavaAttributes(env, attributes, list) == 0)
        return false;
    // The list's cursor is rewound before getNext walks it from the first attribute.
    list.reset();
    while (const AttributeString* attribute = list.getNext()) {
        // An attribute the object could not keep would be missing from what is sent.
        if (!storeAttribute(object, *attribute)) {
            putNoMemoryException(env);
            return false;
        }
    }
    return true;
}

// Builds one request attribute named requestName, whose values are the IDs of the requested Java
// attributes. It stores that on the object and asks the server to list. The answer is copied into
// one Java array: the object's own attributes come first, then, for a job when withDocuments is
// set, each document's attributes in order.
jobjectArray listAttributes(JNIEnv* env, XnObject& object, jobjectArray requested,
                            jstring requestName, bool withDocuments)
{
    JniTraceGuard guard("listAttributes");
    jclass runtime = runtimeExceptionClass(env, true);
    if (runtime == nullptr)
        return nullptr;
    AttributeClasses c;
    jobjectArray result = nullptr;
    const bool found = c.lookUp(env, runtime);
    // The runtime class is needed only for the lookup, so its reference is dropped at once.
    env->DeleteLocalRef(runtime);
    if (!found) {
        c.release(env);
        return nullptr;
    }

    AttributeString request;
    bool ok = true;
    {
        JavaText name(env, requestName);
        ok = name.ok() && request.setName(name.str()) == 0;
    }
    const jsize n = (ok && requested) ? env->GetArrayLength(requested) : 0;
    for (jsize i = 0; ok && i < n; ++i) {
        jobject element = env->GetObjectArrayElement(requested, i);
        // A null element or a failed fetch stops the request, and it ends in the no-memory
        // exception below.
        if (clearPending(env) || element == nullptr) {
            ok = false;
            break;
        }
        auto id = static_cast<jstring>(env->CallObjectMethod(element, c.getID));
        env->DeleteLocalRef(element);
        // An exception thrown by getID itself is left pending for Java, and no no-memory exception
        // replaces it.
        if (env->ExceptionCheck()) {
            c.release(env);
            return nullptr;
        }
        {
            JavaText text(env, id);
            // Values are appended as non-unique, so an ID requested twice stays twice in the
            // request.
            ok = text.ok() && request.appendNonUniqueValue(text.str()) == 0;
        }
        if (id != nullptr)
            env->DeleteLocalRef(id);
    }
    if (!ok) {
        c.release(env);
        putNoMemoryException(env);
        return nullptr;
    }

    // The request rides on the object as an attribute, so it must be stored before listAttributes
    // runs.
    if (!storeAttribute(object, request)) {
        c.release(env);
        putNoMemoryException(env);
        return nullptr;
    }
    Str message;
    int outCount = 0;
    char* out = nullptr;
    const int rc = object.listAttributes(nullptr, 0, 0, outCount, out, message);
    // A server failure reaches Java as OServerException, carrying the server's message and code.
    if (rc != 0) {
        c.release(env);
        putOServerExceptionOnJavaStack(env, message, rc);
        return nullptr;
    }
    const int own = object.getNumAttributes();
    debugPrint("num returned attrs:%d\n", own);
    int total = own;
    // Documents count only when withDocuments is set and the object really is an XnJob; otherwise
    // documents is 0.
    auto* job = withDocuments ? dynamic_cast<XnJob*>(&object) : nullptr;
    const int documents = job ? job->getNumDocuments() : 0;
    for (int d = 1; d <= documents; ++d) {
        XnDocument document;
        // A document that cannot be fetched adds nothing. The fill loop skips it the same way, so
        // the count and the fill agree. For example, 3 own attributes and documents of 4 and 5
        // attributes give a total of 12: slots 0 to 2 hold the object's own, 3 to 6 the first
        // document's, and 7 to 11 the second's.
        if (job->getNthDocument(d, document) == 0)
            total += document.getNumAttributes();
    }
    if (job != nullptr)
        debugPrint("numdocs:%d numDocAttrs:%d\n", documents, total - own);

    result = env->NewObjectArray(total, c.attributeClass, nullptr);
    if (result == nullptr || clearPending(env)) {
        c.release(env);
        putNoMemoryException(env);
        return nullptr;
    }
    jsize at = 0;
    auto store = [&](const XnObject& from) {
        // The check on at keeps writes inside the array, even if more attributes are read now than
        // were counted.
        for (int i = 1; i <= from.getNumAttributes() && at < total; ++i) {
            AttributeString attribute;
            from.getNthAttribute(i, attribute);
            jobject made = convertAttribute(env, attribute, c.attributeClass, c.attributeCtor,
                                            c.addValue, c.stringClass, c.stringCtor);
            if (made == nullptr)
                return false;
            env->SetObjectArrayElement(result, at++, made);
            env->DeleteLocalRef(made);
            // A failed store into the array ends the fill, like a failed conversion.
            if (env->ExceptionCheck())
                return false;
        }
        return true;
    };
    ok = store(object);
    for (int d = 1; ok && d <= documents; ++d) {
        XnDocument document;
        if (job->getNthDocument(d, document) == 0)
            ok = store(document);
    }
    c.release(env);
    // On failure, the partly filled array is released and null is returned.
    if (!ok) {
        env->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

} // namespace JniBridge

namespace
{

// One operation on a fresh object of class T named by server and name. The operation answers
// its result and fills the message; setup (attributes, extra texts) may stop it first by
// answering false after raising.
template <class T, class Op>
void runOperation(JNIEnv* env, const char* traceName, jstring server, jstring name, Op op)
{
    // The order is fixed: the object is named and given its server, then op runs, and only then
    // does a nonzero rc become an OServerException. When op answers false, it has already raised,
    // and rc is ignored.
    shielded(env, [&] {
        JniTraceGuard guard(traceName);
        T object;
        if (!setNameAndServer(env, object, server, name))
            return;
        Str message;
        int rc = 0;
        if (!op(object, message, rc))
            return;
        if (rc != 0)
            putOServerExceptionOnJavaStack(env, message, rc);
    });
}

// Common body of sendAttributesToServer: the attributes, then set.
template <class T>
void sendAttributesToServer(JNIEnv* env, const char* traceName, jstring server, jstring name,
                            jobjectArray attributes)
{
    // The attributes are stored on the object before set, since set sends what the object holds. A
    // failed store ends the call without set.
    runOperation<T>(env, traceName, server, name, [&](T& object, Str& message, int& rc) {
        JniTraceGuard body("sendAttributesToServer");
        if (!setAttributes(env, object, attributes))
            return false;
        rc = object.set(message);
        return true;
    });
}

// Common body of create: the attributes, then create.
template <class T>
void createWithAttributes(JNIEnv* env, const char* traceName, jstring server, jstring name,
                          jobjectArray attributes)
{
    // As for sendAttributesToServer, the attributes must be on the object before create sends
    // them.
    runOperation<T>(env, traceName, server, name, [&](T& object, Str& message, int& rc) {
        JniTraceGuard body("create");
        if (!setAttributes(env, object, attributes))
            return false;
        rc = object.create(message);
        return true;
    });
}

// The object lives only for this call. listAttributes copies everything it needs into Java objects
// before the object is destroyed.
template <class T>
jobjectArray listAttributesOf(JNIEnv* env, const char* traceName, jstring server, jstring name,
                              jobjectArray requested, jstring requestName, bool withDocuments)
{
    return shielded(env, jobjectArray{}, [&]() -> jobjectArray {
        JniTraceGuard guard(traceName);
        T object;
        if (!setNameAndServer(env, object, server, name))
            return nullptr;
        return listAttributes(env, object, requested, requestName, withDocuments);
    });
}

// An operation without arguments beyond server and name.
template <class T, class Op>
void simpleOperation(JNIEnv* env, const char* traceName, jstring server, jstring name, Op op)
{
    // Adapts an operation that answers only its code to the shape runOperation expects; such an
    // operation never stops early.
    runOperation<T>(env, traceName, server, name, [&](T& object, Str& message, int& rc) {
        rc = op(object, message);
        return true;
    });
}

// Sets each (identifier, value) pair as an attribute whose only value is the value; false after
// OServerException when a text cannot be read. All texts are read before anything is set.
bool setAttributePairs(JNIEnv* env, XnObject& object, std::initializer_list<jstring> texts)
{
    // Every text is read before any attribute is set, so an unreadable text leaves the object
    // untouched. That failure is raised as the no-memory exception.
    std::vector<Str> values;
    for (jstring text : texts) {
        JavaText chars(env, text);
        if (!chars.ok()) {
            putNoMemoryException(env);
            return false;
        }
        values.push_back(chars.str());
    }
    // Texts are taken two at a time, with the first of each pair naming the attribute. For four
    // texts the pairs are (0,1) and (2,3); an odd last text is left unused.
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        AttributeString attribute(values[i]);
        // replaceValue gives the new attribute the second text as its single value before it is
        // stored.
        if (attribute.replaceValue(values[i + 1]) != 0 || !storeAttribute(object, attribute)) {
            putNoMemoryException(env);
            return false;
        }
    }
    return true;
}

// An operation after attribute pairs.
template <class T, class Op>
void pairsThen(JNIEnv* env, const char* traceName, jstring server, jstring name,
               std::initializer_list<jstring> texts, Op op)
{
    runOperation<T>(env, traceName, server, name, [&](T& object, Str& message, int& rc) {
        if (!setAttributePairs(env, object, texts))
            return false;
        rc = op(object, message);
        return true;
    });
}

// An operation that takes one further text.
template <class Op>
void withText(JNIEnv* env, const char* traceName, jstring server, jstring name, jstring extra,
              Op op)
{
    // The extra text is read inside the operation, so an unreadable text stops the call before the
    // job operation runs.
    runOperation<XnJob>(env, traceName, server, name, [&](XnJob& job, Str& message, int& rc) {
        JavaText text(env, extra);
        if (!text.ok()) {
            putNoMemoryException(env);
            return false;
        }
        rc = op(job, text.str(), message);
        return true;
    });
}

// The qualified call reaches XnObject's own destroy, not any override a derived class may have.
int doDestroy(XnObject& o, Str& m)
{
    return o.XnObject::destroy(m);
}
int doEnable(XnObject& o, Str& m)
{
    return o.enable(m);
}
int doResume(XnObject& o, Str& m)
{
    return o.resume(m);
}
int doPause(XnObject& o, Str& m)
{
    // The same pause call is made with 1 as its first argument in pauseJob.
    return o.pause(0, m, 0);
}
int doCreate(XnObject& o, Str& m)
{
    return o.create(m);
}

} // namespace

// Pastes the class and method into the JNI export name. For example, XN_NATIVE(OCommQueue, pause)
// gives Java_com_norvel_luc_communication_OCommQueue_pause. None of the names used here contain an
// underscore, which JNI would need escaped.
#define XN_NATIVE(cls, method) Java_com_norvel_luc_communication_##cls##_##method

extern "C" {

// OCommServer

JNIEXPORT jobjectArray JNICALL XN_NATIVE(OCommServer, listAttributes)(JNIEnv* env, jobject,
                                                                      jstring s, jstring n,
                                                                      jobjectArray requested,
                                                                      jstring requestName)
{
    // Servers have no documents, so only the server's own attributes are listed.
    return listAttributesOf<XnServer>(env, "OCommServer_listAttributes", s, n, requested,
                                      requestName, false);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommServer, sendAttributesToServer)(JNIEnv* env, jobject,
                                                                      jstring s, jstring n,
                                                                      jobjectArray attributes)
{
    sendAttributesToServer<XnServer>(env, "OCommServer_sendAttributesToServer", s, n, attributes);
}

// OCommDestination

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, create)(JNIEnv* env, jobject, jstring s,
                                                           jstring n, jobjectArray attributes)
{
    // Destination create, createDD and createDJ differ only in the library class that does the
    // create.
    createWithAttributes<XnPrinter>(env, "OCommDestination_create", s, n, attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, createDD)(JNIEnv* env, jobject, jstring s,
                                                             jstring n, jobjectArray attributes)
{
    createWithAttributes<XnIVD>(env, "OCommDestination_createDD", s, n, attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, createDJ)(JNIEnv* env, jobject, jstring s,
                                                             jstring n, jobjectArray attributes)
{
    createWithAttributes<XnIVJ>(env, "OCommDestination_createDJ", s, n, attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, delete)(JNIEnv* env, jobject, jstring s,
                                                           jstring n)
{
    // The delete natives of destinations, queues, transforms and media all go through the
    // qualified XnObject destroy.
    simpleOperation<XnPrinter>(env, "OCommDestination_delete", s, n, doDestroy);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, deleteDD)(JNIEnv* env, jobject, jstring s,
                                                             jstring n)
{
    simpleOperation<XnIVD>(env, "OCommDestination_deleteDD", s, n, doDestroy);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, deleteDJ)(JNIEnv* env, jobject, jstring s,
                                                             jstring n)
{
    simpleOperation<XnIVJ>(env, "OCommDestination_deleteDJ", s, n, doDestroy);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, disable)(JNIEnv* env, jobject, jstring s,
                                                            jstring n)
{
    // Any failure reaches Java with the code 1.
    simpleOperation<XnPrinter>(env, "OCommDestination_disable", s, n,
                               [](XnPrinter& o, Str& m) { return o.disable(m) != 0 ? 1 : 0; });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, enable)(JNIEnv* env, jobject, jstring s,
                                                           jstring n)
{
    simpleOperation<XnPrinter>(env, "OCommDestination_enable", s, n, doEnable);
}

JNIEXPORT jobjectArray JNICALL XN_NATIVE(OCommDestination, listAttributes)(JNIEnv* env, jobject,
                                                                           jstring s, jstring n,
                                                                           jobjectArray requested,
                                                                           jstring requestName)
{
    return listAttributesOf<XnPrinter>(env, "OCommDestination_listAttributes", s, n, requested,
                                       requestName, false);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, pause)(JNIEnv* env, jobject, jstring s,
                                                          jstring n, jstring id1, jstring v1,
                                                          jstring id2, jstring v2)
{
    // Both attribute pairs are stored on the printer before it is paused.
    pairsThen<XnPrinter>(env, "OCommDestination_pause", s, n, {id1, v1, id2, v2}, doPause);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, pauseJob)(JNIEnv* env, jobject, jstring s,
                                                             jstring n, jstring id, jstring v)
{
    // Unlike pause, only one pair is set, and pause gets 1 as its first argument.
    pairsThen<XnPrinter>(env, "OCommDestination_pause", s, n, {id, v},
                         [](XnPrinter& o, Str& m) { return o.pause(1, m, 0); });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, resume)(JNIEnv* env, jobject, jstring s,
                                                           jstring n)
{
    simpleOperation<XnPrinter>(env, "OCommDestination_resume", s, n, doResume);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, sendAttributesToServer)(JNIEnv* env, jobject,
                                                                           jstring s, jstring n,
                                                                           jobjectArray attributes)
{
    sendAttributesToServer<XnPrinter>(env, "OCommDestination_sendAttributesToServer", s, n,
                                      attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination,
                                 sendDDAttributesToServer)(JNIEnv* env, jobject, jstring s,
                                                           jstring n, jobjectArray attributes)
{
    sendAttributesToServer<XnIVD>(env, "OCommDestination_sendDDAttributesToServer", s, n,
                                  attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination,
                                 sendDJAttributesToServer)(JNIEnv* env, jobject, jstring s,
                                                           jstring n, jobjectArray attributes)
{
    sendAttributesToServer<XnIVJ>(env, "OCommDestination_sendDJAttributesToServer", s, n,
                                  attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, shutdown)(JNIEnv* env, jobject, jstring s,
                                                             jstring n, jstring id1, jstring v1,
                                                             jstring id2, jstring v2)
{
    // The two pairs travel as attributes of the printer object on which shutdown runs.
    pairsThen<XnPrinter>(env, "OCommDestination_shutdown", s, n, {id1, v1, id2, v2},
                         [](XnPrinter& o, Str& m) { return o.shutdown(m, 0); });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommDestination, space)(JNIEnv* env, jobject, jstring s,
                                                          jstring n, jstring id1, jstring v1,
                                                          jstring id2, jstring v2)
{
    // Like shutdown, the pairs are set first, and space then runs on the same printer object.
    pairsThen<XnPrinter>(env, "OCommDestination_space", s, n, {id1, v1, id2, v2},
                         [](XnPrinter& o, Str& m) { return o.space(m); });
}

// OCommJob

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, delete)(JNIEnv* env, jobject, jstring s, jstring n,
                                                   jstring id, jstring v)
{
    // The call goes through XnJob, not through the qualified XnObject::destroy that doDestroy
    // uses.
    pairsThen<XnJob>(env, "OCommJob_delete", s, n, {id, v},
                     [](XnJob& o, Str& m) { return o.destroy(m); });
}

JNIEXPORT jobjectArray JNICALL XN_NATIVE(OCommJob, listAttributes)(JNIEnv* env, jobject, jstring s,
                                                                   jstring n,
                                                                   jobjectArray requested,
                                                                   jstring requestName)
{
    // The only listAttributes that passes true, so each document's attributes follow the job's own
    // in the array.
    return listAttributesOf<XnJob>(env, "OCommJob_listAttributes", s, n, requested, requestName,
                                   true);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, pause)(JNIEnv* env, jobject, jstring s, jstring n,
                                                  jstring id, jstring v)
{
    pairsThen<XnJob>(env, "OCommJob_pause", s, n, {id, v}, doPause);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, promote)(JNIEnv* env, jobject, jstring s, jstring n)
{
    simpleOperation<XnJob>(env, "OCommJob_promote", s, n,
                           [](XnJob& o, Str& m) { return o.promote(m); });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, reorderToJob)(JNIEnv* env, jobject, jstring s, jstring n,
                                                         jstring job, jboolean after)
{
    // The Java flag picks the schedule position: true places the job after the target job, false
    // before it.
    const XnObject::ScheduleJob_t position =
        after ? XnObject::SCHEDULE_AFTER : XnObject::SCHEDULE_BEFORE;
    // The target job's name is read as the extra text before reorder runs.
    withText(
        env, "OCommJob_reorderToJob", s, n, job,
        [position](XnJob& o, const Str& target, Str& m) { return o.reorder(target, position, m); });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, reorderToPrinter)(JNIEnv* env, jobject, jstring s,
                                                             jstring n, jstring printer)
{
    withText(env, "OCommJob_reorderToPrinter", s, n, printer,
             [](XnJob& o, const Str& target, Str& m) {
                 // The same reorder call as reorderToJob, with the printer name as target and the
                 // on-printer position.
                 return o.reorder(target, XnObject::SCHEDULE_ON_PRINTER, m);
             });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, resubmit)(JNIEnv* env, jobject, jstring s, jstring n,
                                                     jstring printer)
{
    // The printer name is read first; a failed read raises the no-memory exception and the job is
    // not resubmitted.
    withText(env, "OCommJob_resubmit", s, n, printer,
             [](XnJob& o, const Str& target, Str& m) { return o.resubmit(target, m); });
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, resume)(JNIEnv* env, jobject, jstring s, jstring n)
{
    simpleOperation<XnJob>(env, "OCommJob_resume", s, n, doResume);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommJob, sendAttributesToServer)(JNIEnv* env, jobject, jstring s,
                                                                   jstring n,
                                                                   jobjectArray attributes)
{
    sendAttributesToServer<XnJob>(env, "OCommJob_sendAttributesToServer", s, n, attributes);
}

// OCommQueue

JNIEXPORT void JNICALL XN_NATIVE(OCommQueue, create)(JNIEnv* env, jobject, jstring s, jstring n)
{
    // Queues are created without attributes from Java, so create runs on a queue that carries only
    // its name and server.
    simpleOperation<XnQueue>(env, "OCommQueue_create", s, n, doCreate);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommQueue, delete)(JNIEnv* env, jobject, jstring s, jstring n)
{
    simpleOperation<XnQueue>(env, "OCommQueue_delete", s, n, doDestroy);
}

JNIEXPORT jobjectArray JNICALL XN_NATIVE(OCommQueue, listAttributes)(JNIEnv* env, jobject,
                                                                     jstring s, jstring n,
                                                                     jobjectArray requested,
                                                                     jstring requestName)
{
    return listAttributesOf<XnQueue>(env, "OCommQueue_listAttributes", s, n, requested, requestName,
                                     false);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommQueue, pause)(JNIEnv* env, jobject, jstring s, jstring n)
{
    // Unlike the destination and job pause, no attribute pairs are set before the pause.
    simpleOperation<XnQueue>(env, "OCommQueue_pause", s, n, doPause);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommQueue, resume)(JNIEnv* env, jobject, jstring s, jstring n)
{
    simpleOperation<XnQueue>(env, "OCommQueue_resume", s, n, doResume);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommQueue, sendAttributesToServer)(JNIEnv* env, jobject,
                                                                     jstring s, jstring n,
                                                                     jobjectArray attributes)
{
    sendAttributesToServer<XnQueue>(env, "OCommQueue_sendAttributesToServer", s, n, attributes);
}

// OCommTransform

JNIEXPORT void JNICALL XN_NATIVE(OCommTransform, create)(JNIEnv* env, jobject, jstring s, jstring n,
                                                         jobjectArray attributes)
{
    // Transforms and media are created with their attributes first, like destinations.
    createWithAttributes<XnTransform>(env, "OCommTransform_create", s, n, attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommTransform, delete)(JNIEnv* env, jobject, jstring s, jstring n)
{
    simpleOperation<XnTransform>(env, "OCommTransform_delete", s, n, doDestroy);
}

JNIEXPORT jobjectArray JNICALL XN_NATIVE(OCommTransform, listAttributes)(JNIEnv* env, jobject,
                                                                         jstring s, jstring n,
                                                                         jobjectArray requested,
                                                                         jstring requestName)
{
    return listAttributesOf<XnTransform>(env, "OCommTransform_listAttributes", s, n, requested,
                                         requestName, false);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommTransform, sendAttributesToServer)(JNIEnv* env, jobject,
                                                                         jstring s, jstring n,
                                                                         jobjectArray attributes)
{
    sendAttributesToServer<XnTransform>(env, "OCommTransform_sendAttributesToServer", s, n,
                                        attributes);
}

// OCommMedium

JNIEXPORT void JNICALL XN_NATIVE(OCommMedium, create)(JNIEnv* env, jobject, jstring s, jstring n,
                                                      jobjectArray attributes)
{
    // Same flow as the transform create, with XnMedium doing the create.
    createWithAttributes<XnMedium>(env, "OCommMedium_create", s, n, attributes);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommMedium, delete)(JNIEnv* env, jobject, jstring s, jstring n)
{
    simpleOperation<XnMedium>(env, "OCommMedium_delete", s, n, doDestroy);
}

JNIEXPORT jobjectArray JNICALL XN_NATIVE(OCommMedium, listAttributes)(JNIEnv* env, jobject,
                                                                      jstring s, jstring n,
                                                                      jobjectArray requested,
                                                                      jstring requestName)
{
    return listAttributesOf<XnMedium>(env, "OCommMedium_listAttributes", s, n, requested,
                                      requestName, false);
}

JNIEXPORT void JNICALL XN_NATIVE(OCommMedium, sendAttributesToServer)(JNIEnv* env, jobject,
                                                                      jstring s, jstring n,
                                                                      jobjectArray attributes)
{
    sendAttributesToServer<XnMedium>(env, "OCommMedium_sendAttributesToServer", s, n, attributes);
}

} // extern "C"
