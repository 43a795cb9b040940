// The natives that print from Java: create a job, stream the bytes of a Java InputStream into it
// as a document, and close it. Between the steps of OCommJob the job is known only by the
// identifier kept in the Java field _localJobID. Any failure after the job was created deletes
// it on the server, except a failed listing after the close.
#include <new>

#include "MessageText.h"
#include "ObjectNatives.h"
#include "XnDocument.h"
#include "XnJob.h"

using namespace JniBridge;

namespace
{

const char* const JOB_ID = "1.0.10175.1.3.1.7";
const jsize TRANSFER_SIZE = 5000;
// Reads in a row that return no byte before the stream counts as failed: InputStream.read of a
// non-empty array blocks until it has a byte, so a stream that keeps answering 0 never ends.
const int EMPTY_READ_LIMIT = 100;

// Gives the exception pending (taken off the stack, which is clear) a suppressed one: an
// OServerException that says the job could not be deleted, naming it, and why.
void noteUndeletedJob(JNIEnv* env, jthrowable pending, const XnJob& job, const Str& why)
{
    Str text("The job ");
    text += job.getObjectName();
    text += " could not be deleted on the server: ";
    text += why;
    putOServerExceptionOnJavaStack(env, text, 0);
    jthrowable undeleted = env->ExceptionOccurred();
    env->ExceptionClear();
    if (undeleted == nullptr)
        return;
    if (jclass throwable = plainFindClass(env, "java/lang/Throwable")) {
        if (jmethodID add =
                plainGetMethod(env, throwable, "addSuppressed", "(Ljava/lang/Throwable;)V")) {
            env->CallVoidMethod(pending, add, undeleted);
            clearPending(env);
        }
        env->DeleteLocalRef(throwable);
    }
    env->DeleteLocalRef(undeleted);
}

// Deletes the job on the server after a failure. A failing delete raises OServerException with
// its message, or, when an exception is pending already, is told in that one.
void destroyJob(JNIEnv* env, XnJob& job)
{
    // The delete's own JNI calls need a clear stack; what was pending comes back after it.
    jthrowable pending = env->ExceptionOccurred();
    if (pending != nullptr)
        env->ExceptionClear();
    Str message;
    const int rc = job.destroy(message);
    if (pending == nullptr) {
        if (rc != 0)
            putOServerExceptionOnJavaStack(env, message, rc);
        return;
    }
    if (rc != 0)
        noteUndeletedJob(env, pending, job, message);
    env->Throw(pending);
    env->DeleteLocalRef(pending);
}

// Text that a Java String can be made of by NewStringUTF: modified UTF-8 has no NUL byte and
// only complete sequences of two or three bytes.
bool isModifiedUtf8(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int follow = 0;
        if (*p < 0x80)
            follow = 0;
        else if ((*p & 0xE0) == 0xC0)
            follow = 1;
        else if ((*p & 0xF0) == 0xE0)
            follow = 2;
        else
            return false;
        ++p;
        for (int i = 0; i < follow; ++i, ++p)
            if ((*p & 0xC0) != 0x80)
                return false;
    }
    return true;
}

// The job's attributes, create, and the identifier the server gave it (empty: none).
Str createJobWithAttributes(JNIEnv* env, XnJob& job, jobjectArray attributes)
{
    if (!setAttributes(env, job, attributes))
        return Str();
    Str message;
    if (job.create(message) != 0)
        return Str();
    AttributeString id;
    Str value;
    if (job.getAttribute(Str(JOB_ID), id) != 0 || id.getNthValue(1, value) != 0 ||
        value.isEmpty()) {
        destroyJob(env, job);
        return Str();
    }
    job.setObjectName(value);
    // An identifier that a Java string cannot carry cannot name the job again: it is deleted
    // by that identifier, and the caller learns why.
    if (!isModifiedUtf8(value.ptr())) {
        destroyJob(env, job);
        if (!env->ExceptionCheck())
            raiseByPath(env, RUNTIME_EXCEPTION_CLASS,
                        Str("The job identifier of the server cannot be made a Java string."));
        return Str();
    }
    return value;
}

// Names the job from the receiver's _localJobID: 1, or 0 when it holds no string.
int getLocalJobID(JNIEnv* env, jobject receiver, XnJob& job)
{
    jclass runtime = runtimeExceptionClass(env, true);
    if (runtime == nullptr)
        return 0;
    env->DeleteLocalRef(runtime);
    jclass cls = env->GetObjectClass(receiver);
    jfieldID field = env->GetFieldID(cls, "_localJobID", "Ljava/lang/String;");
    env->DeleteLocalRef(cls);
    if (clearPending(env) || field == nullptr)
        return 0;
    auto value = static_cast<jstring>(env->GetObjectField(receiver, field));
    if (clearPending(env) || value == nullptr)
        return 0;
    int named = 0;
    {
        JavaText text(env, value);
        if (text.ok() && text.c_str()[0] != '\0') {
            job.setObjectName(text.str());
            named = 1;
        }
    }
    env->DeleteLocalRef(value);
    return named;
}

