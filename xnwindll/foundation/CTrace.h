// The diagnostic log of the client library. A traced function opens a CTrace scope with its
// signature text and a four-character group tag; the scope writes only when tracing is on
// and its group is selected by "trace.cfg". Errors always go to "error.log".
//
// The three files lie in the workspace folder (the registry's "Workspace Path", else XNBASE);
// without one, or when the folder named does not exist (said once, on standard error, with
// the first line written), in the user's state folder ($XDG_STATE_HOME/lumaset, else
// ~/.local/state/lumaset), where each log is bounded (logLimit, then one older ".1" copy,
// rotated under a lock that processes share: LogFile.h). A log whose name is a symbolic link
// is not followed: its lines go to standard error.
//
// Call-site convention:
//     CTrace trace("int Foo::bar(int)", "FOOB");
//     trace.entry();                 // "> " and the signature, when functions are logged
//     trace.value("count:", count);  // when variables are logged
//     trace.writeError(text);        // errors are always kept
// or, where a line needs more than one call, the test itself:
//     if (trace.logs(CTrace::LOG_VARIABLES)) ...
// The exit line ("<" and the signature) is written by the destructor.
#pragma once

#include <atomic>
#include <string>

class CTrace
{
public:
    // Switch bits of traceflags, with their "trace.cfg" keys.
    static constexpr unsigned long TRACE_ENABLED = 1;       // "enabled"
    static constexpr unsigned long LOG_ERRORS = 2;          // "log-errors"
    static constexpr unsigned long LOG_FUNCTIONS = 4;       // "log-functions"
    static constexpr unsigned long LOG_COMMENTS = 8;        // "log-comments"
    static constexpr unsigned long LOG_VARIABLES = 16;      // "log-variables"
    static constexpr unsigned long LOG_BUFFERS = 32;        // "log-buffers"
    static constexpr unsigned long LOG_COMMUNICATIONS = 64; // "log-communications"

    enum INTEGER_FORMAT { DECIMAL = 0, HEXADECIMAL = 1 };

    // The process instance: finds the workspace directory, sets the three paths and reads
    // "trace.cfg". The library builds one when it loads.
    CTrace();
    // A scope of one traced function.
    CTrace(const char* function, const char* group);
    CTrace(const CTrace& other);
    ~CTrace();
    CTrace& operator=(const CTrace& other);

    // True when this scope writes and the switch bit is set: the call-site test.
    bool logs(unsigned long bit) const { return enabled && (traceflags & bit); }

    // Lines under their call-site test: the entry line with the scope's signature, a comment,
    // a named value (any writeValue form), a buffer, and the traffic with a peer (written when
    // both communications and buffers are logged).
    void entry();
    void comment(const char* text);
    template <class... Value> void value(const char* name, Value... v)
    {
        if (logs(LOG_VARIABLES))
            writeValue(name, v...);
    }
    void buffer(const char* label, const char* data, long length);
    void sent(const char* data, long length);
    void received(const char* data, long length);
    // An error line of the text followed by a number or by a second text.
    void writeError(const char* text, long value);
    void writeError(const char* text, const char* value);

    void writeError(const char* text);
    void writeComment(const char* text);
    void writeValue(const char* name, const char* value);
    void writeValue(const char* name, long v, INTEGER_FORMAT f = DECIMAL);
    void writeValue(const char* name, unsigned long v, INTEGER_FORMAT f = DECIMAL);
    void writeValue(const char* name, int v, INTEGER_FORMAT f = DECIMAL);
    void writeValue(const char* name, short v, INTEGER_FORMAT f = DECIMAL);
    void writeValue(const char* name, unsigned int v, INTEGER_FORMAT f = DECIMAL);
    void writeValue(const char* name, unsigned short v, INTEGER_FORMAT f = DECIMAL);
    void writeBuffer(const char* label, const char* buf, unsigned long len);

    static void setTraceLog(const char* path);
    static int lock();
    static int unlock();

    // The process state, for tests and diagnostics.
    static unsigned long flags() { return traceflags; }
    static void setFlags(unsigned long bits) { traceflags = bits; }
    static int depth() { return stack_depth; }
    static void resetDepth() { stack_depth = 0; }
    static const char* traceLogPath() { return tracelog; }
    static const char* errorLogPath() { return errorlog; }
    static const char* configPath() { return tracecfg; }
    // The bound of a log in the user's state folder; 8 MiB unless a test sets another.
    static constexpr unsigned long LOG_LIMIT = 8ul << 20;
    static unsigned long logLimit() { return limit; }
    static void setLogLimit(unsigned long bytes) { limit = bytes; }
    int isEnabled() const { return enabled; }

private:
    // Inline, so the two builds of the library share one set when a process loads both.
    static inline unsigned long traceflags = 0;
    // Open enabled scopes of the whole process; scopes on several threads share it.
    static inline std::atomic<int> stack_depth{0};
    static inline char* trace_groups = nullptr;
    static inline char* tracelog = nullptr;
    static inline char* errorlog = nullptr;
    static inline char* tracecfg = nullptr;
    // The user's state folder when the logs lie there, else null; and their bound.
    static inline char* ownFolder = nullptr;
    static inline unsigned long limit = LOG_LIMIT;
    // What the first line written says of a configured folder that is missing, else null;
    // whether it was said; whether errors go to standard error for want of any folder.
    static inline char* folderNotice = nullptr;
    static inline std::atomic<bool> folderNoticeGiven{false};
    static inline bool errorsToStandardError = false;

    int enabled;
    const char* function;
    const char* group;

    void buildPrefix(char* out, unsigned long size) const;
    void write(const char* path, const char* text) const;
    static void append(const char* path, const std::string& text);
    static void loadConfigFile();
    static int isTrue(const char* line);
    int isTraceGroupEnabled() const;
};
