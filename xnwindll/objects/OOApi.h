// The server's object model through a few coarse operations on plain texts: list the names of
// queues or printers, create and delete one, read an object's attributes as text, and print one
// file as a job. One OOApi serves one server; each operation opens and closes its own
// connections through the proxies it holds, which talk to that server alone.
#pragma once

#include <cstddef>

#include "SimpleList.h"
#include "SimpleStorage.h"
#include "Str.h"
#include "XnPrinter.h"
#include "XnQueue.h"
#include "XnServer.h"

class OOApi
{
public:
    OOApi(const Str& host, const Str& port);
    OOApi(const OOApi& other) = default;
    OOApi& operator=(const OOApi& other) = default;
    ~OOApi() = default;

    // Names of the queues, or of the logical (kind 0) or physical printers. count: in, the
    // capacity of names; out, the number of names, or -1. 1 success, 0 failure.
    int getObjectNames(const Str& classOid, int printerKind, Str* names, int& count);
    // The message texts; an empty text when the server said nothing.
    Str createObject(const Str& classOid, const Str& name, const SimpleStorage<Str>& attributes,
                     int enable);
    Str deleteObject(const Str& classOid, const Str& name);
    // The attributes as the server displays them.
    Str getAttributes(const Str& classOid, const Str& name, Str& message);
    Str getAttributes(const Str& classOid, const Str& name, const Str* requested, int count,
                      Str& message);
    // Attribute texts, one per line, of the requested attributes that have values.
    Str getDecimalOIDAttributes(const Str& classOid, const Str& name, const Str* requested,
                                int count, Str& message);
    // Prints one file on a printer; jobId receives the server's job identifier. 1 success.
    int printJob(const Str& printer, const Str& file, Str& jobId, Str& message);
    int printJob(const Str& printer, const Str& file, Str& jobId, Str& message,
                 const SimpleList<Str>& jobAttributes, const SimpleList<Str>& documentAttributes);

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

private:
    // Copies of the proxies that an attribute request works on, so the proxies stay as made.
    struct Copies {
        XnServer server;
        XnQueue queue;
        XnPrinter printer;
    };

    void setPrinterKind(XnPrinter& printer, int physical);
    XnObject* requestedProxy(const Str& classOid, const Str& name, const Str* requested, int count,
                             Copies& copies, Str& message);
    int printJob(const Str& printer, const Str& file, Str& jobId, Str& message,
                 const SimpleList<Str>* jobAttributes, const SimpleList<Str>* documentAttributes);

    Str host;
    Str port;
    XnServer server;
    XnQueue queue;
    XnPrinter logicalPrinters;
    XnPrinter physicalPrinters;
};
