// The natives of OCommObject that act on no single server object: the connection to a server
// with its event channel, events, registration for events, the server's interface version and
// the process-wide settings.
#include <cstdio>
#include <memory>
#include <new>

#include "EventConsumer.h"
#include "JniBridge.h"
#include "ThinBinding.h"
#include "XnEvent.h"
#include "XnObject.h"
#include "XnPrinter.h"
#include "XnServer.h"

using namespace JniBridge;

namespace
{

// Raised as a ConnectException by every native here that needs a current binding or event consumer
// and finds none.
const char* const NOT_CONNECTED = "no connection to a server";

// ConnectException, or URuntimeException when even that class is missing.
void raiseConnectFailure(JNIEnv* env, const Str& message)
{
    // The same message goes with whichever class can be raised, so the caller sees the text even
    // when the connect class is missing.
    if (!raiseByPath(env, CONNECT_EXCEPTION_CLASS, message))
        raiseByPath(env, RUNTIME_EXCEPTION_CLASS, message);
}

// Chooses how later Java strings are made from library text, from the new binding's locale. It
// runs only after the connection is installed, so a locale mismatch raises its exception without
// undoing the connection.
void chooseStringRoad(JNIEnv* env, ThinBinding& binding)
{
    // A zero here is the mismatch case. The exception is left pending, and a road is still set so
    // later strings can be made.
    if (binding.isMyLocale() == 0) {
        if (!raiseByPath(env, "com/norvel/luc/communication/OLocaleMismatchException", Str("")))
            debugPrint("can't get OLocaleMismatchException class\n");
        setStringRoad(makeJavaStringFromBytes);
        debugPrint("locale doesn't match\n");
    } else if (binding.getLocale() == 3) {
        setStringRoad(makeJavaStringUtf);
        debugPrint("locale matches & is english\n");
    } else {
        setStringRoad(makeJavaStringFromBytes);
        debugPrint("locale matches & is not english\n");
    }
}

// The Java classes and members an event needs.
struct EventClasses {
    AttributeClasses attributes;
    jclass eventClass = nullptr;
    jmethodID eventCtor = nullptr;
    jmethodID addAttribute = nullptr;
    jmethodID addInsert = nullptr;

