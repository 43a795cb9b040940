/*
 * Bridges native code and Java through JNI: it builds Java strings from C text, raises Java
 * exceptions for native failures, and converts attributes between native AttributeString lists and
 * Java OAttribute objects. A mutex-guarded, process-wide State holds the current binding and
 * consumer, the out-of-memory text and the saved document attribute names; each accessor copies a
 * shared_ptr or Str out under the lock. Every JNI call is followed by clearPending or
 * ExceptionCheck. clearPending counts each cleared OutOfMemoryError in a thread-local counter, so
 * a HeapWatch taken earlier can turn a heap failure swallowed along the way into a Java
 * OutOfMemoryError. JNI_OnLoad caches that error class while the heap still has room.
 */
#include "JniBridge.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>

#include "AttributeString.h"
#include "CTrace.h"
#include "EventConsumer.h"
#include "FaultHooks.h"
#include "ThinBinding.h"
#include "XnObject.h"

namespace JniBridge
{

namespace
{

// Read when the library is loaded; any value, also empty, turns the prints on.
const bool debugSwitch = std::getenv("debug") != nullptr;

// The state that connectToServer, saveNoMemoryText and saveNativeDocAttrs change while other
// Java threads may be inside natives that read it.
struct State {
    // Guards every field below; accessors hand out copies, so no caller keeps the lock while using
    // a binding, consumer or set.
    std::mutex lock;
    // Message for no-memory exceptions, read by raiseHeapFailure and putNoMemoryException and
    // replaced by setNoMemoryText.
    Str noMemory{"out of memory"};
    std::shared_ptr<ThinBinding> binding;
    std::shared_ptr<EventConsumer> consumer;
    // Starts as an empty set and is only ever replaced by another make_shared set, so
    // savedDocumentAttributes never returns null.
    std::shared_ptr<const std::unordered_set<std::string>> documentAttributes =
        std::make_shared<const std::unordered_set<std::string>>();
};

// Local static initialisation runs once even when several threads call first, and the object is
// never deleted.
State& state()
{
    static State* s = new State; // lives as long as the process: natives may run at exit
    return *s;
}

// Chooses how makeJavaString builds strings; it starts as the byte-array path, and setStringRoad
// can swap in makeJavaStringUtf or another function of the same signature.
std::atomic<StringRoad> road{makeJavaStringFromBytes};

// java/lang/OutOfMemoryError, held from the library's load on (a global reference).
jclass heapFailureClass = nullptr;
// Heap failures that clearPending has cleared on this thread.
thread_local unsigned long heapFailures = 0;

} // namespace

bool debugOn()
{
    return debugSwitch;
}

void debugPrint(const char* format, ...)
{
    if (!debugSwitch)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// Returns a copy, so the text stays valid after the lock is released even if setNoMemoryText runs
// at once.
Str noMemoryText()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().noMemory;
}

void setNoMemoryText(const Str& text)
{
    std::lock_guard<std::mutex> guard(state().lock);
    state().noMemory = text;
}

std::shared_ptr<ThinBinding> currentBinding()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().binding;
}

std::shared_ptr<EventConsumer> currentConsumer()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().consumer;
}

void installConnection(std::shared_ptr<ThinBinding> binding,
                       std::shared_ptr<EventConsumer> consumer)
{
    std::shared_ptr<ThinBinding> oldBinding;
    std::shared_ptr<EventConsumer> oldConsumer;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        // A native that took the old pair through currentBinding or currentConsumer keeps it alive
        // with its own copy until it drops it.
        oldBinding = std::exchange(state().binding, std::move(binding));
        oldConsumer = std::exchange(state().consumer, std::move(consumer));
    }
    // The old pair goes here, outside the lock, unless a native still holds it.
}

std::shared_ptr<const std::unordered_set<std::string>> savedDocumentAttributes()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().documentAttributes;
}

