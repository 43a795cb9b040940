// The frame that every Java native of the client library shares: the process-wide state of the
// bridge, the two roads by which library text becomes a Java String, the class and method
// lookups that raise a Java exception when something is missing, the exception rules and the
// debug prints (environment variable "debug" present at load).
//
// Rules every native keeps: each JNI call that can raise is followed by an exception check (a
// null check for the calls that answer null exactly when they raise: NewStringUTF, NewObject);
// a pending exception is cleared before a fall-back that makes further JNI calls; local
// references made in loops are deleted as they go.
#pragma once

#include <jni.h>

#include <exception>
#include <memory>
#include <string>
#include <unordered_set>

#include "SimpleList.h"
#include "Str.h"

class AttributeString;
class EventConsumer;
class ThinBinding;
class XnObject;

namespace JniBridge
{

using StringRoad = jstring (*)(JNIEnv* env, jclass stringClass, jmethodID stringCtor,
                               const char* text);

// Java package paths the bridge names.
inline constexpr const char* STRING_CLASS = "java/lang/String";
inline constexpr const char* ATTRIBUTE_CLASS = "com/norvel/luc/communication/OAttribute";
inline constexpr const char* SERVER_EXCEPTION_CLASS =
    "com/norvel/luc/communication/OServerException";
inline constexpr const char* RUNTIME_EXCEPTION_CLASS = "com/norvel/luc/utilities/URuntimeException";
inline constexpr const char* CONNECT_EXCEPTION_CLASS = "java/net/ConnectException";

// The debug switch, read once when the library loads.
bool debugOn();
// printf to standard error when the debug switch is on.
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The process-wide no-memory text; replaced by saveNoMemoryText.
Str noMemoryText();
void setNoMemoryText(const Str& text);

// The current connection: a binding and an event consumer, installed together. Users take a
// shared hold, so a reconnect never frees a consumer that a blocked getEvent still reads.
std::shared_ptr<ThinBinding> currentBinding();
std::shared_ptr<EventConsumer> currentConsumer();
// Installs a new pair; the pair before is released once its last user lets go.
void installConnection(std::shared_ptr<ThinBinding> binding,
                       std::shared_ptr<EventConsumer> consumer);

// The current Java string road and its choice.
void setStringRoad(StringRoad road);
StringRoad stringRoad();
jstring makeJavaString(JNIEnv* env, jclass stringClass, jmethodID stringCtor, const char* text);
jstring makeJavaStringFromBytes(JNIEnv* env, jclass stringClass, jmethodID stringCtor,
                                const char* text);
jstring makeJavaStringUtf(JNIEnv* env, jclass stringClass, jmethodID stringCtor, const char* text);

// The saved document-attribute identifiers (replaced as a whole), as they stand now: a set
// that stays the same for its holder while later saves replace it.
std::shared_ptr<const std::unordered_set<std::string>> savedDocumentAttributes();
void saveDocumentAttributes(const SimpleList<Str>& identifiers);

// Prints "entering NAME" and "leaving NAME" under the debug switch.
class JniTraceGuard
{
public:
    explicit JniTraceGuard(const char* name);
    ~JniTraceGuard();
    JniTraceGuard(const JniTraceGuard&) = delete;
    JniTraceGuard& operator=(const JniTraceGuard&) = delete;

private:
    const char* name;
};

// The modified UTF-8 characters of a Java string, released when the holder goes. ok() is false
// for a null string or when the characters cannot be had (a pending exception is cleared).
class JavaText
{
public:
    JavaText(JNIEnv* env, jstring text);
    ~JavaText();
    JavaText(const JavaText&) = delete;
    JavaText& operator=(const JavaText&) = delete;

