// PrintJob: one file of the host submitted as a print, fax or e-mail job.
#include "PluginEntry.h"

#include <cstdio>
#include <string>

#include "AttributeString.h"
#include "CodePage.h"
#include "FileFind.h"
#include "LPDProtocol.h"
#include "LastError.h"
#include "PluginDesktop.h"
#include "PluginShared.h"
#include "RequestAttributes.h"
#include "Socket.h"
#include "TempFile.h"
#include "WinSock.h"
#include "XnDocument.h"
#include "XnJob.h"

namespace
{

// Document kind attribute and its values for the submitted file and an e-mail's text.
const char* const DocumentKindOid = "1.0.10175.1.3.1.85";
const char* const PrintableValue = "1.0.10175.1.6.22.0";
const char* const MailTextValue = "1.3.57.0.4.3.6.22.13";
// Longest title sent, in bytes.
constexpr int TitleLimit = 255;

// Which dialog field sets which job attribute, in the order they are set.
struct FieldAttribute {
    int field;
    const char* oid;
};
const FieldAttribute EMailAttributes[] = {
    {1, "1.3.57.0.4.3.3.2.141"}, {0, "1.3.57.0.4.3.3.2.140"}, {2, "1.3.57.0.4.3.3.2.138"}};
const FieldAttribute FaxAttributes[] = {{0, "1.3.57.0.4.3.3.2.135"}, {1, "1.3.57.0.4.3.3.2.138"},
                                        {3, "1.3.57.0.4.3.3.2.137"}, {4, "1.3.57.0.4.3.3.2.136"},
                                        {5, "1.3.57.0.4.3.3.2.139"}, {2, "1.3.57.0.4.3.3.15.60"}};
enum { EMAIL_TEXT_FIELD = 3 };

const WCHAR* recordText(const JobRecordWord* record, int word)
{
    return record ? reinterpret_cast<const WCHAR*>(record[word]) : nullptr;
}

// Sets an attribute of one value as it stands. Going through attribute text instead would
// need quoting that the reader undoes exactly, and it keeps a doubled backslash and cannot
// carry a backslash before a quote: titles and Windows user names hold both.
void setJobText(XnJob& job, const char* oid, const Str& value)
{
    AttributeString attribute;
    attribute.setName(Str(oid));
    attribute.push(value);
    job.setUniqueAttribute(attribute);
}

template <std::size_t N>
void setFieldAttributes(XnJob& job, const DestinationFields& fields,
                        const FieldAttribute (&table)[N])
{
    for (const FieldAttribute& row : table) {
        const Str value = narrowedHostText(fields.field[row.field]);
        if (!value.isEmpty())
            setJobText(job, row.oid, value);
    }
}

void appendDocument(XnJob& job, const Str& file, const char* kind)
{
    XnDocument document;
    document.setObjectName(file);
    Str text(DocumentKindOid);
    text += "=";
    text += kind;
    document.createAttribute(text);
    job.appendDocument(document);
}

// Writes an e-mail's text into a new temporary file and returns its name; empty after telling
// the user that it failed.
std::string writeMailText(const Str& text)
{
    std::string name;
    if (!CreateTempFile("", name)) {
        ShowResourceMessage(336, name.c_str(), nullptr);
        return {};
    }
    FILE* file = std::fopen(name.c_str(), "r+b");
    const std::size_t size = static_cast<std::size_t>(text.numBytes());
    const bool written = file && std::fwrite(text.ptr(), 1, size, file) == size;
    if ((file && std::fclose(file) != 0) || !written) {
        ShowResourceMessage(336, name.c_str(), nullptr);
        DeleteFileA(name.c_str());
        return {};
    }
    return name;
}

// Whether the submitted file is one the host's spooling made and may be deleted: a regular
// file, or a symbolic link (the link itself, never what it points at) to one. Anything else (a
// device, a pipe, a folder, or a link to one of them) stays where it is.
bool deletableHostFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == FILE_ATTRIBUTE_NORMAL)
        return true;
    if (attributes != FILE_ATTRIBUTE_REPARSE_POINT)
        return false;
    bool notRegular = false;
    std::FILE* target = LPDProtocol::openUpload(path.c_str(), notRegular);
    if (target)
        std::fclose(target);
    return target != nullptr;
}

void deleteHostFile(const std::string& path)
{
    if (deletableHostFile(path))
        DeleteFileA(path.c_str());
}

// Tells the user why the job failed; whether the file may go: only when the server refused the
// job and a person saw why. Where the file stays whatever the user sees (the server does not
// have it, or it is no regular file), the box says so; of a file that is not there it says
// nothing more than the message does.
bool reportFailure(Str message, const Str& file, bool refused, bool deletable)
{
    if (message.forwardSearch(Str("5010-612"), 0) >= 0)
        return ShowResourceMessage(344, nullptr, nullptr) != 0 && refused && deletable;
    const bool present = GetFileAttributesA(file.ptr()) != INVALID_FILE_ATTRIBUTES;
    if (!deletable && present) {
        message += "\n\n";
        message += file;
        message += " was not deleted: it is not a regular file.";
    } else if (!refused && present) {
        message += "\n\n";
        message += file;
        message += " is kept: the server does not have it.";
    }
    return ShowResourceMessage(329, message.ptr(), nullptr) != 0 && refused && deletable;
}

} // namespace