void saveDocumentAttributes(const SimpleList<Str>& identifiers)
{
    // The set is built before the lock is taken, so the lock covers only the swap; duplicate
    // identifiers collapse into one entry.
    auto saved = std::make_shared<std::unordered_set<std::string>>();
    // Rewinds the list's cursor; getNext then yields each identifier and returns null after the
    // last one.
    identifiers.reset();
    while (const Str* id = identifiers.getNext())
        saved->insert(id->ptr());
    // The old set goes outside the lock, or with the last search still holding it.
    std::shared_ptr<const std::unordered_set<std::string>> old;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        old = std::exchange(state().documentAttributes, std::move(saved));
    }
}

void setStringRoad(StringRoad newRoad)
{
    road.store(newRoad);
}

StringRoad stringRoad()
{
    return road.load();
}

jstring makeJavaString(JNIEnv* env, jclass stringClass, jmethodID stringCtor, const char* text)
{
    // The road is loaded on each call, so a setStringRoad takes effect for later conversions only.
    return road.load()(env, stringClass, stringCtor, text);
}

namespace
{

// Builds new String(byte[]) so the JVM's default charset decodes the bytes; n excludes the
// terminator. On any failure it returns null with nothing pending.
jstring stringFromBytes(JNIEnv* env, jclass stringClass, jmethodID stringCtor, const char* text,
                        jsize n)
{
    jbyteArray bytes = env->NewByteArray(n);
    if (clearPending(env) || bytes == nullptr) {
        debugPrint("cannot allocate %d chars\n", static_cast<int>(n));
        return nullptr;
    }
    // With n 0 the text may be null (makeJavaStringFromBytes counts 0 for null), so nothing is
    // copied.
    if (n > 0)
        env->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte*>(text));
    jstring made = nullptr;
    if (!clearPending(env)) {
        made = static_cast<jstring>(env->NewObject(stringClass, stringCtor, bytes));
        if (clearPending(env))
            made = nullptr;
    }
    // The byte array's local reference is released once the String exists or has failed.
    env->DeleteLocalRef(bytes);
    return made;
}

// Whether the JVM's default charset reads every ASCII byte as that character, so that new
// String(bytes) of ASCII text is the string NewStringUTF makes of it; tried once per process.
bool asciiReadsPlain(JNIEnv* env, jclass stringClass, jmethodID stringCtor)
{
    // Two threads that both read 0 each run the test and store an answer computed the same way.
    static std::atomic<int> known{0}; // 0 not yet tried, 1 yes, -1 no
    const int answer = known.load();
    if (answer != 0)
        return answer > 0;
    // all holds bytes 1 to 127 and then the terminator (all[0] is 1, all[126] is 127, all[127] is
    // 0); byte 0 is left out because it would end the C string.
    char all[128];
    for (int i = 1; i < 128; ++i)
        all[i - 1] = static_cast<char>(i);
    all[127] = '\0';
    bool plain = false;
    if (jstring made = stringFromBytes(env, stringClass, stringCtor, all, 127)) {
        {
            JavaText text(env, made);
            // JavaText reads modified UTF-8, which for bytes 1 to 127 is the bytes themselves, so
            // equality shows the charset mapped each byte to itself.
            plain = text.ok() && std::strcmp(text.c_str(), all) == 0;
        }
        env->DeleteLocalRef(made);
    }
    // A failed build also stores -1, so from then on all text takes the byte-array path.
    known = plain ? 1 : -1;
    return plain;
}

} // namespace

jstring makeJavaStringFromBytes(JNIEnv* env, jclass stringClass, jmethodID stringCtor,
                                const char* text)
{
    jsize n = 0;
    bool ascii = true;
    // Counts the length and checks each byte at once; a null text gives n 0 and counts as ASCII.
    // For example, a UTF-8 "é" adds two bytes of 0x80 or more, so that text goes through the
    // charset.
    for (const char* at = text; at && *at; ++at, ++n)
        ascii = ascii && static_cast<unsigned char>(*at) < 0x80;
    // ASCII text needs no charset: one call makes it, rather than a byte array and a Java
    // constructor call.
    if (ascii && asciiReadsPlain(env, stringClass, stringCtor))
        return makeJavaStringUtf(env, stringClass, stringCtor, text);
    return stringFromBytes(env, stringClass, stringCtor, text, n);
}

