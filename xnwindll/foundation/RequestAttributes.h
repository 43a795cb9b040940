// Identifiers of the attributes that requests and replies carry, shared by the library, the
// command-line program and the server simulator. Constant at namespace scope, so each library
// build keeps its own copies and exports none. The object classes' identifiers are the
// CLASS_OID of their classes.
#pragma once

// The message that goes to the server's operator with an operation.
constexpr const char* OPERATION_MESSAGE = "1.0.10175.1.3.0.5";
// The filter and the attribute names of a list or find request.
constexpr const char* FILTER = "1.3.57.0.4.3.3.999.5";
constexpr const char* REQUESTED = "1.3.57.0.4.3.3.999.7";
// Among the requested names: every attribute.
constexpr const char* ALL_ATTRIBUTES = "1.3.57.0.4.3.3.999.18";
// True on a list request that finds objects.
constexpr const char* FIND = "1.3.57.0.4.3.3.999.4";
// Request options that travel as attributes.
constexpr const char* DISPLAY_FORM = "1.3.57.0.4.3.3.999.8";
constexpr const char* PAUSE_OPTION = "1.3.57.0.4.3.3.999.9";
constexpr const char* PAUSE_OPTION_2 = "1.3.57.0.4.3.3.999.57";
// A document attribute the server answers with one message of its own before it asks for the
// document's content.
constexpr const char* ANNOUNCED = "1.3.57.0.4.3.3.999.10";
// What a reply's attribute lines carry: attributes, or one column of values.
constexpr const char* VALUE_ATTRIBUTES = "1.3.57.0.4.3.6.999.5";
constexpr const char* VALUE_COLUMN = "1.3.57.0.4.3.6.999.3";
// The truth values.
constexpr const char* TRUE_VALUE = "1.3.57.0.4.3.6.999.6";
constexpr const char* FALSE_VALUE = "1.3.57.0.4.3.6.999.7";
// The last insert of an event.
constexpr const char* INSERTS_END = "1.3.57.0.4.3.3.0.1";

// Attributes of jobs and printers.
constexpr const char* JOB_ID = "1.0.10175.1.3.1.0";
constexpr const char* JOB_PRINTER = "1.0.10175.1.3.1.43";
constexpr const char* PRINTER_NAME = "1.0.10175.1.3.2.0";

// The identity attributes of every request: the user, the locale, the user's names, the
// client's kind, and whether a DCE identity follows and which.
constexpr const char* IDENTITY_USER = "1.3.57.0.4.3.7.0.1";
constexpr const char* IDENTITY_LOCALE = "1.0.10175.1.7.0.2";
constexpr const char* IDENTITY_NAMES = "1.0.10175.1.7.0.3";
constexpr const char* IDENTITY_NAME_PREFIX = "1.3.57.0.4.3.6.80.1:";
constexpr const char* IDENTITY_NAME_PREFIX_2 = "1.0.10175.1.6.80.5:";
constexpr const char* IDENTITY_CLIENT = "1.3.57.0.4.2.7.0.6";
constexpr const char* IDENTITY_CLIENT_KIND = "1.3.57.0.4.1.6.563.0:0";
constexpr const char* DCE_IDENTIFIED = "1.3.57.0.4.2.7.0.5";
constexpr const char* DCE_IDENTITY = "1.3.57.0.4.2.7.0.4";