    // Answers false at the first member not found; the members after it stay null.
    bool lookUp(JNIEnv* env, jclass runtime)
    {
        if (!attributes.lookUp(env, runtime))
            return false;
        eventClass = findJavaClass(env, "com/norvel/luc/communication/OEvent", runtime);
        if (eventClass == nullptr)
            return false;
        eventCtor = findJavaMethod(env, eventClass, "<init>",
                                   "(Ljava/lang/String;Ljava/lang/String;)V", runtime);
        addAttribute = eventCtor
                           ? findJavaMethod(env, eventClass, "addAttribute",
                                            "(Lcom/norvel/luc/communication/OAttribute;)V", runtime)
                           : nullptr;
        addInsert = addAttribute ? findJavaMethod(env, eventClass, "addInsert",
                                                  "(Ljava/lang/String;)V", runtime)
                                 : nullptr;
        return addInsert != nullptr;
    }
    // The destructor frees nothing. release must be called with the env on every path, including
    // after a failed lookUp, because it skips null references.
    ~EventClasses() = default;
    void release(JNIEnv* env)
    {
        attributes.release(env);
        // Only the class needs deleting: method IDs are not JNI references.
        if (eventClass != nullptr)
            env->DeleteLocalRef(eventClass);
    }
};

// The text is passed through the String constructor looked up with the attribute classes, not
// through the chosen string road. The result may be null.
jstring eventText(JNIEnv* env, const EventClasses& c, const Str& text)
{
    return makeJavaString(env, c.attributes.stringClass, c.attributes.stringCtor, text.ptr());
}

// Calls a method that takes one text; false when the text cannot be made or the call raised
// (its exception cleared).
bool passText(JNIEnv* env, const EventClasses& c, jobject target, jmethodID method, const Str& text)
{
    // The local reference is deleted right after the call, so loops over many values do not fill
    // the local reference table.
    jstring javaText = eventText(env, c, text);
    if (javaText == nullptr)
        return false;
    env->CallVoidMethod(target, method, javaText);
    env->DeleteLocalRef(javaText);
    return !clearPending(env);
}

// The OEvent of one event; none after an exception was raised.
jobject makeEvent(JNIEnv* env, const EventClasses& c, const XnEvent& event)
{
    // Each step runs only when the one before succeeded. For example, a failed id leaves text and
    // made null, and the event is never built.
    jstring id = eventText(env, c, event.getEventOid());
    jstring text = id ? eventText(env, c, event.getMessageText()) : nullptr;
    debugPrint("getEvent():%s\n", event.getMessageText().ptr());
    jobject made = text ? env->NewObject(c.eventClass, c.eventCtor, id, text) : nullptr;
    // An exception from any of the steps above is cleared here. It is then replaced by the
    // no-memory exception below, so Java sees a single exception kind.
    if (clearPending(env))
        made = nullptr;
    if (id != nullptr)
        env->DeleteLocalRef(id);
    if (text != nullptr)
        env->DeleteLocalRef(text);
    if (made == nullptr) {
        putNoMemoryException(env);
        return nullptr;
    }
    if (debugOn())
        std::fprintf(stderr, "number of attrs %d\n", event.getNumAttributes());
    // Attributes are numbered from 1. For each one, a Java attribute is made, then given its
    // values one by one, and only then added to the event.
    for (int i = 1; i <= event.getNumAttributes(); ++i) {
        AttributeString attribute;
        event.getAttribute(i, attribute);
        jstring name = eventText(env, c, attribute.getName());
        jobject javaAttribute =
            name ? env->NewObject(c.attributes.attributeClass, c.attributes.attributeCtor, name)
                 : nullptr;
        if (clearPending(env))
            javaAttribute = nullptr;
        if (name != nullptr)
            env->DeleteLocalRef(name);
        bool ok = javaAttribute != nullptr;
        // The loop stops at the first value that cannot be passed. The attribute is then not
        // added, and the whole event is dropped.
        for (int v = 1; ok && v <= attribute.getNumValues(); ++v) {
            Str value;
            attribute.getNthValue(v, value);
            if (debugOn())
                std::printf("got attr value %s\n", value.ptr());
            ok = passText(env, c, javaAttribute, c.attributes.addValue, value);
        }
        if (ok) {
            env->CallVoidMethod(made, c.addAttribute, javaAttribute);
            ok = !clearPending(env);
        }
        if (javaAttribute != nullptr)
            env->DeleteLocalRef(javaAttribute);
        // The partly built event is released before raising, so no half-filled OEvent reaches
        // Java.
        if (!ok) {
            env->DeleteLocalRef(made);
            putNoMemoryException(env);
            return nullptr;
        }
    }
    if (debugOn())
        std::fprintf(stderr, "number of inserts %d\n", event.getNumInserts());
    for (int i = 1; i <= event.getNumInserts(); ++i) {
        Str insert;
        event.getEventInsert(i, insert);
        if (debugOn())
            std::printf("insert: %s\n", insert.ptr());
        if (!passText(env, c, made, c.addInsert, insert)) {
            env->DeleteLocalRef(made);
            putNoMemoryException(env);
            return nullptr;
        }
    }
    // The value and insert traces go to stdout, while the counts go to stderr. Flushing stdout
    // keeps both in step.
    if (debugOn())
        std::fflush(stdout);
    return made;
}

} // namespace