// Raises OServerException for a failed step and deletes the job; answers rc.
int failAndDestroy(JNIEnv* env, XnJob& job, const Str& message, int rc)
{
    putOServerExceptionOnJavaStack(env, message, rc);
    destroyJob(env, job);
    return rc;
}

// Copies the stream into one document of the job in pieces of at most TRANSFER_SIZE bytes.
int copyJavaStreamToDocument(JNIEnv* env, jobject stream, XnJob& job, XnDocument& document,
                             jstring documentName)
{
    jclass runtime = runtimeExceptionClass(env, true);
    if (runtime == nullptr) {
        destroyJob(env, job);
        return -1;
    }
    if (documentName == nullptr) {
        env->DeleteLocalRef(runtime);
        raiseByPath(env, "java/lang/NullPointerException", Str("The document name is null."));
        destroyJob(env, job);
        return -1;
    }
    {
        JavaText name(env, documentName);
        if (!name.ok()) {
            env->DeleteLocalRef(runtime);
            putNoMemoryException(env);
            destroyJob(env, job);
            return 70;
        }
        document.setObjectName(name.str());
    }
    Str message;
    int rc = job.openDocument(document, message);
    if (rc != 0) {
        env->DeleteLocalRef(runtime);
        return failAndDestroy(env, job, message, rc);
    }
    jclass streamClass = findJavaClass(env, "java/io/InputStream", runtime);
    jmethodID read =
        streamClass ? findJavaMethod(env, streamClass, "read", "([B)I", runtime) : nullptr;
    env->DeleteLocalRef(runtime);
    if (streamClass != nullptr)
        env->DeleteLocalRef(streamClass);
    if (read == nullptr) {
        destroyJob(env, job);
        return -1;
    }
    jbyteArray buffer = env->NewByteArray(TRANSFER_SIZE);
    if (buffer == nullptr || clearPending(env)) {
        putNoMemoryException(env);
        destroyJob(env, job);
        return 70;
    }
    bool readFailed = false;
    int emptyReads = 0;
    for (;;) {
        const jint count = env->CallIntMethod(stream, read, buffer);
        if (env->ExceptionCheck()) {
            readFailed = true;
            break;
        }
        if (count == -1)
            break;
        if (count < -1 || count > TRANSFER_SIZE) {
            // A stream that claims more than the buffer holds, or a count that means nothing.
            env->DeleteLocalRef(buffer);
            getClientMessageText(617, message);
            return failAndDestroy(env, job, message, 617);
        }
        // Nothing read is nothing to send: a block of 0 bytes would end the document.
        if (count == 0) {
            if (++emptyReads < EMPTY_READ_LIMIT)
                continue;
            env->DeleteLocalRef(buffer);
            getClientMessageText(617, message);
            return failAndDestroy(env, job, message, 617);
        }
        emptyReads = 0;
        jbyte* bytes = env->GetByteArrayElements(buffer, nullptr);
        if (bytes == nullptr || clearPending(env)) {
            env->DeleteLocalRef(buffer);
            putNoMemoryException(env);
            destroyJob(env, job);
            return 70;
        }
        rc = job.writeDocument(reinterpret_cast<char*>(bytes), count, message);
        env->ReleaseByteArrayElements(buffer, bytes, 0);
        if (rc != 0) {
            env->DeleteLocalRef(buffer);
            return failAndDestroy(env, job, message, rc);
        }
    }
    env->DeleteLocalRef(buffer);
    if (readFailed) {
        // The stream's own exception stays pending.
        destroyJob(env, job);
        return -1;
    }
    rc = job.closeDocument(message);
    if (rc != 0)
        return failAndDestroy(env, job, message, rc);
    return 0;
}