    bool ok() const { return chars != nullptr; }
    const char* c_str() const { return chars; }
    Str str() const { return Str(chars); }

private:
    JNIEnv* env;
    jstring text;
    const char* chars;
};

// True, after clearing it, when an exception is pending: for fall-backs that go on. A heap
// failure (OutOfMemoryError) that it clears is counted for HeapWatch.
bool clearPending(JNIEnv* env);

// Whether the JVM's heap failed, an OutOfMemoryError that clearPending cleared on this thread,
// since the watch began: a road that gave up after such a failure still leaves Java an
// exception instead of a bare null.
class HeapWatch
{
public:
    explicit HeapWatch(JNIEnv* env);
    bool failed() const;
    // OutOfMemoryError (raiseHeapFailure) when the heap failed and nothing is pending.
    void raiseIfFailed() const;

private:
    JNIEnv* env;
    unsigned long before;
};

// OutOfMemoryError with the no-memory text unless an exception is pending already. Its class
// is held from the library's load on, so that raising it needs no lookup in a full heap; when
// even the error cannot be made, the JVM's own stays pending.
void raiseHeapFailure(JNIEnv* env);

// Plain lookups: none when missing, with the JNI error cleared (a heap failure among them is
// counted as clearPending counts it).
jclass plainFindClass(JNIEnv* env, const char* path);
jmethodID plainGetMethod(JNIEnv* env, jclass cls, const char* name, const char* signature);

// The raising operations: nothing is raised when the class (or the String class) is missing;
// when the exception cannot be made for want of heap, the JVM's error, or an OutOfMemoryError
// in place of one that was cleared on the way, is raised instead.
void putExceptionOnJavaStack(JNIEnv* env, jclass exceptionClass, const Str& message);
void putExceptionOnJavaStack(JNIEnv* env, jclass exceptionClass, jstring message);
void putOServerExceptionOnJavaStack(JNIEnv* env, const Str& message, int result);
// OServerException with the no-memory text and result 0, in place of an exception left
// pending; when it cannot be made, the pending one (or an OutOfMemoryError) is raised instead:
// Java always sees one.
void putNoMemoryException(JNIEnv* env);
// Raises a class found by path (the plain lookup); false when the class is missing. A lookup
// that fails for want of heap raises OutOfMemoryError and answers true.
bool raiseByPath(JNIEnv* env, const char* path, const Str& message);

jclass findJavaClass(JNIEnv* env, const char* path, jclass exceptionClass);
jmethodID findJavaMethod(JNIEnv* env, jclass cls, const char* name, const char* signature,
                         jclass exceptionClass);

// URuntimeException by the plain lookup; when missing "cannot get URuntimeException" goes to
// standard error (always, or only under the debug switch) and none is answered. A lookup that
// fails for want of heap answers none with OutOfMemoryError pending.
jclass runtimeExceptionClass(JNIEnv* env, bool alwaysPrint);

// What a native's body let out as a C++ exception, raised for Java instead: for want of memory
// (std::bad_alloc, std::length_error) OServerException with the no-memory text (or
// OutOfMemoryError), for anything else OServerException with the exception's text unless a
// Java exception is pending already.
void raiseNativeFailure(JNIEnv* env, std::exception_ptr failure) noexcept;

// Runs the body of a native so that no C++ exception leaves it into the Java VM: one that
// escapes the body is raised for Java (raiseNativeFailure) and the native answers failed.
template <class R, class Body> R shielded(JNIEnv* env, R failed, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        raiseNativeFailure(env, std::current_exception());
    }
    return failed;
}

template <class Body> void shielded(JNIEnv* env, Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        raiseNativeFailure(env, std::current_exception());
    }
}

// The test seam of the bridge's own allocations: true when the allocation at site is to fail
// now as if memory had run out (the platform's failure hook "memory.allocate" about site).
bool allocationFails(const char* site);

// Binding name and object name of a server object from the server and name strings: 1, or 0
// after OServerException with the no-memory text.
int setNameAndServer(JNIEnv* env, XnObject& object, jstring server, jstring name);

// The Java classes and members that attribute conversion needs.
struct AttributeClasses {
    jclass stringClass = nullptr;
    jmethodID stringCtor = nullptr;
    jclass attributeClass = nullptr;
    jmethodID attributeCtor = nullptr;
    jmethodID addValue = nullptr;
    jmethodID getID = nullptr;

    // Looks everything up, raising exceptionClass for what is missing; false then.
    bool lookUp(JNIEnv* env, jclass exceptionClass);
    void release(JNIEnv* env);
};

// A new OAttribute of one library attribute: name by the modified UTF-8 road, values by the
// current road. None after OServerException (no-memory text).
jobject convertAttribute(JNIEnv* env, const AttributeString& attribute, jclass attributeClass,
                         jmethodID attributeCtor, jmethodID addValue, jclass stringClass,
                         jmethodID stringCtor);
// The same with the name's Java string made by the caller, who keeps it (it may serve many
// attributes); a null name is made here.
jobject convertAttribute(JNIEnv* env, const AttributeString& attribute, jstring name,
                         const AttributeClasses& classes);
// The same for an attribute held elsewhere: its name, and count values that valueAt gives
// (1-based, ended by a NUL) of what values points to.
using ValueAt = const char* (*)(const void* values, int n);
jobject convertAttribute(JNIEnv* env, const char* nameText, int count, ValueAt valueAt,
                         const void* values, jstring name, const AttributeClasses& classes);

// Java OAttribute array to attributes appended to list: 1, or 0 after an exception was raised
// (or when the classes it needs are missing). A null array converts to nothing.
int convertJavaAttributes(JNIEnv* env, jobjectArray array, SimpleList<AttributeString>& list);

} // namespace JniBridge