extern "C" {

// Builds a binding from host and port and checks that it is active. It then points the object
// model at it and opens its event consumer. Only when every step succeeds is the pair made
// current, and the string road chosen.
JNIEXPORT void JNICALL Java_com_norvel_luc_communication_OCommObject_connectToServer(JNIEnv* env,
                                                                                     jobject,
                                                                                     jstring host,
                                                                                     jstring port)
{
    shielded(env, [&] {
        JniTraceGuard guard("OCommObject_connectToServer");
        Str message;
        std::shared_ptr<ThinBinding> binding;
        {
            JavaText hostText(env, host);
            JavaText portText(env, port);
            if (!hostText.ok() || !portText.ok()) {
                putNoMemoryException(env);
                return;
            }
            // With nothrow new, a failed allocation gives a null pointer, which the check below
            // turns into the no-memory exception.
            binding = std::shared_ptr<ThinBinding>(
                new (std::nothrow) ThinBinding(hostText.str(), portText.str(), 1));
            if (!binding) {
                putNoMemoryException(env);
                return;
            }
            debugPrint("created a ThinBinding\n");
        }
        // Looked up once, so that each failure path below can raise it. Each of those paths
        // deletes the local reference before returning.
        jclass connectException = plainFindClass(env, CONNECT_EXCEPTION_CLASS);
        if (connectException == nullptr) {
            putNoMemoryException(env);
            return;
        }
        // The consumer has not run yet, so message is still empty when this exception is raised.
        if (binding->isActive(1) == 0) {
            debugPrint("newBinding->isActive() failed\n");
            putExceptionOnJavaStack(env, connectException, message);
            env->DeleteLocalRef(connectException);
            return;
        }
        // Taken before the object model moves to the new binding, so Restore can move it back on
        // any failure.
        const std::shared_ptr<ThinBinding> previous = currentBinding();
        XnObject::setRemoteHostAddress(*binding);
        // Until the new pair is current, every way out puts the object model back on the server
        // it used before.
        struct Restore {
            const std::shared_ptr<ThinBinding>& previous;
            bool kept = false;
            ~Restore()
            {
                if (!kept && previous)
                    XnObject::setRemoteHostAddress(*previous);
            }
        } restore{previous};
        int rc = 0;
        int descriptor = -1;
        // The consumer reports its outcome through rc, descriptor and message. It gets the
        // binding's raw pointer, while installConnection keeps the binding alive beside it.
        std::shared_ptr<EventConsumer> consumer(
            new (std::nothrow) EventConsumer(rc, descriptor, message, binding.get()));
        if (!consumer || rc != 0) {
            if (!consumer)
                putNoMemoryException(env);
            else
                putExceptionOnJavaStack(env, connectException, message);
            env->DeleteLocalRef(connectException);
            return;
        }
        env->DeleteLocalRef(connectException);
        // The new pair becomes current before Restore is disarmed. Any exit before this line
        // returns the object model to the previous server.
        installConnection(binding, consumer);
        restore.kept = true;
        chooseStringRoad(env, *binding);
    });
}

JNIEXPORT jint JNICALL
Java_com_norvel_luc_communication_OCommObject_getClientInterfaceVersion(JNIEnv* env, jobject)
{
    return shielded(env, jint{}, [&]() -> jint {
        JniTraceGuard guard("OCommObject_getClientInterfaceVersion");
        // The binding is held as a shared_ptr for the call, so a reconnect meanwhile cannot free
        // it.
        std::shared_ptr<ThinBinding> binding = currentBinding();
        if (!binding) {
            raiseConnectFailure(env, Str(NOT_CONNECTED));
            return 0;
        }
        return binding->getInterfaceVersion();
    });
}

JNIEXPORT jobject JNICALL Java_com_norvel_luc_communication_OCommObject_getEvent(JNIEnv* env,
                                                                                 jobject)
{
    return shielded(env, jobject{}, [&]() -> jobject {
        JniTraceGuard guard("OCommObject_getEvent");
        XnEvent event;
        // When this class cannot be had, null is returned at once and no event is waited for.
        jclass runtime = runtimeExceptionClass(env, false);
        if (runtime == nullptr)
            return nullptr;
        EventClasses classes;
        jobject made = nullptr;
        // When a class or member is missing, no event is read and null is returned after the
        // release below.
        if (classes.lookUp(env, runtime)) {
            // Held for the whole wait: a reconnect meanwhile does not free it under us.
            std::shared_ptr<EventConsumer> consumer = currentConsumer();
            int rc = -1;
            if (consumer) {
                // Positive codes are logged and retried, and zero ends the wait with an event. For
                // example, the returns 2, 2, 0 give two retries, then the event is built. A
                // negative code ends the wait in failure.
                while ((rc = consumer->receiveEvent(event)) > 0)
                    debugPrint("receiveEvent error code returned %d\n", rc);
            }
            if (!consumer) {
                raiseConnectFailure(env, Str(NOT_CONNECTED));
            } else if (rc < 0) {
                raiseConnectFailure(env, Str("EventConsumer.receiveEvent failure"));
                debugPrint("receiveEvent error code returned %d\n", rc);
            } else {
                made = makeEvent(env, classes, event);
            }
        }
        // Runs on every path, including a failed lookUp, because release skips what was never
        // found.
        classes.release(env);
        env->DeleteLocalRef(runtime);
        return made;
    });
}

JNIEXPORT void JNICALL Java_com_norvel_luc_communication_OCommObject_registerForEvents(
    JNIEnv* env, jobject, jobjectArray names, jboolean on)
{
    shielded(env, [&] {
        JniTraceGuard guard("OCommObject_registerForEvents");
        // A null or empty array returns before the consumer is checked, so it succeeds even
        // without a connection.
        const jsize n = names ? env->GetArrayLength(names) : 0;
        if (n == 0)
            return;
        std::shared_ptr<EventConsumer> consumer = currentConsumer();
        if (!consumer) {
            raiseConnectFailure(env, Str(NOT_CONNECTED));
            return;
        }
        for (jsize i = 0; i < n; ++i) {
            // A failed fetch is cleared, and the element is taken as null.
            auto element = static_cast<jstring>(env->GetObjectArrayElement(names, i));
            if (clearPending(env))
                element = nullptr;
            bool read = false;
            {
                JavaText name(env, element);
                read = name.ok();
                // A server that refuses a name is not reported.
                if (read && on)
                    consumer->registerServer(name.str(), 1);
                else if (read)
                    consumer->unregisterServer(name.str());
            }
            if (element != nullptr)
                env->DeleteLocalRef(element);
            // The loop stops at the first name that cannot be read. Names before it stay
            // registered or unregistered.
            if (!read) {
                putNoMemoryException(env);
                return;
            }
        }
    });
}

JNIEXPORT void JNICALL Java_com_norvel_luc_communication_OCommObject_saveNativeDocAttrs(
    JNIEnv* env, jobject, jobjectArray identifiers)
{
    shielded(env, [&] {
        JniTraceGuard guard("OCommObject.saveNativeDocAttrs");
        SimpleList<Str> list;
        // A null array gives an empty list, which is still saved.
        const jsize n = identifiers ? env->GetArrayLength(identifiers) : 0;
        for (jsize i = 0; i < n; ++i) {
            auto element = static_cast<jstring>(env->GetObjectArrayElement(identifiers, i));
            // A failed fetch ends the list there, and the names read so far are saved.
            if (clearPending(env))
                break;
            bool read = false, kept = false;
            {
                JavaText text(env, element);
                read = text.ok();
                // allocationFails is checked first, so the step can fail as an out-of-memory case
                // before inserting.
                kept =
                    read && !allocationFails("documentAttributes") && list.insert(text.str()) == 0;
            }
            if (element != nullptr)
                env->DeleteLocalRef(element);
            // An element that cannot be read ends the list there.
            if (!read)
                break;
            // A list cut short for want of memory is not saved: the one before stays.
            if (!kept) {
                putNoMemoryException(env);
                return;
            }
        }
        saveDocumentAttributes(list);
    });
}

JNIEXPORT void JNICALL Java_com_norvel_luc_communication_OCommObject_saveNoMemoryText(JNIEnv* env,
                                                                                      jobject,
                                                                                      jstring text)
{
    shielded(env, [&] {
        JniTraceGuard guard("OCommObject_saveNoMemoryText");
        JavaText chars(env, text);
        // An unreadable text leaves the earlier one in place, and no exception is raised here.
        if (chars.ok())
            setNoMemoryText(chars.str());
    });
}

// Needs no env and is not shielded. The setting is made on the printer class, not on one object.
JNIEXPORT void JNICALL
Java_com_norvel_luc_communication_OCommObject_setIgnoreUnavailablePrinterAttributes(JNIEnv*,
                                                                                    jobject,
                                                                                    jboolean on)
{
    JniTraceGuard guard("OCommObject_setIgnoreUnavailablePrinterAttributes");
    XnPrinter::setIgnoreUnavailableAttributes(on ? 1 : 0);
}

JNIEXPORT void JNICALL
Java_com_norvel_luc_communication_OCommObject_setIgnoreUnavailableServerAttributes(JNIEnv*, jobject,
                                                                                   jboolean on)
{
    JniTraceGuard guard("OCommObject_setIgnoreUnavailableServerAttributes");
    XnServer::setIgnoreUnavailableAttributes(on ? 1 : 0);
}

} // extern "C"