// The class and constructor go unused; the parameters exist so the function matches StringRoad. A
// null text becomes the empty string.
jstring makeJavaStringUtf(JNIEnv* env, jclass, jmethodID, const char* text)
{
    // Only a failure leaves an exception pending, and it answers null.
    jstring made = env->NewStringUTF(text ? text : "");
    if (made == nullptr)
        clearPending(env);
    return made;
}

// Entry and exit prints bracket the guard's scope, with the destructor printing on every return
// path.
JniTraceGuard::JniTraceGuard(const char* name) : name(name)
{
    debugPrint("entering %s\n", name);
}

JniTraceGuard::~JniTraceGuard()
{
    debugPrint("leaving %s\n", name);
}

JavaText::JavaText(JNIEnv* env, jstring text) : env(env), text(text), chars(nullptr)
{
    // chars stays null for a null string or a failed conversion, and the failure's exception is
    // cleared.
    if (text != nullptr) {
        chars = env->GetStringUTFChars(text, nullptr);
        if (clearPending(env))
            chars = nullptr;
    }
}

JavaText::~JavaText()
{
    // Each successful GetStringUTFChars is released exactly once, with the same string.
    if (chars != nullptr)
        env->ReleaseStringUTFChars(text, chars);
}

bool clearPending(JNIEnv* env)
{
    // Returns true whenever something was pending and is now cleared.
    if (!env->ExceptionCheck())
        return false;
    jthrowable pending = env->ExceptionOccurred();
    env->ExceptionClear();
    if (pending != nullptr) {
        // Before JNI_OnLoad has stored the class, or when its lookup failed, no failure is
        // counted.
        if (heapFailureClass != nullptr && env->IsInstanceOf(pending, heapFailureClass))
            ++heapFailures;
        env->DeleteLocalRef(pending);
    }
    return true;
}

// Snapshots this thread's counter. For example, with before 2, a cleared OutOfMemoryError raises
// the counter to 3 and failed() returns true.
HeapWatch::HeapWatch(JNIEnv* env) : env(env), before(heapFailures) {}

bool HeapWatch::failed() const
{
    return heapFailures != before;
}

void HeapWatch::raiseIfFailed() const
{
    if (failed())
        raiseHeapFailure(env);
}

void raiseHeapFailure(JNIEnv* env)
{
    // Never replaces an exception that is already pending.
    if (env->ExceptionCheck())
        return;
    jclass cls = heapFailureClass;
    // Falls back to a lookup per call when the class was not cached at load; that local reference
    // is deleted after the throw, while the cached global one is kept.
    if (cls == nullptr) {
        cls = env->FindClass("java/lang/OutOfMemoryError");
        // A lookup that fails leaves its own error pending: Java sees that one.
        if (cls == nullptr)
            return;
    }
    // A ThrowNew that cannot make the error leaves the JVM's own pending.
    env->ThrowNew(cls, noMemoryText().ptr());
    if (cls != heapFailureClass)
        env->DeleteLocalRef(cls);
}

jclass plainFindClass(JNIEnv* env, const char* path)
{
    // Answers null with nothing pending when the class is missing; the caller owns the local
    // reference it gets.
    jclass cls = env->FindClass(path);
    if (clearPending(env))
        return nullptr;
    return cls;
}

jmethodID plainGetMethod(JNIEnv* env, jclass cls, const char* name, const char* signature)
{
    jmethodID method = env->GetMethodID(cls, name, signature);
    if (clearPending(env))
        return nullptr;
    return method;
}