jobjectArray closeJobAndListAttributes(JNIEnv* env, XnJob& job)
{
    jclass runtime = runtimeExceptionClass(env, true);
    if (runtime == nullptr) {
        // A job that is not closed would stay on the server, never printed.
        destroyJob(env, job);
        return nullptr;
    }
    Str message;
    int rc = job.close(message);
    if (rc != 0) {
        env->DeleteLocalRef(runtime);
        failAndDestroy(env, job, message, rc);
        return nullptr;
    }
    int outCount = 0;
    char* out = nullptr;
    rc = job.listAttributes(nullptr, 0, 0, outCount, out, message);
    if (rc != 0) {
        // The job is closed and prints; only its listing failed.
        env->DeleteLocalRef(runtime);
        return nullptr;
    }
    AttributeClasses c;
    const bool found = c.lookUp(env, runtime);
    env->DeleteLocalRef(runtime);
    if (!found) {
        c.release(env);
        return nullptr;
    }
    const int count = job.getNumAttributes();
    jobjectArray result = env->NewObjectArray(count, c.attributeClass, nullptr);
    if (result == nullptr || clearPending(env)) {
        c.release(env);
        putNoMemoryException(env);
        return nullptr;
    }
    for (int i = 1; i <= count; ++i) {
        AttributeString attribute;
        job.getNthAttribute(i, attribute);
        jobject made = convertAttribute(env, attribute, c.attributeClass, c.attributeCtor,
                                        c.addValue, c.stringClass, c.stringCtor);
        if (made == nullptr) {
            env->DeleteLocalRef(result);
            c.release(env);
            return nullptr;
        }
        env->SetObjectArrayElement(result, i - 1, made);
        env->DeleteLocalRef(made);
        if (env->ExceptionCheck()) {
            env->DeleteLocalRef(result);
            c.release(env);
            return nullptr;
        }
    }
    c.release(env);
    return result;
}

} // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_norvel_luc_communication_OCommJob_createJobOnServer(
    JNIEnv* env, jobject receiver, jobjectArray attributes, jobject)
{
    return shielded(env, jboolean{JNI_FALSE}, [&]() -> jboolean {
        JniTraceGuard guard("OCommDestination_createJobOnServer");
        XnJob job;
        const Str id = createJobWithAttributes(env, job, attributes);
        if (id.isEmpty())
            return JNI_FALSE;
        // The job is on the server now: a way out that does not hand its identifier to Java
        // deletes it again, after raising why.
        const HeapWatch watch(env);
        jclass serverException = plainFindClass(env, SERVER_EXCEPTION_CLASS);
        if (serverException == nullptr) {
            debugPrint("cannot find OServerException\n");
            if (watch.failed())
                raiseHeapFailure(env);
            else
                raiseByPath(env, RUNTIME_EXCEPTION_CLASS, Str(SERVER_EXCEPTION_CLASS));
            destroyJob(env, job);
            return JNI_FALSE;
        }
        env->DeleteLocalRef(serverException);
        jstring text = env->NewStringUTF(id.ptr());
        if (text == nullptr || env->ExceptionCheck()) {
            putNoMemoryException(env);
            destroyJob(env, job);
            return JNI_FALSE;
        }
        jclass cls = env->GetObjectClass(receiver);
        jfieldID field = env->GetFieldID(cls, "_localJobID", "Ljava/lang/String;");
        env->DeleteLocalRef(cls);
        if (field == nullptr || env->ExceptionCheck()) {
            env->DeleteLocalRef(text);
            destroyJob(env, job);
            return JNI_FALSE;
        }
        env->SetObjectField(receiver, field, text);
        env->DeleteLocalRef(text);
        return JNI_TRUE;
    });
}

JNIEXPORT jboolean JNICALL Java_com_norvel_luc_communication_OCommJob_addDocument(
    JNIEnv* env, jobject receiver, jobject stream, jobjectArray documentAttributes,
    jobjectArray jobAttributes, jstring documentName)
{
    return shielded(env, jboolean{JNI_FALSE}, [&]() -> jboolean {
        XnJob job;
        XnDocument document;
        if (getLocalJobID(env, receiver, job) == 0)
            return JNI_FALSE;
        if (!setAttributes(env, document, documentAttributes) ||
            !setAttributes(env, job, jobAttributes))
            return JNI_FALSE;
        return copyJavaStreamToDocument(env, stream, job, document, documentName) == 0 ? JNI_TRUE
                                                                                       : JNI_FALSE;
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_norvel_luc_communication_OCommJob_printJob(
    JNIEnv* env, jobject receiver, jobjectArray jobAttributes)
{
    return shielded(env, jobjectArray{}, [&]() -> jobjectArray {
        XnJob job;
        if (getLocalJobID(env, receiver, job) == 0)
            return nullptr;
        if (!setAttributes(env, job, jobAttributes))
            return nullptr;
        return closeJobAndListAttributes(env, job);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_norvel_luc_communication_OCommDestination_printJob(
    JNIEnv* env, jobject, jobjectArray jobAttributes, jobject stream, jstring documentName, jobject)
{
    return shielded(env, jobjectArray{}, [&]() -> jobjectArray {
        JniTraceGuard guard("OCommDestination_printJob");
        XnJob job;
        XnDocument document;
        if (createJobWithAttributes(env, job, jobAttributes).isEmpty())
            return nullptr;
        if (copyJavaStreamToDocument(env, stream, job, document, documentName) != 0)
            return nullptr;
        return closeJobAndListAttributes(env, job);
    });
}

} // extern "C"
