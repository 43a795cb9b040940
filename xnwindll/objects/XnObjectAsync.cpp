// Asynchronous operations: one ThinThread worker per object runs a whole synchronous operation
// and reports through the object's callback; the caller meanwhile uses only the status
// queries, wait and cancelCommand.
#include "XnObject.h"

#include <new>
#include <string>

#include "CTrace.h"
#include "ThinThread.h"
#include "XnResult.h"

namespace
{

struct PauseRecord {
    XnObject* object;
    unsigned char flag;
};

struct FindRecord {
    XnObject* object;
    SimpleStorage<XnObject*>* out;
};

} // namespace

// A recorded worker whose start function has ended (or whose thread is gone) is no longer
// running; it is joined and deleted so that a new operation can take its place.
bool XnObject::workerRunning()
{
    if (!worker)
        return false;
    if (worker->identify() == ThinThread::getCurrentThreadID())
        return true; // a final callback that starts again would join its own thread
    int status = 0;
    if (!workerEnded.load()) {
        worker->waitForCompletion(status, 0);
        if (status == 2)
            return true;
    }
    worker->waitForCompletion(status, -1);
    delete worker;
    worker = nullptr;
    return false;
}

int XnObject::startWorker(int (*startFunction)(void*), void* record, unsigned char keepFailure)
{
    CTrace trace("XnObject::startWorker()", "TCOB");
    if (workerRunning()) {
        // Never two workers on one object; the running operation's result stays.
        if (trace.logs(CTrace::LOG_COMMENTS))
            trace.writeComment("An asynchronous operation of this object is still running");
        return XN_THREAD_NOT_STARTED;
    }
    workerEnded = 0;
    // The new operation's result is 0 from its start, before its thread can store its own:
    // wait never answers what an earlier operation left.
    ThinThread::lock();
    asyncResult = 0;
    asyncMessage = "";
    ThinThread::unlock();
    // The thread's start status goes to a variable of its own: a worker that ends quickly has
    // already stored its result in the object, which the status must not overwrite.
    int rc = 3;
    ThinThread* thread = new (std::nothrow) ThinThread(startFunction, record, rc);
    if (!thread) {
        rc = -1;
    } else if (rc != 0) {
        delete thread; // it never ran, so there is nothing to wait for
    } else {
        worker = thread;
        return 0;
    }
    if (keepFailure) {
        ThinThread::lock();
        asyncResult = rc;
        ThinThread::unlock();
    }
    return rc;
}

void XnObject::endWorker(int result, const Str& message)
{
    Str text(message);
    if (result != 0 && ThinThread::stopRequested()) {
        result = XN_STOPPED_BY_CALLBACK; // cancelled: the failure is the stop's, not the server's
        text = "";
    }
    ThinThread::lock();
    asyncResult = result;
    asyncMessage = text;
    ThinThread::unlock();
    workerEnded = 1;
}

void XnObject::endCommandWorker(int result, const Str& message)
{
    endWorker(result, message);
    if (commandCallback)
        commandCallback(callbackData, 3);
}

int XnObject::refuse(const char* operation) const
{
    // The scope keeps a pointer to its signature, so the text lives until it closes.
    const std::string function = std::string(recordClass->name) + "::" + operation;
    return unsupported(function.c_str(), recordClass->group);
}

int XnObject::unsupported(const char* function, const char* group)
{
    CTrace trace(function, group);
    trace.entry();
    return XN_NOT_SUPPORTED;
}

int XnObject::startPause(unsigned char flag, Str& message)
{
    message = "";
    PauseRecord* record = new (std::nothrow) PauseRecord{this, flag};
    if (!record)
        return -1;
    int rc = startWorker(pauseSTARTFUNC, record, 0);
    if (rc != 0)
        delete record;
    return rc;
}

int XnObject::pauseSTARTFUNC(void* raw)
{
    PauseRecord record = *static_cast<PauseRecord*>(raw);
    delete static_cast<PauseRecord*>(raw);
    XnObject* object = record.object;
    Str message;
    object->endCommandWorker(object->pause(record.flag, message, 0), message);
    return 0;
}

int XnObject::shutdownSTARTFUNC(void* raw)
{
    auto* object = static_cast<XnObject*>(raw);
    Str message;
    object->endCommandWorker(object->shutdown(message, 0), message);
    return 0;
}

int XnObject::startFindObjects(SimpleStorage<XnObject*>& out)
{
    FindRecord* record = new (std::nothrow) FindRecord{this, &out};
    if (!record) {
        ThinThread::lock();
        asyncResult = -1;
        ThinThread::unlock();
        return -1;
    }
    int rc = startWorker(findObjectsSTARTFUNC, record, 1);
    if (rc != 0)
        delete record;
    return rc;
}

int XnObject::findObjectsSTARTFUNC(void* raw)
{
    FindRecord record = *static_cast<FindRecord*>(raw);
    delete static_cast<FindRecord*>(raw);
    XnObject* object = record.object;
    Str message;
    int rc = object->findObjects(*record.out, message, 0, 0);
    object->endWorker(rc, message);
    if (object->listCallback)
        object->listCallback(object->callbackData, 3, record.out->getNumElems());
    return 0;
}

int XnObject::getCommandStatus(int& state)
{
    state = progress.getState();
    return worker ? 0 : 3;
}

int XnObject::getListCommandStatus(int& state, int& count)
{
    state = progress.getState();
    count = progress.getObjectCount();
    return worker ? 0 : 3;
}

int XnObject::getPrintCommandStatus(int& state, int& file, int& position, int& length)
{
    state = progress.getState();
    file = progress.getCurrentFile();
    position = progress.getCurrentPosition();
    length = progress.getFileLength();
    return worker ? 0 : 3;
}

int XnObject::wait(unsigned int, int& result, Str& message)
{
    ThinThread::lock();
    result = asyncResult;
    message = asyncMessage;
    ThinThread::unlock();
    return 0;
}

void XnObject::cancelCommand()
{
    CTrace trace("XnObject::cancelCommand()", "TCOB");
    ThinThread* running = worker;
    if (!running)
        return;
    worker = nullptr;
    running->cancel();
    // The wait's own status, never the operation's result, which the worker has stored.
    int status = 0;
    running->waitForCompletion(status, -1);
    delete running;
}