namespace
{

// Resolves the String(byte[]) constructor on each call, converts message by the current road, and
// passes the result to the jstring overload; each failure returns with nothing pending.
void raiseWithText(JNIEnv* env, jclass exceptionClass, const Str& message)
{
    jclass stringClass = plainFindClass(env, STRING_CLASS);
    if (stringClass == nullptr) {
        debugPrint("cannot get the String class\n");
        return;
    }
    jmethodID ctor = plainGetMethod(env, stringClass, "<init>", "([B)V");
    if (ctor == nullptr) {
        debugPrint("cannot get String constructor\n");
        env->DeleteLocalRef(stringClass);
        return;
    }
    jstring text = makeJavaString(env, stringClass, ctor, message.ptr());
    env->DeleteLocalRef(stringClass);
    if (text == nullptr) {
        debugPrint("cannot get String %s\n", message.ptr());
        return;
    }
    putExceptionOnJavaStack(env, exceptionClass, text);
    env->DeleteLocalRef(text);
}

// Prefers new E(String) and Throw; ThrowNew with the message's modified UTF-8 is used only when
// that constructor cannot be found.
void raiseWithString(JNIEnv* env, jclass exceptionClass, jstring message)
{
    if (exceptionClass == nullptr) {
        debugPrint("can't find exception\n");
        return;
    }
    jmethodID ctor = plainGetMethod(env, exceptionClass, "<init>", "(Ljava/lang/String;)V");
    if (ctor != nullptr) {
        jobject exception = env->NewObject(exceptionClass, ctor, message);
        if (exception == nullptr || clearPending(env)) {
            debugPrint("cannot create new exception\n");
            return;
        }
        env->Throw(static_cast<jthrowable>(exception));
        env->DeleteLocalRef(exception);
        return;
    }
    debugPrint("cannot get exception ctor\n");
    JavaText text(env, message);
    if (!text.ok()) {
        debugPrint("cannot create new string\n");
        return;
    }
    env->ThrowNew(exceptionClass, text.c_str());
}

} // namespace

void putExceptionOnJavaStack(JNIEnv* env, jclass exceptionClass, const Str& message)
{
    JniTraceGuard guard("putExceptionOnJavaStack Str");
    // Taken first, so a heap failure cleared anywhere inside raiseWithText still reaches Java as
    // an OutOfMemoryError.
    const HeapWatch watch(env);
    raiseWithText(env, exceptionClass, message);
    watch.raiseIfFailed();
}

void putExceptionOnJavaStack(JNIEnv* env, jclass exceptionClass, jstring message)
{
    JniTraceGuard guard("putExceptionOnJavaStack");
    // Has no HeapWatch, so when the exception object cannot be made nothing is left pending.
    raiseWithString(env, exceptionClass, message);
}

namespace
{

bool textFromJavaTable(int result)
{
    // Only these result codes have their text looked up in the Java table; any other code uses the
    // library's message.
    static const int numbers[] = {4, 70, 140, 314, 448, 449, 450, 451, 452, 629, 901};
    for (int n : numbers)
        if (n == result)
            return true;
    return false;
}

// The text that UGlobal.getText gives for "Error_" and the result; none when any step fails,
// with nothing left pending.
jstring javaTableText(JNIEnv* env, jclass serverException, int result)
{
    // findJavaClass raises serverException when the lookup fails.
    jclass global = findJavaClass(env, "com/norvel/luc/utilities/UGlobal", serverException);
    if (global == nullptr) {
        // The exception of the lookup gives way to the library's text.
        clearPending(env);
        return nullptr;
    }
    jstring answer = nullptr;
    jmethodID getText =
        env->GetStaticMethodID(global, "getText", "(Ljava/lang/String;)Ljava/lang/String;");
    // A missing getText leaves a pending error that is cleared here; a null getText also skips the
    // lookups below.
    clearPending(env);
    jclass stringClass = getText ? findJavaClass(env, STRING_CLASS, serverException) : nullptr;
    jmethodID ctor = stringClass
                         ? findJavaMethod(env, stringClass, "<init>", "([B)V", serverException)
                         : nullptr;
    if (ctor != nullptr) {
        Str key("Error_");
        // For example, a result of 4 makes the key "Error_4".
        key.append(result);
        jstring javaKey = makeJavaString(env, stringClass, ctor, key.ptr());
        if (javaKey != nullptr) {
            // getText may return null, and the caller then falls back to the library's message.
            answer = static_cast<jstring>(env->CallStaticObjectMethod(global, getText, javaKey));
            if (clearPending(env))
                answer = nullptr;
            env->DeleteLocalRef(javaKey);
        }
    }
    // A failed lookup above raised its exception; the library's text stands in instead.
    clearPending(env);
    if (stringClass != nullptr)
        env->DeleteLocalRef(stringClass);
    env->DeleteLocalRef(global);
    return answer;
}

} // namespace

