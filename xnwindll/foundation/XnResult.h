// The client library's result numbers, and the string of the resource library that gives each
// its text. The numbers are fixed: programs, scripts and the server's peers compare them.
//
// A new result joins the enumeration and the switch of clientTextResource; the compiler warns
// about a result that the switch does not name.
#pragma once

enum XnResult : int {
    XN_OK = 0,
    XN_NO_CONNECTION = 1, // or the server sent error text
    XN_THREAD_NOT_STARTED = 3,
    XN_NOT_SUPPORTED = 4, // by this object class: nothing is sent
    XN_NO_SUCH_ATTRIBUTE = 33,
    XN_ATTRIBUTE_STORAGE_FAILED = 69,
    XN_OUT_OF_MEMORY = 70,
    XN_FILE_NOT_ACCESSIBLE = 140,
    XN_SOCKET_NOT_CREATED = 314,
    XN_PROTOCOL_FAILURE = 316,
    XN_STOPPED_BY_CALLBACK = 348,
    XN_COMMUNICATION_FAILED = 448,
    XN_NO_LOCAL_HOST_NAME = 449,
    XN_NO_HOST_ADDRESS = 450,
    XN_NO_EVENT_SERVICE = 451,
    XN_CANNOT_CONNECT = 452, // or send, or a streamed document is not open
    // Messages that say what went wrong where the results above only say that it did; a
    // connection that fails with one of them still returns the result of the step.
    XN_SERVER_TIMED_OUT = 453, // the server did not answer within the time-out
    XN_SERVER_CLOSED = 454,    // the server closed the connection
    XN_SERVER_MALFORMED = 455, // the server sent a message that is not valid
    XN_SERVER_REFUSED = 456,   // the server refused a part of the request
    XN_CONNECT_FAILED = 457,   // no connection could be made to the server
    XN_REPLY_TOO_LONG = 458,   // the texts of one reply exceed the client's bound
    XN_NOT_REGULAR_FILE = 459, // a file to send is a pipe, device or directory
    XN_UPLOAD_FAILED = 460,    // a file could not be sent
    XN_NO_JOB_NAMED = 461,     // a job was printed but the reply names no job
    XN_NO_SERVER_HOST = 462,   // no setting names the server's host
    XN_BAD_PORT = 463,         // a port setting that is no port number
    XN_STDIN_FAILED = 464,     // standard input could not be read or sent
    // The server never asked for a document of a print job, so it did not leave.
    XN_DOCUMENT_NOT_REQUESTED = 465,
    XN_SERVER_TOO_SLOW = 466, // the server sent, but less than 1 KiB in a stretch of the time-out
    XN_FILE_TRANSFER_FAILED = 617,
    XN_REQUEST_NOT_COMPLETED = 629,
    XN_NO_WORKER_THREAD = -1,
};

// The resource string with the text of a result; 0 for a result without a text of its own.
constexpr int clientTextResource(XnResult result)
{
    switch (result) {
    case XN_OUT_OF_MEMORY:
        return 209;
    case XN_FILE_NOT_ACCESSIBLE:
        return 210;
    case XN_NOT_SUPPORTED:
        return 211;
    case XN_SOCKET_NOT_CREATED:
        return 212;
    case XN_COMMUNICATION_FAILED:
        return 213;
    case XN_NO_LOCAL_HOST_NAME:
        return 214;
    case XN_NO_HOST_ADDRESS:
        return 215;
    case XN_NO_EVENT_SERVICE:
        return 216;
    case XN_CANNOT_CONNECT:
        return 217;
    case XN_REQUEST_NOT_COMPLETED:
        return 218;
    case XN_SERVER_TIMED_OUT:
        return 230;
    case XN_SERVER_CLOSED:
        return 231;
    case XN_SERVER_MALFORMED:
        return 232;
    case XN_SERVER_REFUSED:
        return 233;
    case XN_CONNECT_FAILED:
        return 234;
    case XN_REPLY_TOO_LONG:
        return 235;
    case XN_NOT_REGULAR_FILE:
        return 236;
    case XN_UPLOAD_FAILED:
        return 237;
    case XN_NO_JOB_NAMED:
        return 238;
    case XN_NO_SERVER_HOST:
        return 239;
    case XN_BAD_PORT:
        return 240;
    case XN_STDIN_FAILED:
        return 241;
    case XN_DOCUMENT_NOT_REQUESTED:
        return 242;
    case XN_SERVER_TOO_SLOW:
        return 243;
    case XN_OK:
    case XN_NO_CONNECTION:
    case XN_THREAD_NOT_STARTED:
    case XN_NO_SUCH_ATTRIBUTE:
    case XN_ATTRIBUTE_STORAGE_FAILED:
    case XN_PROTOCOL_FAILURE:
    case XN_STOPPED_BY_CALLBACK:
    case XN_FILE_TRANSFER_FAILED:
    case XN_NO_WORKER_THREAD:
        return 0;
    }
    return 0; // a number that is no result
}

// The same for a number as a message carries it.
constexpr int clientTextResource(unsigned long number)
{
    return number <= 0x7fffffffUL ? clientTextResource(static_cast<XnResult>(number)) : 0;
}