extern "C" int PrintJob(const WCHAR* const* host, const WCHAR* const* port,
                        const WCHAR* const* printer, int mode, const JobRecordWord* record,
                        int* out)
{
    if (out)
        *out = 0;
    WSADATA data{};
    WSAStartup(MAKEWORD(1, 1), &data);
    const Str hostText = narrowedHostText(host);
    const Str portText = narrowedHostText(port);
    const Str printerText = narrowedHostText(printer);
    if (hostText.isEmpty() || portText.isEmpty() || printerText.isEmpty()) {
        ShowResourceMessage(343, nullptr, nullptr);
        WSACleanup();
        SetLastError(ERROR_BAD_NET_NAME);
        return 1;
    }
    Str user = narrowedHostText(recordText(record, JOB_USER_WORD));
    // The server asks for the file back by this name and the same name is deleted, so a file
    // is never deleted under a name it was not sent by.
    const Str file = narrowedHostText(recordText(record, JOB_FILE_WORD));
    const std::string path = file.ptr();
    Str title = narrowedHostText(recordText(record, JOB_TITLE_WORD));
    // A record that names no file (or no record) has nothing to submit.
    if (file.isEmpty()) {
        ShowResourceMessage(336, file.ptr(), nullptr);
        WSACleanup();
        SetLastError(ERROR_INVALID_PARAMETER);
        return 1;
    }

    XnObject::setRemoteHostAddress(hostText, portText);

    XnJob job;
    DestinationFields fields;
    if (mode == PRINT_JOB_EMAIL || mode == PRINT_JOB_FAX) {
        const int answer =
            runDestinationDialog(mode == PRINT_JOB_EMAIL ? EMAIL_DIALOG : FAX_DIALOG, fields);
        // A dialog nobody could see is no one's Cancel: the host's file stays.
        if (answer != 1) {
            if (answer == 0)
                deleteHostFile(path);
            WSACleanup();
            SetLastError(answer == 0 ? ERROR_CANCELLED : ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
            return 1;
        }
    }
    std::string textFile;
    if (mode == PRINT_JOB_EMAIL) {
        setFieldAttributes(job, fields, EMailAttributes);
        const Str text = narrowedHostText(fields.field[EMAIL_TEXT_FIELD]);
        if (!text.isEmpty()) {
            textFile = writeMailText(text);
            if (!textFile.empty())
                appendDocument(job, Str(textFile.c_str()), MailTextValue);
        }
    } else if (mode == PRINT_JOB_FAX) {
        setFieldAttributes(job, fields, FaxAttributes);
    }

    Str attribute(JOB_PRINTER);
    attribute += "=";
    attribute += printerText;
    job.createAttribute(attribute);
    // The host's texts are UTF-8 whatever the process locale: the cut counts their characters.
    if (title.numBytes() > TitleLimit) {
        Str cut;
        cut.loadBuffer(title.ptr(),
                       static_cast<int>(Utf8CharactersEnd(
                           title.ptr(), static_cast<size_t>(title.numBytes()), TitleLimit)));
        title = cut;
    }
    setJobText(job, "1.0.10175.1.3.1.1", title);
    for (const char* oid : {"1.0.10175.1.3.1.2", "1.0.10175.1.3.1.3"})
        setJobText(job, oid, user);

    Str localHost;
    Socket::getHostName(localHost);
    user += "@";
    user += localHost;
    job.setUserName(user);

    attribute = "1.0.10175.1.3.0.10 =  '{1.3.57.0.4.3.3.999.12=";
    if (IsPort25InUse() == 1) {
        attribute += "1.0.10175.1.6.80.5 1.3.57.0.4.3.3.999.14=";
        attribute += user;
    } else {
        attribute += "1.0.10175.1.6.2.0";
    }
    attribute += "}'";
    job.createAttribute(attribute);

    appendDocument(job, file, PrintableValue);

    Str message;
    const int rc = job.print(message, 0);
    const bool refused = rc != 0 && job.printRefused();
    const bool deleted = rc == 0 || reportFailure(message, file, refused, deletableHostFile(path));
    // Whether the request went out, for the host's error: one that never left failed on the
    // way to the server.
    int state = 0, fileNumber = 0, position = 0, length = 0;
    job.getPrintCommandStatus(state, fileNumber, position, length);
    const bool reached = refused || state >= 2;

    if (!textFile.empty())
        DeleteFileA(textFile.c_str());
    if (deleted)
        deleteHostFile(path);
    WSACleanup();
    // The outcome for the host, which learns nothing from the result.
    SetLastError(rc == 0 ? ERROR_SUCCESS : reached ? ERROR_BAD_NET_RESP : ERROR_BAD_NETPATH);
    return 1;
}