// Finds the server exception class, tries the Java table's text for listed codes, and otherwise
// raises with the given message.
void putOServerExceptionOnJavaStack(JNIEnv* env, const Str& message, int result)
{
    JniTraceGuard guard("putOServerExceptionOnJavaStack");
    debugPrint("\t%d %s\n", result, message.ptr());
    const HeapWatch watch(env);
    jclass serverException = plainFindClass(env, SERVER_EXCEPTION_CLASS);
    if (serverException == nullptr) {
        debugPrint("cannot find OServerException\n");
        // Raises an OutOfMemoryError only when the lookup failed for lack of heap; otherwise
        // nothing is left pending.
        watch.raiseIfFailed();
        return;
    }
    jstring text =
        textFromJavaTable(result) ? javaTableText(env, serverException, result) : nullptr;
    if (text != nullptr) {
        putExceptionOnJavaStack(env, serverException, text);
        env->DeleteLocalRef(text);
    } else {
        putExceptionOnJavaStack(env, serverException, message);
    }
    env->DeleteLocalRef(serverException);
}

void putNoMemoryException(JNIEnv* env)
{
    // What the JVM left pending (its OutOfMemoryError, as a rule) gives way to the bridge's
    // exception and comes back when that cannot be made: Java always sees one.
    jthrowable cause = env->ExceptionOccurred();
    if (cause != nullptr)
        env->ExceptionClear();
    // Result 0 is not in the table, so the no-memory text is used as it stands.
    putOServerExceptionOnJavaStack(env, noMemoryText(), 0);
    if (env->ExceptionCheck()) {
        if (cause != nullptr)
            env->DeleteLocalRef(cause);
        return;
    }
    if (cause != nullptr) {
        // Rethrows the JVM's own error, kept from before, when the bridge's exception could not be
        // made.
        env->Throw(cause);
        env->DeleteLocalRef(cause);
        return;
    }
    // A heap too full to make the bridge's exception, with the JVM's error cleared on the way.
    raiseHeapFailure(env);
}

// Returns true once the class is found; it returns false only when the lookup failed without a
// heap failure.
bool raiseByPath(JNIEnv* env, const char* path, const Str& message)
{
    const HeapWatch watch(env);
    jclass cls = plainFindClass(env, path);
    if (cls == nullptr) {
        watch.raiseIfFailed();
        return watch.failed();
    }
    putExceptionOnJavaStack(env, cls, message);
    env->DeleteLocalRef(cls);
    return true;
}

jclass findJavaClass(JNIEnv* env, const char* path, jclass exceptionClass)
{
    // On failure exceptionClass is raised with the path as its message; a null exceptionClass
    // raises nothing.
    jclass cls = plainFindClass(env, path);
    if (cls == nullptr) {
        debugPrint("cannot get class %s\n", path);
        putExceptionOnJavaStack(env, exceptionClass, Str(path));
    }
    return cls;
}

jmethodID findJavaMethod(JNIEnv* env, jclass cls, const char* name, const char* signature,
                         jclass exceptionClass)
{
    jmethodID method = plainGetMethod(env, cls, name, signature);
    if (method == nullptr) {
        debugPrint("cannot get %s %s\n", name, signature);
        putExceptionOnJavaStack(env, exceptionClass, Str(name));
    }
    return method;
}

// The caller owns the returned local reference. A null result leaves an OutOfMemoryError pending
// when the lookup failed for heap, and otherwise leaves nothing pending and only prints.
jclass runtimeExceptionClass(JNIEnv* env, bool alwaysPrint)
{
    const HeapWatch watch(env);
    jclass cls = plainFindClass(env, RUNTIME_EXCEPTION_CLASS);
    if (cls == nullptr && watch.failed()) {
        raiseHeapFailure(env);
    } else if (cls == nullptr) {
        if (alwaysPrint)
            std::fputs("cannot get URuntimeException\n", stderr);
        else
            debugPrint("cannot get URuntimeException\n");
    }
    return cls;
}

// Turns any native exception into a Java one without letting it escape: bad_alloc and length_error
// take the no-memory path, other standard exceptions use what(), and anything else uses the
// generic text.
void raiseNativeFailure(JNIEnv* env, std::exception_ptr failure) noexcept
{
    bool memory = false;
    // A what() pointer stays valid because failure owns the exception object for the whole
    // function.
    const char* text = "unexpected failure in the client library";
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        memory = true;
    } catch (const std::length_error&) {
        memory = true;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    if (memory) {
        putNoMemoryException(env);
        return;
    }
    // A Java exception already pending is left as it is.
    if (env->ExceptionCheck())
        return;
    putOServerExceptionOnJavaStack(env, Str(text), 0);
    if (!env->ExceptionCheck())
        raiseByPath(env, RUNTIME_EXCEPTION_CLASS, Str(text));
}

bool allocationFails(const char* site)
{
    // True when PlatformFault returns nonzero for the "memory.allocate" hook at this site.
    return PlatformFault("memory.allocate", site) != 0;
}

int setNameAndServer(JNIEnv* env, XnObject& object, jstring server, jstring name)
{
    JniTraceGuard guard("setNameAndServer");
    JavaText serverText(env, server);
    JavaText nameText(env, name);
    // Both strings are converted before either setter runs, so a failure leaves object unchanged
    // and returns 0.
    if (!serverText.ok() || !nameText.ok()) {
        putNoMemoryException(env);
        return 0;
    }
    object.setBindingName(serverText.str());
    object.setObjectName(nameText.str());
    return 1;
}

// Stops at the first failure with findJavaClass's or findJavaMethod's exception pending. Classes
// already found stay in the fields, so release is needed on failure too.
bool AttributeClasses::lookUp(JNIEnv* env, jclass exceptionClass)
{
    stringClass = findJavaClass(env, STRING_CLASS, exceptionClass);
    if (stringClass == nullptr)
        return false;
    stringCtor = findJavaMethod(env, stringClass, "<init>", "([B)V", exceptionClass);
    if (stringCtor == nullptr)
        return false;
    attributeClass = findJavaClass(env, ATTRIBUTE_CLASS, exceptionClass);
    if (attributeClass == nullptr)
        return false;
    attributeCtor =
        findJavaMethod(env, attributeClass, "<init>", "(Ljava/lang/String;)V", exceptionClass);
    if (attributeCtor == nullptr)
        return false;
    getID = findJavaMethod(env, attributeClass, "getID", "()Ljava/lang/String;", exceptionClass);
    if (getID == nullptr)
        return false;
    addValue =
        findJavaMethod(env, attributeClass, "addValue", "(Ljava/lang/String;)V", exceptionClass);
    return addValue != nullptr;
}

void AttributeClasses::release(JNIEnv* env)
{
    if (stringClass != nullptr)
        env->DeleteLocalRef(stringClass);
    if (attributeClass != nullptr)
        env->DeleteLocalRef(attributeClass);
    // Nulling the fields makes a second release delete nothing.
    stringClass = attributeClass = nullptr;
}

jobject convertAttribute(JNIEnv* env, const AttributeString& attribute, jclass attributeClass,
                         jmethodID attributeCtor, jmethodID addValue, jclass stringClass,
                         jmethodID stringCtor)
{
    // Wraps the separate handles; the conversion below reads no getID.
    AttributeClasses classes;
    classes.stringClass = stringClass;
    classes.stringCtor = stringCtor;
    classes.attributeClass = attributeClass;
    classes.attributeCtor = attributeCtor;
    classes.addValue = addValue;
    return convertAttribute(env, attribute, nullptr, classes);
}

namespace
{

const char* libraryValue(const void* attribute, int n)
{
    // Values are numbered from 1; a missing value reads as the empty string.
    const Str* value = static_cast<const AttributeString*>(attribute)->valueAt(n);
    return value ? value->ptr() : "";
}

} // namespace

jobject convertAttribute(JNIEnv* env, const AttributeString& attribute, jstring name,
                         const AttributeClasses& c)
{
    // A null name makes the overload below build one from the attribute's own name.
    return convertAttribute(env, attribute.getName().ptr(), attribute.getNumValues(), libraryValue,
                            &attribute, name, c);
}

jobject convertAttribute(JNIEnv* env, const char* nameText, int count, ValueAt valueAt,
                         const void* values, jstring name, const AttributeClasses& c)
{
    CTrace trace("convertAttribute()", "GCAT");
    jstring ownName = nullptr;
    if (name == nullptr) {
        // The name goes through NewStringUTF whatever the road is, while values use
        // makeJavaString.
        ownName = makeJavaStringUtf(env, c.stringClass, c.stringCtor, nameText);
        if (ownName == nullptr) {
            trace.comment("exception GCAT1 - cannot convert string");
            putNoMemoryException(env);
            return nullptr;
        }
        name = ownName;
    }
    // A constructor that raises makes NewObject answer null.
    jobject made = env->NewObject(c.attributeClass, c.attributeCtor, name);
    // Only a name made here is deleted; a name the caller passed stays the caller's.
    if (ownName != nullptr)
        env->DeleteLocalRef(ownName);
    if (made == nullptr) {
        trace.comment("exception  GCAT2 - cannot extract attribute");
        putNoMemoryException(env);
        return nullptr;
    }
    // Values are indexed 1 to count; with count 2, valueAt is asked for 1 and then 2.
    for (int i = 1; i <= count; ++i) {
        jstring text = makeJavaString(env, c.stringClass, c.stringCtor, valueAt(values, i));
        if (text == nullptr) {
            env->DeleteLocalRef(made);
            trace.comment("exception GCAT3 - cannot create string");
            putNoMemoryException(env);
            return nullptr;
        }
        env->CallVoidMethod(made, c.addValue, text);
        env->DeleteLocalRef(text);
        // An exception thrown by addValue stays pending for Java, and the partly filled object is
        // dropped.
        if (env->ExceptionCheck()) {
            env->DeleteLocalRef(made);
            return nullptr;
        }
    }
    return made;
}

namespace
{

// One Java OAttribute into attribute: 1, or 0 with an exception pending.
int readJavaAttribute(JNIEnv* env, jobject element, jmethodID getID, jmethodID getNumValues,
                      jmethodID getNthValue, jclass stringClass, jmethodID getBytes,
                      AttributeString& attribute)
{
    // A null array element takes the no-memory path.
    if (element == nullptr) {
        putNoMemoryException(env);
        return 0;
    }
    jstring id = static_cast<jstring>(env->CallObjectMethod(element, getID));
    if (env->ExceptionCheck())
        return 0;
    bool named = false;
    {
        JavaText name(env, id);
        if (name.ok()) {
            debugPrint("attr:%s ", name.c_str());
            // setName returns 0 on success.
            named = attribute.setName(name.str()) == 0;
        }
    }
    if (id != nullptr)
        env->DeleteLocalRef(id);
    if (!named) {
        putNoMemoryException(env);
        return 0;
    }
    const jint count = env->CallIntMethod(element, getNumValues);
    if (env->ExceptionCheck())
        return 0;
    // A zero or negative count leaves an attribute with a name and no values.
    if (count <= 0)
        return 1;
    // The count is the object's own claim. Each value is kept in a Java array of that length
    // while it is copied, so the values copied here never outnumber what Java really holds: a
    // count beyond the JVM's heap fails as the array is made (bound by its -Xmx), not after
    // native memory without bound, and an index the object cannot answer raises in Java.
    jobjectArray held = env->NewObjectArray(count, stringClass, nullptr);
    if (clearPending(env) || held == nullptr) {
        putNoMemoryException(env);
        return 0;
    }
    // Deletes the array's local reference on every return from here on.
    struct Held {
        JNIEnv* env;
        jobjectArray array;
        ~Held() { env->DeleteLocalRef(array); }
    } release{env, held};
    for (jint j = 0; j < count; ++j) {
        jobject value = env->CallObjectMethod(element, getNthValue, j);
        if (env->ExceptionCheck())
            return 0;
        if (value == nullptr) {
            putNoMemoryException(env);
            return 0;
        }
        env->SetObjectArrayElement(held, j, value);
        // getBytes is not called when the array store raised.
        auto bytes = env->ExceptionCheck()
                         ? nullptr
                         : static_cast<jbyteArray>(env->CallObjectMethod(value, getBytes));
        env->DeleteLocalRef(value);
        if (env->ExceptionCheck())
            return 0;
        if (bytes == nullptr) {
            putNoMemoryException(env);
            return 0;
        }
        const jsize length = env->GetArrayLength(bytes);
        // One extra byte holds the terminator; a jsize length of at most 2^31-1 fits in size_t.
        char* buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (buffer == nullptr) {
            env->DeleteLocalRef(bytes);
            putNoMemoryException(env);
            return 0;
        }
        env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(buffer));
        env->DeleteLocalRef(bytes);
        buffer[length] = '\0';
        if (j == 0 && length == 0) {
            // An empty first value stands for the server's default: no values at all.
            attribute.setToDefaultValue(1);
            delete[] buffer;
            break;
        }
        debugPrint("val:%s ", buffer);
        // A nonzero result from appendNonUniqueValue is treated as running out of memory.
        const int appended = attribute.appendNonUniqueValue(Str(buffer));
        delete[] buffer;
        if (appended != 0) {
            putNoMemoryException(env);
            return 0;
        }
    }
    return 1;
}

} // namespace

// Resolves the classes and methods once, then reads each element in order and stops at the first
// failure. Attributes inserted before that stay in list; a null array yields 1 with nothing added.
int convertJavaAttributes(JNIEnv* env, jobjectArray array, SimpleList<AttributeString>& list)
{
    JniTraceGuard guard("convertJavaAttributes");
    jclass runtime = runtimeExceptionClass(env, false);
    if (runtime == nullptr)
        return 0;
    int rc = 0;
    jclass attributeClass = findJavaClass(env, ATTRIBUTE_CLASS, runtime);
    jclass stringClass = nullptr;
    jmethodID getID = nullptr, getNthValue = nullptr, getNumValues = nullptr, getBytes = nullptr;
    if (attributeClass != nullptr &&
        (getID = findJavaMethod(env, attributeClass, "getID", "()Ljava/lang/String;", runtime)) &&
        (getNthValue = findJavaMethod(env, attributeClass, "getNthValue", "(I)Ljava/lang/String;",
                                      runtime)) &&
        (getNumValues = findJavaMethod(env, attributeClass, "getNumValues", "()I", runtime)) &&
        (stringClass = findJavaClass(env, STRING_CLASS, runtime)) &&
        (getBytes = findJavaMethod(env, stringClass, "getBytes", "()[B", runtime))) {
        rc = 1;
        const jsize n = array ? env->GetArrayLength(array) : 0;
        // rc also ends the loop, so the first failing element stops the conversion.
        for (jsize i = 0; i < n && rc; ++i) {
            jobject element = env->GetObjectArrayElement(array, i);
            if (env->ExceptionCheck()) {
                rc = 0;
                break;
            }
            AttributeString attribute;
            rc = readJavaAttribute(env, element, getID, getNumValues, getNthValue, stringClass,
                                   getBytes, attribute);
            if (element != nullptr)
                env->DeleteLocalRef(element);
            debugPrint("\n");
            // A nonzero insert result is treated as running out of memory.
            if (rc && list.insert(attribute) != 0) {
                putNoMemoryException(env);
                rc = 0;
            }
        }
        if (rc)
            debugPrint("num attrs converted:%d \n", list.count());
    }
    if (stringClass != nullptr)
        env->DeleteLocalRef(stringClass);
    if (attributeClass != nullptr)
        env->DeleteLocalRef(attributeClass);
    // runtime is always non-null here and is released last, after the classes found through it.
    env->DeleteLocalRef(runtime);
    return rc;
}

} // namespace JniBridge

// The JVM's load of the library: the heap-failure class is looked up now, while the heap has
// room, for the moment it has none.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JNIEnv* env = nullptr;
    // When no environment is available, the load still succeeds. The class stays uncached,
    // clearPending counts nothing, and raiseHeapFailure looks the class up each time.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK)
        return JNI_VERSION_1_6;
    if (jclass cls = JniBridge::plainFindClass(env, "java/lang/OutOfMemoryError")) {
        // A global reference outlives this call's local frame and is never deleted.
        JniBridge::heapFailureClass = static_cast<jclass>(env->NewGlobalRef(cls));
        env->DeleteLocalRef(cls);
    }
    return JNI_VERSION_1_6;
}
