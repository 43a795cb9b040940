#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

#include "CallbackData.h"
#include "LpdTestPeer.h"
#include "PrintHost.h"
#include "ProgramRun.h"
#include "SeamTimeout.h"
#include "SimulatorProcess.h"
#include "Socket.h"
#include "Str.h"
#include "TempWorkspace.h"
#include "ThinBinding.h"
#include "XnClient.h"
#include "XnResult.h"

namespace
{

// Makes a directory the current one for one scope.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const std::string& path) : saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~CurrentDirectory() { std::filesystem::current_path(saved); }

private:
    std::filesystem::path saved;
};

// Points standard input at a file, or at the read end of a pipe, for one scope.
class ScopedStdin
{
public:
    explicit ScopedStdin(int descriptor) : saved(dup(0)) { use(descriptor); }
    ~ScopedStdin() { use(saved); }

private:
    // Reopening the stream drops what it buffered from the previous input.
    static void use(int descriptor)
    {
        if (!std::freopen("/dev/null", "rb", stdin))
            return;
        dup2(descriptor, 0);
        close(descriptor);
        clearerr(stdin);
    }

    int saved;
};

int openForReading(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Writes a file into the workspace and gives its path.
std::string put(const TempWorkspace& workspace, const std::string& name, const std::string& bytes)
{
    workspace.write(name, bytes);
    return workspace.path(name);
}

std::string requestText(int command)
{
    std::string text = "zC";
    text += static_cast<char>(command);
    text += "\nzNtest\n";
    text += '\0';
    return text;
}

// Bytes with every value and no short period, so a lost or shifted block shows.
std::string patternBytes(size_t size)
{
    std::string bytes(size, '\0');
    unsigned state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

struct ProgressStep {
    int state, file, position, length;
};

// The caller's side of the progress callback: what it saw, and when it stops the connection.
struct Progress {
    CallbackData data;
    std::vector<ProgressStep> steps;
    int stopAtState = -1;
    int stopAtPosition = -1;

    static int callback(void* argument)
    {
        auto* self = static_cast<Progress*>(argument);
        const CallbackData& d = self->data;
        self->steps.push_back(
            {d.getState(), d.getCurrentFile(), d.getCurrentPosition(), d.getFileLength()});
        if (d.getState() == self->stopAtState && d.getCurrentFile() == 0)
            return 1;
        if (self->stopAtPosition >= 0 && d.getCurrentFile() > 0 &&
            d.getCurrentPosition() >= self->stopAtPosition)
            return 1;
        return 0;
    }
};

// A client connected to a test peer, its request sent.
// The workspace of a test against a peer of its own: a registry of its own, and no DCE glue
// (the peer answers no probe), put back as they were afterwards.
struct PeerWorkspace : TempWorkspace {
    PeerWorkspace()
    {
        setEnv("XN_REGISTRY", path("registry").c_str());
        XnClient::dcedllexists = 0;
    }
    ~PeerWorkspace() { XnClient::dcedllexists = savedDce; }
    PeerWorkspace(const PeerWorkspace&) = delete;
    PeerWorkspace& operator=(const PeerWorkspace&) = delete;

    const int savedDce = XnClient::dcedllexists;
};

// The peer takes one upload into the file `into`: its length, or -1 when it failed.
long takeUpload(LpdTestPeer& peer, const std::string& into)
{
    char* name = nullptr;
    char* data = nullptr;
    long length = 0;
    const int rc = peer.protocol().receiveDataFile(into.c_str(), name, data, length);
    delete[] name;
    delete[] data;
    return rc == 0 ? length : -1;
}

struct PeerRequest {
    explicit PeerRequest(LpdTestPeer& peer, std::string request = requestText(7),
                         Progress* progress = nullptr)
        : binding{Str(("FSTA127.0.0.1:" + std::to_string(peer.port())).c_str())},
          client(rc, message, &binding, progress ? Progress::callback : nullptr, progress,
                 progress ? &progress->data : nullptr)
    {
        EXPECT_EQ(rc, 0) << message.ptr();
        EXPECT_EQ(
            client.sendCommand(request.data(), static_cast<long>(request.size()), message), 0);
    }

    ThinBinding binding;
    int rc = -1;
    Str message;
    XnClient client;
};

class XnClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch.setEnv("XNHOST", nullptr);
        scratch.setEnv("XNPATH", nullptr);
        scratch.setEnv("XN_REGISTRY", scratch.path("registry").c_str());
        ASSERT_TRUE(sim.start());
        binding = std::make_unique<ThinBinding>(Str(sim.binding().c_str()));
    }

    std::unique_ptr<XnClient> connect(Progress* progress = nullptr)
    {
        int rc = -1;
        Str message;
        auto client = std::make_unique<XnClient>(rc, message, binding.get(),
                                                 progress ? Progress::callback : nullptr, progress,
                                                 progress ? &progress->data : nullptr);
        EXPECT_EQ(rc, 0) << message.ptr();
        return client;
    }

    // Connects and sends one request, ready for the server's messages.
    std::unique_ptr<XnClient> request(Progress* progress = nullptr)
    {
        auto client = connect(progress);
        std::string text = requestText(7);
        Str message;
        EXPECT_EQ(client->sendCommand(text.data(), static_cast<long>(text.size()), message), 0)
            << message.ptr();
        return client;
    }

    // Environment of the test, put back afterwards; no host, no search path, an empty registry.
    TempWorkspace scratch;
    SimulatorProcess sim;
    std::unique_ptr<ThinBinding> binding;
};

TEST(XnClientType, IsNotCopyable)
{
    static_assert(!std::is_copy_constructible_v<XnClient>);
    static_assert(!std::is_copy_assignable_v<XnClient>);
}

TEST_F(XnClientTest, ServerMessagesReachTheirTexts)
{
    sim.setScript("rule command 7\n"
                  "out first line\\n\n"
                  "err something failed\n"
                  "cmd echo hi > /dev/null\n"
                  "out\n"
                  "out binary\\x01\\xfftail\n");
    auto client = request();
    struct Expected {
        int rc;
        const char* out;
        const char* error;
    } expected[] = {{1, "first line\n", ""},        {2, "", "something failed"},
                    {6, "echo hi > /dev/null", ""}, {1, "", ""},
                    {1, "binary\x01\xfftail", ""},  {0, "", ""}};
    for (const Expected& e : expected) {
        Str out = "stale", error = "stale";
        EXPECT_EQ(client->waitForResponse(out, error), e.rc);
        EXPECT_STREQ(out.ptr(), e.out);
        EXPECT_STREQ(error.ptr(), e.error);
    }
    // The request arrived whole, its terminating NUL included.
    EXPECT_EQ(sim.readRecord("1.request"), requestText(7));
}

TEST_F(XnClientTest, GetResponseGathersTextsAndReportsErrorText)
{
    sim.setScript("rule any\nout a\nerr E1\nout b\nerr E2\n");
    Str out, error;
    EXPECT_EQ(request()->getResponse(out, error), 1);
    EXPECT_STREQ(out.ptr(), "ab");
    EXPECT_STREQ(error.ptr(), "E1E2");

    sim.setScript("rule any\nout only output\n");
    Str out2, error2;
    EXPECT_EQ(request()->getResponse(out2, error2), 0);
    EXPECT_STREQ(out2.ptr(), "only output");
    EXPECT_TRUE(error2.isEmpty());

    // Text the caller's string already held is kept but does not make a clean reply a failure.
    sim.setScript("rule any\nout fine\n");
    Str out3, error3 = "earlier text";
    EXPECT_EQ(request()->getResponse(out3, error3), 0);
    EXPECT_STREQ(error3.ptr(), "earlier text");
}

TEST_F(XnClientTest, UploadsAFileFoundAlongTheSearchPathWithItsProgress)
{
    std::string content = patternBytes(120000); // three blocks of the upload
    std::string path = put(scratch, "data.bin", content);
    scratch.setEnv("XNPATH", ("/nonexistent/dir:" + scratch.dir()).c_str());
    sim.setScript("rule any\nfile 3 data.bin\n");
    Progress progress;
    auto client = request(&progress);
    Str out, error;
    EXPECT_EQ(client->waitForResponse(out, error), 3) << error.ptr();
    EXPECT_EQ(client->waitForResponse(out, error), 0) << error.ptr();

    EXPECT_EQ(sim.waitForLog("upload 1 kind=file"),
              "upload 1 kind=file name=" + path + " length=120000 file=1-1.upload");
    EXPECT_EQ(sim.readRecord("1-1.upload"), content);

    // Connected, request sent, file 1 announced, then each block's running total.
    std::vector<ProgressStep> expected = {{1, 0, 0, 0},           {2, 0, 0, 0},
                                          {2, 1, 0, 120000},      {2, 1, 50000, 120000},
                                          {2, 1, 100000, 120000}, {2, 1, 120000, 120000}};
    ASSERT_EQ(progress.steps.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(progress.steps[i].state, expected[i].state) << i;
        EXPECT_EQ(progress.steps[i].file, expected[i].file) << i;
        EXPECT_EQ(progress.steps[i].position, expected[i].position) << i;
        EXPECT_EQ(progress.steps[i].length, expected[i].length) << i;
    }
}

TEST_F(XnClientTest, FileRequestsByNameAndTheirFailures)
{
    std::string content = "plain file\n";
    std::string path = put(scratch, "plain.txt", content);
    std::string empty = put(scratch, "empty.txt", "");
    std::filesystem::create_directory(scratch.path("sub"));
    put(scratch, "sub/inner.txt", "inner\n");
    // Relative names, with a "/" or without, are taken from the current directory, wherever the
    // Windows directory is.
    scratch.setEnv("WINDIR", "/nonexistent/windows");
    CurrentDirectory here(scratch.dir());
    struct Case {
        std::string script;
        int rc;
        std::string upload;    // expected content on the server, when rc > 0
        std::string errorPart; // expected in the error text, when rc is -1
    } cases[] = {
        {"file 4 " + path, 4, content, ""},
        {"file 3 " + path, 3, content, ""}, // a rooted name is not searched for
        {"file 3 plain.txt", 3, content, ""},
        {"file 3 sub/inner.txt", 3, "inner\n", ""},
        {"file 4 " + empty, 4, "", ""},
        {"file 5 " + path, 5, path, ""}, // the server gets the absolute name as content
        {"file 5 sub/inner.txt", 5, scratch.path("sub/inner.txt"), ""},
        {"file 3 missing.txt", -1, "", "missing.txt"},
        {"file 4 " + scratch.path("missing.txt"), -1, "", "missing.txt"},
        {"ask 5 " + scratch.path("missing.txt"), -1, "", "missing.txt"},
        {"file 4 " + scratch.dir(), -1, "", scratch.dir()}, // a directory is no file
    };
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        sim.setScript("rule any\n" + c.script + "\n");
        auto client = request();
        Str out, error;
        ASSERT_EQ(client->waitForResponse(out, error), c.rc) << c.script << ": " << error.ptr();
        std::string number = std::to_string(connection);
        if (c.rc > 0) {
            EXPECT_EQ(client->waitForResponse(out, error), 0) << c.script;
            EXPECT_FALSE(sim.waitForLog("upload " + number + " ").empty()) << c.script;
            EXPECT_EQ(sim.readRecord(number + "-1.upload"), c.upload) << c.script;
        } else {
            EXPECT_NE(std::string(error.ptr()).find(c.errorPart), std::string::npos)
                << c.script << ": " << error.ptr();
        }
    }
}

TEST_F(XnClientTest, StandardInputAsAWholeFileIsReadOnceWithinTheTextCap)
{
    // Across several growth steps, every byte in order.
    const std::string content = patternBytes((3u << 20) + 123);
    {
        ScopedStdin input(openForReading(put(scratch, "whole", content)));
        auto client = request();
        char* data = nullptr;
        long length = 0;
        Str message;
        ASSERT_EQ(client->readStdin(data, length, message), 0) << message.ptr();
        ASSERT_EQ(length, static_cast<long>(content.size()));
        EXPECT_EQ(std::string(data, static_cast<size_t>(length)), content);
        delete[] data;
    }
    // An input without end stops at the cap of one text and is refused, holding nothing.
    ScopedStdin input(open("/dev/zero", O_RDONLY | O_CLOEXEC));
    auto client = request();
    char* data = nullptr;
    long length = 0;
    Str message;
    EXPECT_EQ(client->readStdin(data, length, message), 70);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(message.isEmpty());
}

TEST_F(XnClientTest, StandardInputFromAFileGoesInFullBlocksFromWhereItStands)
{
    // Several read steps of many blocks; a file of whole blocks; and a file of which one byte
    // was taken first (its stream has read ahead of that byte).
    struct Case {
        size_t size;
        bool byteFirst;
        std::string blocks;
    } cases[] = {
        {(9u << 20) + 77, false, "4096x2304,77"},
        {8u << 20, false, "4096x2048"},
        {(9u << 20) + 77, true, "4096x2304,76"},
    };
    int connection = 0;
    for (const Case& c : cases) {
        const std::string number = std::to_string(++connection);
        const std::string content = patternBytes(c.size);
        ScopedStdin input(openForReading(put(scratch, "big", content)));
        sim.setScript(c.byteFirst ? "rule any\nfile 4\nfile 4 -\n" : "rule any\nfile 4 -\n");
        auto client = request();
        Str out, error;
        for (int file = 0; file < 1 + c.byteFirst; ++file) {
            EXPECT_EQ(client->waitForResponse(out, error), 4) << error.ptr();
        }
        EXPECT_EQ(client->waitForResponse(out, error), 0) << error.ptr();
        const int upload = c.byteFirst ? 2 : 1;
        const std::string record = number + "-" + std::to_string(upload) + ".upload";
        EXPECT_EQ(sim.waitForLog("upload " + number + " kind=blocks"),
                  "upload " + number +
                      " kind=blocks name=- length=" + std::to_string(c.size - c.byteFirst) +
                      " file=" + record + " blocks=" + c.blocks);
        const std::string sent =
            (c.byteFirst ? sim.readRecord(number + "-1.upload") : "") + sim.readRecord(record);
        EXPECT_TRUE(sent == content) << c.size;
    }
}

TEST_F(XnClientTest, UploadsStandardInputThroughAPipeInFullBlocksToItsTrueEnd)
{
    // A pipe whose writer delivers in pieces, slowly or of odd sizes over several blocks: a
    // short read is not the end, each block is filled whole before it goes, only the last is
    // short, and no byte is lost, doubled or moved.
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
        int pauseMs;
        std::string blocks;
    } cases[] = {
        {20000, {700}, 1, "4096x4,3616"},
        {(9u << 20) + 77, {1, 700, 4093, 65537, 300001, 3}, 0, "4096x2304,77"},
    };
    int connection = 0;
    for (const Case& c : cases) {
        const std::string number = std::to_string(++connection);
        const std::string content = patternBytes(c.size);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer([&] {
            for (size_t at = 0, i = 0; at < content.size(); ++i) {
                const size_t n = std::min(c.pieces[i % c.pieces.size()], content.size() - at);
                if (write(ends[1], content.data() + at, n) != static_cast<ssize_t>(n))
                    break;
                at += n;
                std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
            }
            close(ends[1]);
        });
        ScopedStdin input(ends[0]);
        sim.setScript("rule any\nfile 4 -\n");
        auto client = request();
        Str out, error;
        EXPECT_EQ(client->waitForResponse(out, error), 4) << error.ptr();
        writer.join();
        EXPECT_EQ(client->waitForResponse(out, error), 0) << error.ptr();
        EXPECT_EQ(sim.waitForLog("upload " + number),
                  "upload " + number + " kind=blocks name=- length=" + std::to_string(c.size) +
                      " file=" + number + "-1.upload blocks=" + c.blocks);
        EXPECT_TRUE(sim.readRecord(number + "-1.upload") == content) << c.size;
    }
}

// Input that fails to read, at once or after a block went up, a file or not, fails the upload
// clearly: no end block follows, the connection is closed, and the server keeps no document.
TEST_F(XnClientTest, StandardInputThatFailsToReadFailsTheUpload)
{
    // A read of the process's own memory fails where the memory is not mapped: 4 MiB and a
    // little more are readable, then the reads fail.
    const size_t readable = (4u << 20) + 5000;
    const long page = sysconf(_SC_PAGESIZE);
    const size_t mapped = (readable + 2 * page - 1) / page * page;
    char* memory = static_cast<char*>(
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    std::memset(memory, 'm', mapped);
    const size_t kept = mapped - page;
    ASSERT_EQ(munmap(memory + kept, page), 0);
    struct Case {
        const char* what;
        std::function<int()> open;
        const char* cause;
    } cases[] = {
        {"a directory", [&] { return openForReading(scratch.path(".")); }, "directory"},
        {"a file open only for writing",
         [&] { return open(put(scratch, "unreadable", "content").c_str(), O_WRONLY | O_CLOEXEC); },
         "descriptor"},
        {"memory that ends",
         [&] {
             const int fd = openForReading("/proc/self/mem");
             lseek(fd, reinterpret_cast<off_t>(memory), SEEK_SET);
             return fd;
         },
         "error"},
    };
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        const std::string number = std::to_string(connection);
        ScopedStdin input(c.open());
        sim.setScript("rule any\nfile 4 -\n");
        auto client = request();
        Str out, error;
        EXPECT_EQ(client->waitForResponse(out, error), -1) << c.what;
        const std::string text = error.ptr();
        EXPECT_NE(text.find("Standard input"), std::string::npos) << c.what << ": " << text;
        EXPECT_NE(text.find(c.cause), std::string::npos) << c.what << ": " << text;
        // The connection is over: a further call fails at once instead of waiting on it.
        EXPECT_EQ(client->waitForResponse(out, error), -1) << c.what;
        EXPECT_FALSE(sim.waitForLog("failed " + number + " upload").empty()) << c.what;
        for (const std::string& line : sim.log())
            EXPECT_EQ(line.rfind("document", 0), std::string::npos) << c.what << ": " << line;
    }
    munmap(memory, kept);
}

TEST_F(XnClientTest, AFailedSendOfStandardInputIsReported)
{
    // The server accepts the blocks header and then goes away: the blocks cannot be sent.
    ScopedStdin input(openForReading(put(scratch, "stdin", patternBytes(300000))));
    sim.setScript("rule any\nask 4 -\nreadframe\nraw 00\nclose\n");
    auto client = request();
    Str out, error;
    EXPECT_EQ(client->waitForResponse(out, error), -1);
    EXPECT_NE(std::string(error.ptr()).find("Standard input"), std::string::npos) << error.ptr();
}

// The peer takes the request, asks for standard input by path ("-") and accepts the blocks
// header; false when the exchange broke off before.
bool askForStandardInput(LpdTestPeer& p)
{
    if (!p.receiveRequest() || p.protocol().sendReadFile("-", READ_FILE_AS_IS) != 0)
        return false;
    if (!p.expect("\x04-\n", "blocks header"))
        return false;
    p.send(LpdTestPeer::hex("00"));
    return true;
}

// A server that refuses a block of standard input, or acknowledges none, fails the upload: no
// end block follows, and the connection is closed.
TEST(XnClientStdin, ARefusedOrUnansweredBlockFailsTheUpload)
{
    PeerWorkspace scratch;
    Socket::setSelectTimeout(seamTimeout);
    const std::string content = patternBytes(20 * 4096 + 10);
    for (const char* answer : {"00 00 01", ""}) {
        std::string rest;
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            if (!askForStandardInput(p))
                return;
            for (size_t at = 0; at < content.size(); at += 4096) {
                const std::string block = content.substr(at, 4096);
                p.expect(LpdTestPeer::wireInt(static_cast<long>(block.size())) + " " + block,
                         "block");
            }
            p.send(LpdTestPeer::hex(answer));
            rest = p.receive(1 << 20);
        });
        ScopedStdin input(openForReading(put(scratch, "stdin", content)));
        PeerRequest sent(peer);
        XnClient& client = sent.client;
        Str out, error;
        EXPECT_EQ(client.waitForResponse(out, error), -1) << answer;
        EXPECT_NE(std::string(error.ptr()).find("Standard input"), std::string::npos) << error.ptr();
        EXPECT_EQ(client.waitForResponse(out, error), -1) << answer;
        for (const std::string& failure : peer.finish())
            ADD_FAILURE() << answer << ": " << failure;
        EXPECT_EQ(rest, "") << answer << ": sent after the blocks";
    }
    Socket::setSelectTimeout(100000);
}

TEST_F(XnClientTest, AnEmptyNameTakesOneByteOfStandardInputAndNothingAtItsEnd)
{
    // Only a request by path (4) is answered from standard input; a search-path request (3)
    // for no name fails without reading it.
    struct Case {
        int type;
        std::string input;
        std::string upload;
        int rc;
    } cases[] = {{4, "xyz", "x", 4}, {4, "", "", 4}, {3, "pq", "", -1}};
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        const std::string stdinPath = put(scratch, "stdin", c.input);
        ScopedStdin input(openForReading(stdinPath));
        sim.setScript("rule any\nfile " + std::to_string(c.type) + "\n");
        auto client = request();
        Str out, error;
        EXPECT_EQ(client->waitForResponse(out, error), c.rc) << error.ptr();
        std::string number = std::to_string(connection);
        if (c.rc < 0) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(std::ftell(stdin), 0) << "standard input was read";
            continue;
        }
        EXPECT_EQ(client->waitForResponse(out, error), 0) << error.ptr();
        EXPECT_EQ(sim.waitForLog("upload " + number),
                  "upload " + number + " kind=file name= length=" +
                      std::to_string(c.upload.size()) + " file=" + number + "-1.upload");
        EXPECT_EQ(sim.readRecord(number + "-1.upload"), c.upload);
    }
}

// Only regular files are sent, and a file that reports no size is sent by its content: a named
// pipe does not block the client, a device is refused, neither goes as an empty job.
TEST_F(XnClientTest, FilesThatAreNotPlainAreSentByContentOrRefused)
{
    const std::string fifo = scratch.path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string status;
    {
        std::ifstream proc("/proc/self/status");
        std::getline(proc, status);
    }
    struct Case {
        std::string name;
        int rc;
        const char* errorPart;
    } cases[] = {
        {fifo, -1, "is not a regular file"},
        {"/dev/zero", -1, "is not a regular file"},
        {"/proc/self/status", 4, nullptr},
    };
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        sim.setScript("rule any\nfile 4 " + c.name + "\n");
        auto client = request();
        Str out, error;
        ASSERT_EQ(client->waitForResponse(out, error), c.rc) << c.name << ": " << error.ptr();
        if (c.errorPart) {
            EXPECT_NE(std::string(error.ptr()).find(c.errorPart), std::string::npos)
                << error.ptr();
            EXPECT_NE(std::string(error.ptr()).find(c.name), std::string::npos) << error.ptr();
            continue;
        }
        EXPECT_EQ(client->waitForResponse(out, error), 0) << error.ptr();
        std::string number = std::to_string(connection);
        EXPECT_FALSE(sim.waitForLog("upload " + number).empty());
        // The process that read it was the client, here the test itself.
        const std::string sent = sim.readRecord(number + "-1.upload");
        EXPECT_EQ(sent.substr(0, status.size()), status) << sent;
    }
}

TEST_F(XnClientTest, TheCallerSuppliesDataBlocks)
{
    sim.setScript("rule any\nfile 4 document-1\nfile 5 document-1\nout done\n");
    auto client = request();
    client->setFileTransferType(BLOCK);
    Str out, error, message;
    ASSERT_EQ(client->waitForResponse(out, error), 4) << error.ptr();
    char first[] = "first block,";
    char second[] = "second";
    EXPECT_EQ(client->sendBuffer(first, 12, message), 0);
    EXPECT_EQ(client->sendBuffer(second, 6, message), 0);
    EXPECT_EQ(client->sendBuffer(nullptr, 0, message), 0);
    // A name request in block mode is answered by one more blocks upload.
    ASSERT_EQ(client->waitForResponse(out, error), 5) << error.ptr();
    EXPECT_EQ(client->sendBuffer(second, 6, message), 0);
    EXPECT_EQ(client->sendBuffer(nullptr, 0, message), 0);
    EXPECT_EQ(client->waitForResponse(out, error), 1);
    EXPECT_STREQ(out.ptr(), "done");
    EXPECT_EQ(client->waitForResponse(out, error), 0);
    EXPECT_EQ(sim.readRecord("1-1.upload"), "first block,second");
    EXPECT_EQ(sim.readRecord("1-2.upload"), "second");
}

TEST_F(XnClientTest, TheCallbackStopsTheConnectionAndTheRequest)
{
    Progress atConnect;
    atConnect.stopAtState = 1;
    int rc = -1;
    Str message = "stale";
    XnClient stopped(rc, message, binding.get(), Progress::callback, &atConnect, &atConnect.data);
    EXPECT_EQ(rc, 348);
    EXPECT_TRUE(message.isEmpty());

    // Stopped once the request is sent: the request itself went out whole.
    Progress afterSend;
    afterSend.stopAtState = 2;
    auto client = connect(&afterSend);
    std::string text = requestText(9);
    EXPECT_EQ(client->sendCommand(text.data(), static_cast<long>(text.size()), message), 348);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_FALSE(sim.waitForLog("request 2 command=9").empty());
}

TEST_F(XnClientTest, AnUploadStoppedByTheCallbackEndsTheRequestWith348)
{
    std::string path = put(scratch, "big.bin", patternBytes(150000));
    struct Case {
        int stopAtPosition; // 0: when the file is announced; else after that many bytes
    } cases[] = {{0}, {50000}};
    for (const Case& c : cases) {
        sim.setScript("rule any\nfile 4 " + path + "\nout never read\n");
        Progress progress;
        progress.stopAtPosition = c.stopAtPosition;
        auto client = request(&progress);
        Str out, error;
        EXPECT_EQ(client->getResponse(out, error), 348) << c.stopAtPosition;
        EXPECT_TRUE(out.isEmpty());
        // The server waits for content that will not come: nobody waits on this connection.
        EXPECT_EQ(client->waitForResponse(out, error), -1);
    }
}

TEST_F(XnClientTest, ProtocolFaultsOfTheServerFailTheMessage)
{
    // Every failure says what went wrong and with which server.
    Socket::setSelectTimeout(seamTimeout);
    const std::string server = "127.0.0.1:" + sim.portText();
    struct Case {
        const char* script;
        const char* seenByServer; // the client's answer to the bad header, when one is read
        const char* cause;        // in the message
    } cases[] = {
        {"raw 00000007 00000000\nreadbyte\n", "01", "sent a message that is not valid"},
        {"raw 00000001 ffffffff 0a00\nreadbyte\n", "01", "sent a message that is not valid"},
        {"raw 00000002 7fffffff 0a00\nreadbyte\n", "01", "sent a message that is not valid"},
        {"raw 00000006 00000010 0a00\nraw 41\nclose\n", nullptr, "closed the connection"},
        {"raw 000000\nclose\n", nullptr, "closed the connection"},
        {"close\n", nullptr, "closed the connection"},
        {"stall\n", nullptr, "did not answer within the time-out"},
        {"raw 00000001 00000010 0a00\nraw 41\nstall\n", nullptr,
         "did not answer within the time-out"},
    };
    int connection = 0;
    for (const Case& c : cases) {
        ++connection;
        sim.setScript(std::string("rule any\n") + c.script);
        auto client = request();
        Str out, error;
        EXPECT_EQ(client->waitForResponse(out, error), -1) << c.script;
        const std::string text = error.ptr();
        EXPECT_NE(text.find(c.cause), std::string::npos) << c.script << ": " << text;
        EXPECT_NE(text.find(server), std::string::npos) << c.script << ": " << text;
        if (c.seenByServer) {
            EXPECT_EQ(sim.waitForLog("byte " + std::to_string(connection)),
                      "byte " + std::to_string(connection) + " " + c.seenByServer)
                << c.script;
        }
    }
    Socket::setSelectTimeout(100000);
}

TEST_F(XnClientTest, ARefusedRequestFailsWith452)
{
    for (const char* fault : {"connect nak-job\n", "connect nak-control\n"}) {
        sim.setScript(fault);
        auto client = connect();
        std::string text = requestText(7);
        Str message;
        EXPECT_EQ(client->sendCommand(text.data(), static_cast<long>(text.size()), message), 452)
            << fault;
        EXPECT_NE(std::string(message.ptr()).find("127.0.0.1:" + sim.portText() + " refused"),
                  std::string::npos)
            << message.ptr();
    }
}

TEST_F(XnClientTest, ASilentServerEndsTheWaitWithinTheTimeOut)
{
    const long timeout = seamTimeout;
    Socket::setSelectTimeout(timeout);
    sim.setScript("rule any\nstall\n");
    auto client = request();
    Str out, error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client->waitForResponse(out, error), -1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    EXPECT_LT(took, 3 * timeout);
    Socket::setSelectTimeout(100000);
}

// The peer takes the request and sends one output message of `text`: its first `fast` bytes at
// once, then `step` bytes every 50 ms (far less than the time-out, so that a peer's late turn
// does not make it silence) until the text is out or the test releases it; a text the client
// took whole is followed by the end.
void sendInSteps(LpdTestPeer& p, const std::string& text, size_t fast, size_t step)
{
    if (!p.receiveRequest())
        return;
    p.send(LpdTestPeer::hex("00 00 00 01") + LpdTestPeer::wireInt(static_cast<long>(text.size())) +
           LpdTestPeer::hex("0A 00"));
    if (!p.expect(LpdTestPeer::hex("00"), "ack of header"))
        return;
    p.send(text.substr(0, fast));
    size_t at = fast;
    for (; at < text.size() && !p.releasedWithin(50); at += step)
        p.send(text.substr(at, step));
    if (at < text.size())
        return;
    p.expect(LpdTestPeer::hex("00"), "ack of text");
    p.send(LpdTestPeer::hex("00 00 00 00"));
    p.expect(LpdTestPeer::hex("00"), "ack of end");
}

// The time-out is about silence: a text sent steadily for longer than the time-out arrives
// whole; one dripped, less than 1 KiB in a stretch of the time-out, ends with the time-out's
// message.
TEST(XnClientTimeOut, SteadyTextsArriveAndDrippedOnesEnd)
{
    PeerWorkspace scratch;
    const long timeout = seamTimeout;
    Socket::setSelectTimeout(timeout);
    const std::string text(100 * 1024, 't');
    for (bool drip : {false, true}) {
        SCOPED_TRACE(drip ? "dripped" : "steady");
        // 2 KiB every 50 ms (2.5 s in all), or 10 bytes every 50 ms.
        LpdTestPeer peer(
            [&](LpdTestPeer& p, int) { sendInSteps(p, text, 0, drip ? 10 : 2048); });
        PeerRequest request(peer);
        Str out, error;
        const auto start = std::chrono::steady_clock::now();
        const int rc = request.client.getResponse(out, error);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        if (drip) {
            EXPECT_EQ(rc, 1);
            // It answered, too slowly: what came, in how long.
            EXPECT_TRUE(std::regex_search(
                error.ptr(),
                std::regex("The server 127\\.0\\.0\\.1:" + std::to_string(peer.port()) +
                           " answered too slowly: [1-9][0-9]* bytes arrived in [0-9]+(\\.[0-9])? "
                           "seconds?, "
                           "less than 1 KiB in each 2 seconds\\.")))
                << error.ptr();
            EXPECT_LT(took, 3 * timeout);
            peer.release();
            peer.finish();
        } else {
            EXPECT_EQ(rc, 0) << error.ptr();
            EXPECT_GT(took, timeout);
            EXPECT_TRUE(std::string(out.ptr(), static_cast<size_t>(out.numBytes())) == text);
            for (const std::string& failure : peer.finish())
                ADD_FAILURE() << failure;
        }
    }
    Socket::setSelectTimeout(100000);
}

// A text that starts fast and then drips is no steadier than one dripped from its start: the
// first stretch of the time-out brings plenty, the next too little, and the text ends there as
// too slow, long before the whole of it (minutes of drip) could have come.
TEST(XnClientTimeOut, ATextThatStartsFastAndThenDripsEnds)
{
    PeerWorkspace scratch;
    Socket::setSelectTimeout(seamTimeout);
    const std::string text(40 * 1024, 't');
    const size_t fast = 4096;
    LpdTestPeer peer([&](LpdTestPeer& p, int) { sendInSteps(p, text, fast, 10); });
    PeerRequest request(peer);
    Str out, error;
    EXPECT_EQ(request.client.getResponse(out, error), 1);
    EXPECT_EQ(out.numBytes(), 0) << "nothing of the text that never came whole";
    std::cmatch said;
    EXPECT_TRUE(std::regex_search(error.ptr(), said,
                                  std::regex("answered too slowly: ([0-9]+) bytes arrived in")))
        << error.ptr();
    const long arrived = said.empty() ? 0 : std::stol(said[1].str());
    EXPECT_GT(arrived, static_cast<long>(fast));
    EXPECT_LT(arrived, static_cast<long>(text.size()));
    peer.release();
    peer.finish();
    Socket::setSelectTimeout(100000);
}

// A server that sends output for ever cannot make the client gather it without limit: the
// reply fails at the bound ("XN_REPLY_LIMIT", headers and texts together) with a message that
// names it, the connection is closed and the text up to the bound is kept.
TEST(XnClientReply, AReplyLongerThanTheBoundFails)
{
    PeerWorkspace scratch;
    scratch.setEnv("XN_REPLY_LIMIT", "1000");
    const std::string piece(100, 'o');
    int sent = 0;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        LPDProtocol& s = p.protocol();
        if (!p.receiveRequest())
            return;
        s.sendWriteError(3, "err");
        while (sent < 100000 && s.sendWriteOut(100, piece.data()) == 0)
            ++sent;
    });
    PeerRequest request(peer);
    XnClient& client = request.client;
    Str out, error;
    EXPECT_EQ(client.getResponse(out, error), 1);
    // 13 bytes of error message, then 110 a message: the ninth would pass the bound.
    EXPECT_EQ(out.numBytes(), 800);
    EXPECT_NE(std::string(error.ptr()).find("err"), std::string::npos) << error.ptr();
    EXPECT_NE(std::string(error.ptr())
                  .find("is longer than the client takes. The bound is 1000 "
                        "bytes (XN_REPLY_LIMIT)."),
              std::string::npos)
        << error.ptr();
    for (const std::string& failure : peer.finish())
        ADD_FAILURE() << failure;
    EXPECT_LT(sent, 20);
}

// Endless empty messages end at the bound as well: each counts with its header.
TEST(XnClientReply, EndlessEmptyMessagesEndAtTheBound)
{
    PeerWorkspace scratch;
    scratch.setEnv("XN_REPLY_LIMIT", "1000");
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        if (!p.receiveRequest())
            return;
        for (int i = 0; i < 1000000 && p.protocol().sendWriteOut(0, "") == 0; ++i) {
        }
    });
    PeerRequest request(peer);
    Str out, error;
    int messages = 0;
    int rc;
    while ((rc = request.client.waitForResponse(out, error)) == 1)
        ++messages;
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(messages, 100);
    EXPECT_NE(std::string(error.ptr()).find("The bound is 1000 bytes"), std::string::npos)
        << error.ptr();
    peer.finish();
}

// A server that asks for the same file again and again ends at the bound too: each request
// counts with what its upload sends (the header, and the whole content from the second upload
// of a file on, or the name that answers a request for a name), and the upload that would pass
// the bound is not sent.
TEST(XnClientReply, RepeatedUploadsEndAtTheBound)
{
    PeerWorkspace scratch;
    const std::string content(900, 'c');
    scratch.write("asked.txt", content);
    const std::string path = scratch.path("asked.txt");
    const long n = static_cast<long>(path.size());
    const struct {
        const char* what;
        LPDMessage_t type;
        long first; // what the first request and its upload count
        long each;  // what each further one counts
    } rows[] = {
        {"a file by its path", READ_FILE_AS_IS, (10 + n) + (7 + n), (10 + n) + (7 + n + 900)},
        {"a file's name", READ_NAME, (10 + n) + (7 + n + n), (10 + n) + (7 + n + n)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Ten uploads fit the bound, and half of the eleventh.
        const long most = 10;
        const std::string bound =
            std::to_string(row.first + (most - 1) * row.each + row.each / 2);
        scratch.setEnv("XN_REPLY_LIMIT", bound.c_str());
        int uploads = 0;
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            LPDProtocol& s = p.protocol();
            if (!p.receiveRequest())
                return;
            // At most far more than fit, then the end: a client that counts no upload ends well.
            for (int i = 0; i < 5 * most + 100; ++i) {
                if (s.sendReadFile(path.c_str(), row.type) != 0)
                    return;
                char* name = nullptr;
                char* data = nullptr;
                long length = 0;
                const int rc =
                    s.receiveDataFile(scratch.path("received").c_str(), name, data, length);
                delete[] name;
                delete[] data;
                if (rc != 0)
                    return;
                ++uploads;
            }
            p.send(LpdTestPeer::hex("00 00 00 00"));
            p.expect(LpdTestPeer::hex("00"), "ack of end");
        });
        PeerRequest request(peer);
        Str out, error;
        EXPECT_EQ(request.client.getResponse(out, error), 1);
        EXPECT_NE(std::string(error.ptr()).find("The bound is " + bound + " bytes (XN_REPLY_LIMIT)."),
                  std::string::npos)
            << error.ptr();
        peer.finish();
        EXPECT_EQ(uploads, most);
    }
}

// Standard input asked for again and again ends at the bound too: each ask counts its request,
// the blocks header and the end block (the input, empty here, adds nothing).
TEST(XnClientReply, RepeatedStandardInputEndsAtTheBound)
{
    PeerWorkspace scratch;
    const long each = (10 + 1) + (2 + 1) + 5;
    const int most = 10;
    scratch.setEnv("XN_REPLY_LIMIT", std::to_string(most * each + each / 2).c_str());
    int uploads = 0;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        if (!p.receiveRequest())
            return;
        for (int i = 0; i < 5 * most; ++i) {
            if (p.protocol().sendReadFile("-", READ_FILE_AS_IS) != 0)
                return;
            char* name = nullptr;
            char* data = nullptr;
            long length = 0;
            const int rc = p.protocol().receiveDataFile(scratch.path("received").c_str(), name,
                                                        data, length);
            delete[] name;
            delete[] data;
            if (rc != 0)
                return;
            ++uploads;
        }
        p.send(LpdTestPeer::hex("00 00 00 00"));
        p.expect(LpdTestPeer::hex("00"), "ack of end");
    });
    ScopedStdin input(openForReading(put(scratch, "stdin", "")));
    PeerRequest request(peer);
    Str out, error;
    EXPECT_EQ(request.client.getResponse(out, error), 1);
    EXPECT_NE(std::string(error.ptr()).find("(XN_REPLY_LIMIT)."), std::string::npos) << error.ptr();
    peer.finish();
    EXPECT_EQ(uploads, most);
}

// The request's own document goes up whole however far it is past the bound: a file, and
// standard input sent in blocks, the first time each is asked for.
TEST(XnClientReply, TheFirstUploadOfADocumentPassesTheBound)
{
    PeerWorkspace scratch;
    scratch.setEnv("XN_REPLY_LIMIT", "50000");
    const std::string content = patternBytes(20 * 4096 + 10);
    const std::string file = put(scratch, "document", content);
    for (const std::string& asked : {file, std::string("-")}) {
        SCOPED_TRACE(asked);
        long received = -1;
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            if (!p.receiveRequest() ||
                p.protocol().sendReadFile(asked.c_str(), READ_FILE_AS_IS) != 0)
                return;
            received = takeUpload(p, scratch.path("received"));
            p.send(LpdTestPeer::hex("00 00 00 00"));
            p.expect(LpdTestPeer::hex("00"), "ack of end");
        });
        ScopedStdin input(openForReading(put(scratch, "stdin", content)));
        PeerRequest request(peer);
        Str out, error;
        EXPECT_EQ(request.client.getResponse(out, error), 0) << error.ptr();
        for (const std::string& failure : peer.finish())
            ADD_FAILURE() << failure;
        EXPECT_EQ(received, static_cast<long>(content.size()));
    }
}

// The client's result of the reply to one request sent to the peer; the connection is closed
// when it returns, whatever the peer still waits for.
int replyOf(LpdTestPeer& peer, Str& out, Str& error, const std::string& request = requestText(7))
{
    PeerRequest exchange(peer, request);
    return exchange.client.getResponse(out, error);
}

// A print request with these document lines to a peer that asks for each path of `asked` in
// turn, takes its upload (`size` bytes, or it stops asking) and ends the reply: the client's
// result of the reply, with its error text; `uploads` counts the uploads the peer took.
int uploadsAskedFor(const TempWorkspace& scratch, const std::string& lines,
                    const std::vector<std::string>& asked, long size, int& uploads, Str& error)
{
    uploads = 0;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        if (!p.receiveRequest())
            return;
        for (const std::string& path : asked) {
            if (p.protocol().sendReadFile(path.c_str(), READ_FILE_AS_IS) != 0 ||
                takeUpload(p, scratch.path("received")) != size)
                return;
            ++uploads;
        }
        p.send(LpdTestPeer::hex("00 00 00 00"));
        p.expect(LpdTestPeer::hex("00"), "ack of end");
    });
    std::string request = std::string("zC\x0a\n") + lines;
    request += '\0';
    Str out;
    const int rc = replyOf(peer, out, error, request);
    peer.finish();
    return rc;
}

// A file the request names as several documents goes up whole for each of them however far it
// is past the bound: each document's first upload is its own. An upload beyond those (the same
// path asked for once more than the request names it) counts its content.
TEST(XnClientReply, EachDocumentsFirstUploadPassesTheBound)
{
    PeerWorkspace scratch;
    const std::string content(900, 'c');
    const std::string path = put(scratch, "doc.txt", content);
    const long each = (10 + static_cast<long>(path.size())) + (7 + static_cast<long>(path.size()));
    const struct {
        const char* what;
        std::string lines; // the request's document lines
        int asks;
        int uploads; // that go up before the bound ends the reply (all of them: it ends well)
    } rows[] = {
        {"named twice, asked twice", "zO" + path + "\nzO" + path + "\n", 2, 2},
        {"named twice, asked three times", "zO" + path + "\nzO" + path + "\n", 3, 2},
        {"named once as a document to add", "zf" + path + "\n", 2, 1},
        {"not named", "zOp1\nzOp1\n", 2, 1},
        {"named by a line that is no document line", "zI" + path + "\nzI" + path + "\n", 2, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every header fits, and half of one content.
        scratch.setEnv("XN_REPLY_LIMIT", std::to_string(row.asks * each + 450).c_str());
        int uploads = 0;
        Str error;
        const int rc = uploadsAskedFor(
            scratch, row.lines, std::vector<std::string>(static_cast<size_t>(row.asks), path),
            static_cast<long>(content.size()), uploads, error);
        EXPECT_EQ(uploads, row.uploads);
        EXPECT_EQ(rc, row.uploads == row.asks ? 0 : 1) << error.ptr();
        EXPECT_EQ(std::string(error.ptr()).find("(XN_REPLY_LIMIT)") != std::string::npos,
                  row.uploads < row.asks)
            << error.ptr();
    }
}

// Standard input goes in wire blocks of 4096 bytes, each with its 5-byte head, and an end
// block: every head counts into the reply, the last, partial block's as much as a full one's.
// An upload that fits the bound exactly goes; one byte less and it ends at the bound.
TEST(XnClientReply, StandardInputCountsEveryBlockHead)
{
    PeerWorkspace scratch;
    const long asked = (10 + 1) + (2 + 1); // the request for "-" and the blocks header
    const struct {
        long size;
        long heads; // the blocks' heads and the end block's
    } rows[] = {{0, 1}, {1, 2}, {4096, 2}, {4097, 3}, {3 * 4096 - 1, 4}, {(4L << 20) + 1, 1026}};
    for (const auto& row : rows) {
        for (const long slack : {0L, -1L}) {
            SCOPED_TRACE(std::to_string(row.size) + " bytes, bound " + std::to_string(slack));
            const long bound = asked + 5 * row.heads + slack;
            scratch.setEnv("XN_REPLY_LIMIT", std::to_string(bound).c_str());
            long received = -1;
            LpdTestPeer peer([&](LpdTestPeer& p, int) {
                if (!p.receiveRequest() || p.protocol().sendReadFile("-", READ_FILE_AS_IS) != 0)
                    return;
                received = takeUpload(p, scratch.path("received"));
                if (received < 0)
                    return;
                p.send(LpdTestPeer::hex("00 00 00 00"));
                p.expect(LpdTestPeer::hex("00"), "ack of end");
            });
            ScopedStdin input(
                openForReading(put(scratch, "stdin", patternBytes(static_cast<size_t>(row.size)))));
            Str out, error;
            int rc = -1;
            {
                PeerRequest request(peer);
                rc = request.client.getResponse(out, error);
            }
            peer.finish();
            EXPECT_EQ(rc, slack == 0 ? 0 : 1) << error.ptr();
            EXPECT_EQ(received, slack == 0 ? row.size : -1);
            EXPECT_EQ(std::string(error.ptr()).find("The bound is " + std::to_string(bound) +
                                                    " bytes (XN_REPLY_LIMIT).") !=
                          std::string::npos,
                      slack != 0)
                << error.ptr();
        }
    }
}

// A file of less than 2 GiB goes as a data file, whose 4-byte length carries it; one of 2 GiB or
// more goes whole in data blocks under its path. The progress callback sees it go (its length as
// the most an int holds) and can stop it, which closes the connection before the end block.
TEST(XnClientUpload, AFileOf2GiBOrMoreGoesInDataBlocks)
{
    PeerWorkspace scratch;
    const std::string path = scratch.path("t.bin");
    const struct {
        long size;
        char kind; // the command of the upload: 03 a data file, 04 data blocks
        int stopAt;
    } rows[] = {
        {(2L << 30) - 1, 0x03, -1},
        {2L << 30, 0x04, -1},
        {(2L << 30) + 3, 0x04, -1},
        {(2L << 30) + 3, 0x04, 8 << 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + (row.stopAt < 0 ? " sent whole" : " stopped"));
        {
            std::ofstream(path) << "head";
        }
        // Sparse: the length costs no disk.
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(row.size));
        char kind = 0;
        long received = -1;
        std::string named;
        int uploadRc = -1;
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            if (!p.receiveRequest() ||
                p.protocol().sendReadFile(path.c_str(), READ_FILE_AS_IS) != 0)
                return;
            const std::string command = p.receive(1);
            kind = command.empty() ? 0 : command[0];
            char* name = nullptr;
            long total = 0;
            uploadRc = kind == 0x03 ? p.protocol().receiveFileToDisk("/dev/null", name, total)
                                    : p.protocol().receiveDataBlocks("/dev/null", name, total);
            named = name ? name : "";
            delete[] name;
            received = total;
            if (uploadRc != 0)
                return;
            p.send(LpdTestPeer::hex("00 00 00 00"));
            p.expect(LpdTestPeer::hex("00"), "ack of end");
        });
        Progress progress;
        progress.stopAtPosition = row.stopAt;
        Str out, error;
        int rc = -1;
        {
            // The connection ends with the client, whatever the peer still waits for.
            PeerRequest request(peer, requestText(10), &progress);
            rc = request.client.getResponse(out, error);
        }
        peer.finish();
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(named, path);
        ASSERT_FALSE(progress.steps.empty());
        EXPECT_EQ(progress.steps.back().length, INT_MAX);
        EXPECT_EQ(progress.steps.back().file, 1);
        if (row.stopAt < 0) {
            EXPECT_EQ(rc, 0) << error.ptr();
            EXPECT_EQ(uploadRc, 0);
            EXPECT_EQ(received, row.size);
            EXPECT_EQ(progress.steps.back().position, INT_MAX);
        } else {
            EXPECT_EQ(rc, XN_STOPPED_BY_CALLBACK) << error.ptr();
            EXPECT_NE(uploadRc, 0);
            EXPECT_LT(received, row.size);
            EXPECT_GE(progress.steps.back().position, row.stopAt);
        }
    }
}

// A file is itself whatever path spells it. A server that asks for it again and again by ever
// new spellings ("d/./f", "d/././f", through a link to d) ends at the bound as one that asks by
// one path does: only the first upload passes it. A file the request names twice, by two
// spellings, still goes whole once for each.
TEST(XnClientReply, EverySpellingOfAFileIsThatFile)
{
    PeerWorkspace scratch;
    const std::string content = patternBytes(100000);
    const std::string path = put(scratch, "doc.bin", content);
    std::filesystem::create_directory_symlink(scratch.dir(), scratch.path("link"));
    const auto spelling = [&](int i) {
        std::string folder = i % 2 ? scratch.path("link") : scratch.dir();
        for (int k = 0; k < i; ++k)
            folder += "/.";
        return folder + "/doc.bin";
    };
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back(spelling(i));
    const struct {
        const char* what;
        std::string lines; // the request's document lines
        std::vector<std::string> asked;
        long bound;
        int uploads;
    } rows[] = {
        // The first whole, then three of the content's 100,000 bytes each and their headers.
        {"named once, asked by 20 spellings", "zO" + path + "\n", many, 350000, 4},
        {"named by two spellings, asked by each",
         "zO" + path + "\nzO" + spelling(3) + "\n",
         {spelling(2), spelling(1)},
         50000,
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        scratch.setEnv("XN_REPLY_LIMIT", std::to_string(row.bound).c_str());
        int uploads = 0;
        Str error;
        const int rc = uploadsAskedFor(scratch, row.lines, row.asked,
                                       static_cast<long>(content.size()), uploads, error);
        EXPECT_EQ(uploads, row.uploads);
        const bool all = row.uploads == static_cast<int>(row.asked.size());
        EXPECT_EQ(rc, all ? 0 : 1) << error.ptr();
        EXPECT_EQ(std::string(error.ptr())
                          .find("The bound is " + std::to_string(row.bound) +
                                " bytes (XN_REPLY_LIMIT).") != std::string::npos,
                  !all)
            << error.ptr();
    }
}

// An acknowledgement more than the client waits for, during a blocks upload or after a data
// file, is a protocol fault: the bytes behind it would otherwise be read shifted, part of the
// server's next message as the end of the reply, and the server's answer lost without a word.
TEST(XnClientUpload, AnAcknowledgementTooManyIsAProtocolFault)
{
    PeerWorkspace scratch;
    const std::string content = patternBytes(3 * 4096 + 100);
    const std::string file = put(scratch, "doc.bin", content);
    const std::string answer = "Job 7 submitted\n";
    const struct {
        const char* what;
        bool blocks; // standard input in data blocks, else the file as a data file
        int strayAt; // the block (from 0; the end block last) or file acknowledged twice; -1 none
    } rows[] = {
        {"blocks, none too many", true, -1},     {"blocks, the first twice", true, 0},
        {"blocks, the last twice", true, 3},     {"blocks, the end block twice", true, 4},
        {"data file, none too many", false, -1}, {"data file, twice", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            if (!p.receiveRequest() ||
                p.protocol().sendReadFile(row.blocks ? "-" : file.c_str(), READ_FILE_AS_IS) != 0)
                return;
            if (!row.blocks) {
                if (takeUpload(p, scratch.path("received")) != static_cast<long>(content.size()))
                    return;
                if (row.strayAt == 0)
                    p.send(LpdTestPeer::hex("00"));
            } else {
                if (!p.expect(LpdTestPeer::hex("04") + "-\n", "blocks header"))
                    return;
                p.send(LpdTestPeer::hex("00"));
                for (int block = 0;; ++block) {
                    const std::string head = p.receive(5);
                    if (head.size() != 5)
                        return p.fail("block head");
                    const long length = (static_cast<unsigned char>(head[2]) << 8) |
                                        static_cast<unsigned char>(head[3]);
                    if (p.receive(static_cast<int>(length)).size() != static_cast<size_t>(length))
                        return p.fail("block");
                    p.send(LpdTestPeer::hex(block == row.strayAt ? "00 00" : "00"));
                    if (length == 0)
                        break;
                }
            }
            // The client that took the stray byte refuses the message read shifted.
            if (p.protocol().sendWriteOut(static_cast<long>(answer.size()), answer.data()) != 0)
                return;
            p.send(LpdTestPeer::hex("00 00 00 00"));
            p.expect(LpdTestPeer::hex("00"), "ack of end");
        });
        ScopedStdin input(openForReading(put(scratch, "stdin", content)));
        Str out, error;
        const int rc = replyOf(peer, out, error);
        const std::string server = "127.0.0.1:" + std::to_string(peer.port());
        peer.finish();
        if (row.strayAt < 0) {
            EXPECT_EQ(rc, 0) << error.ptr();
            EXPECT_EQ(std::string(out.ptr()), answer);
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(std::string(error.ptr()),
                      "The server " + server + " sent a message that is not valid.");
        }
    }
}

// A file request by a name longer than the client's receive area is refused with the client's
// own bound, not blamed on the server; the longest name it takes is served.
TEST(XnClientReply, AFileNameLongerThanTheClientTakesIsItsBound)
{
    PeerWorkspace scratch;
    for (const long length : {8191L, 8192L, 100000L}) {
        SCOPED_TRACE(length);
        const std::string name(static_cast<size_t>(length), 'n');
        LpdTestPeer peer([&](LpdTestPeer& p, int) {
            if (!p.receiveRequest())
                return;
            p.send(LpdTestPeer::hex("00 00 00 04") + LpdTestPeer::wireInt(length) + " ");
            if (length > 8191)
                p.expect(LpdTestPeer::hex("01"), "refusal");
            else
                p.send(name + "\n");
        });
        Str out, error;
        const int rc = replyOf(peer, out, error);
        const std::string server = "127.0.0.1:" + std::to_string(peer.port());
        for (const std::string& failure : peer.finish())
            ADD_FAILURE() << failure;
        EXPECT_EQ(rc, 1);
        if (length > 8191) {
            EXPECT_EQ(std::string(error.ptr()),
                      "The reply of the server " + server +
                          " is longer than the client takes. The bound is 8191 bytes for the "
                          "name of a file it asks for.");
        } else {
            // Served: no such file (its name is too long for the file system).
            EXPECT_NE(std::string(error.ptr()).find(std::strerror(ENAMETOOLONG)), std::string::npos)
                << error.ptr();
        }
    }
}

// A file that shrinks while it goes up cannot fill the length its header announced: the upload
// fails saying so, with how much there was.
TEST(XnClientUpload, AFileThatShrinksWhileItIsSentSaysSo)
{
    PeerWorkspace scratch;
    const std::string path = put(scratch, "doc.bin", patternBytes(120000));
    // Cut the file once its header has gone, before its content does.
    struct Shrinker {
        CallbackData data;
        std::string path;
        static int callback(void* argument)
        {
            auto* self = static_cast<Shrinker*>(argument);
            if (self->data.getCurrentFile() == 1 && self->data.getCurrentPosition() == 0) {
                EXPECT_EQ(truncate(self->path.c_str(), 60000), 0);
            }
            return 0;
        }
    } shrinker;
    shrinker.path = path;
    LpdTestPeer peer([&](LpdTestPeer& p, int) {
        if (!p.receiveRequest() || p.protocol().sendReadFile(path.c_str(), READ_FILE_AS_IS) != 0)
            return;
        takeUpload(p, scratch.path("received"));
    });
    Str out, error;
    int rc = -1;
    {
        ThinBinding binding{Str(("FSTA127.0.0.1:" + std::to_string(peer.port())).c_str())};
        Str message;
        XnClient client(rc, message, &binding, Shrinker::callback, &shrinker, &shrinker.data);
        ASSERT_EQ(rc, 0) << message.ptr();
        std::string request = requestText(10);
        ASSERT_EQ(client.sendCommand(request.data(), static_cast<long>(request.size()), message),
                  0);
        rc = client.getResponse(out, error);
    }
    peer.finish();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(std::string(error.ptr()),
              "The file " + path +
                  " could not be sent to the server. It shrank while it was sent: it ended after "
                  "60000 of the 120000 bytes it had.");
}

// The same file named twice as documents of one print goes up whole twice, however far each
// is past the bound.
TEST_F(XnClientTest, OneFileNamedTwiceInAPrintGoesUpForEach)
{
    sim.setScript("");
    scratch.write("big.txt", patternBytes(4053));
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"big.txt", "big.txt"}, {"big.txt", "big.txt", "big.txt"}}) {
        ProgramRun run;
        run.path = std::string(XN_BINARY_DIR) + "/xnpr";
        run.args = {"-P", "p1"};
        run.args.insert(run.args.end(), names.begin(), names.end());
        run.directory = scratch.dir();
        run.environment = {{"XNHOST", "127.0.0.1"},
                           {"XN_SOCKET", sim.portText()},
                           {"XN_REPLY_LIMIT", "4100"}};
        const ProgramResult result = run.run();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("submitted to printer p1 (" + std::to_string(names.size()) +
                                  " documents)"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// Texts reach the caller whole, NUL bytes included, through the form that takes them as bytes.
TEST_F(XnClientTest, TextsWithNulBytesArriveWhole)
{
    sim.setScript("rule any\nout a\\0b\nerr c\\0d\n");
    auto client = request();
    std::string out, error;
    EXPECT_EQ(client->waitForResponse(out, error), 1);
    EXPECT_EQ(out, std::string("a\0b", 3));
    EXPECT_EQ(client->waitForResponse(out, error), 2);
    EXPECT_EQ(error, std::string("c\0d", 3));
    EXPECT_EQ(client->waitForResponse(out, error), 0);
}

TEST_F(XnClientTest, ConnectionFailuresNameTheirCause)
{
    SimulatorProcess gone;
    ASSERT_TRUE(gone.start());
    std::string refusedPort = gone.portText();
    gone.stop();
    // Each message says what is wrong with which setting.
    const std::string unreadable = scratch.path("unreadable");
    std::filesystem::create_directory(unreadable); // a registry that is no file
    struct Case {
        std::string binding;
        int rc;
        std::string inMessage;
        std::string registry; // when not empty, the registry's place
    } cases[] = {
        {"FSTAno-such-host.invalid:" + sim.portText(), 450, "no-such-host.invalid", ""},
        {"FSTA127.0.0.1:abc", 452, "port setting abc is not a number", ""},
        {"FSTA127.0.0.1:0", 452, "port setting 0 is not", ""},
        // Not wrapped round to the port it would give modulo 65536.
        {"FSTA127.0.0.1:" + std::to_string(65536 + sim.port()), 452, "is not a number", ""},
        {"FSTA127.0.0.1:" + refusedPort, 452,
         "Cannot connect to the server 127.0.0.1:" + refusedPort + ". The connection was refused.",
         ""},
        {"FSTA:" + sim.portText(), 450, "\"Host Name\" is not set either", ""},
        {"FSTA:" + sim.portText(), 450, "cannot be read", unreadable},
    };
    for (const Case& c : cases) {
        if (!c.registry.empty())
            scratch.setEnv("XN_REGISTRY", c.registry.c_str());
        ThinBinding target{Str(c.binding.c_str())};
        int rc = -1;
        Str message;
        XnClient client(rc, message, &target, nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, c.rc) << c.binding;
        EXPECT_FALSE(message.isEmpty()) << c.binding;
        EXPECT_NE(std::string(message.ptr()).find(c.inMessage), std::string::npos)
            << c.binding << ": " << message.ptr();
        // A failed connection refuses further use without touching the network.
        Str out, error;
        EXPECT_EQ(client.waitForResponse(out, error), -1);
    }
}

TEST_F(XnClientTest, WithoutAPortTheServerIsOnPort6874)
{
    // In a network of its own the port is this test's, whatever else runs on the machine.
    ASSERT_TRUE(enterPrivateNetwork()) << "no private network namespace";
    SimulatorProcess standard;
    ASSERT_TRUE(standard.start(6874));
    scratch.setEnv("XNHOST", "127.0.0.1");
    // An empty port text, and a DCE binding, which gives neither host nor port.
    for (const char* text : {"FSTA127.0.0.1:", "DCEAsomewhere:1234"}) {
        ThinBinding target{Str(text)};
        int rc = -1;
        Str message;
        XnClient client(rc, message, &target, nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, 0) << text << ": " << message.ptr();
    }
    EXPECT_FALSE(standard.waitForLog("connection 2").empty());
}

TEST_F(XnClientTest, TheHostComesFromXnhostThenFromTheRegistry)
{
    // A binding with a port but no host leaves the host to the fall-backs.
    ThinBinding portOnly{Str(("FSTA:" + sim.portText()).c_str())};
    auto connects = [&] {
        int rc = -1;
        Str message;
        XnClient client(rc, message, &portOnly, nullptr, nullptr, nullptr);
        return rc;
    };
    EXPECT_EQ(connects(), 450);
    scratch.setEnv("XNHOST", "127.0.0.1");
    EXPECT_EQ(connects(), 0);
    scratch.setEnv("XNHOST", nullptr);
    scratch.write("registry", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\"
                              "Configuration]\n\"Host Name\"=\"127.0.0.1\"\n");
    EXPECT_EQ(connects(), 0);
    // XNHOST comes before the registry.
    scratch.setEnv("XNHOST", "no-such-host.invalid");
    EXPECT_EQ(connects(), 450);
}

// The connection's side of one request and a short response, every byte as the server sees it:
// the request as a control file "cfa", an output text, and a file found along the search path.
TEST(XnClientWire, RequestAndShortResponseByteByByte)
{
    PeerWorkspace scratch;
    scratch.setEnv("XNPATH", scratch.dir().c_str());
    const std::string path = put(scratch, "a.txt", "12345");
    const std::string request("zC\x07\nzNabcdefghijkl\n", 20); // with its terminating NUL
    LpdTestPeer peer([&](LpdTestPeer& p, int) { p.playShortExchange(request, path, "12345"); });
    ThinBinding binding{Str(("FSTA127.0.0.1:" + std::to_string(peer.port())).c_str())};
    int rc = -1;
    Str message;
    XnClient client(rc, message, &binding, nullptr, nullptr, nullptr);
    ASSERT_EQ(rc, 0) << message.ptr();
    std::string text = request;
    EXPECT_EQ(client.sendCommand(text.data(), static_cast<long>(text.size()), message), 0);
    Str out, error;
    EXPECT_EQ(client.waitForResponse(out, error), 1);
    EXPECT_STREQ(out.ptr(), "hello");
    EXPECT_EQ(client.waitForResponse(out, error), 3) << error.ptr();
    EXPECT_EQ(client.waitForResponse(out, error), 0) << error.ptr();
    for (const std::string& failure : peer.finish())
        ADD_FAILURE() << failure;
}

TEST(XnClientLocalePort, TheFirstMatchingLineOfTheServerConfigurationGivesThePort)
{
    TempWorkspace scratch;
    std::string conf = put(scratch, "xnserver.conf",
                           "en_US 7000 /other/space\n"
                           "de_DE 7100 /.:/subsys/lur\n"
                           "en_US  7200\t/var/xndir/default_cell\n"
                           "en_US 7300 /my/space\n"
                           "en_US 7400 /my/space\n"
                           "fr_FR 7500\n");
    scratch.setEnv("XN_SERVER_CONF", conf.c_str());
    scratch.setEnv("XN_REGISTRY", scratch.path("registry").c_str());
    struct Case {
        const char* locale;
        const char* namespaceEnv; // null: not set
        const char* port;         // expected; "none" when unchanged
    } cases[] = {
        {"en_US", nullptr, "7200"}, // built-in namespace texts
        {"de_DE", nullptr, "7100"},
        {"en_US", "/my/space", "7300"}, // the first match wins
        {"en_US", "/missing", "none"},
        {"fr_FR", nullptr, "none"}, // an incomplete last line ends the search
        {"ja_JP", nullptr, "none"},
    };
    for (const Case& c : cases) {
        scratch.setEnv("XNNAMESP", c.namespaceEnv);
        Str port = "none";
        XnClient::GetLocalePort(Str(c.locale), port);
        EXPECT_STREQ(port.ptr(), c.port)
            << c.locale << " " << (c.namespaceEnv ? c.namespaceEnv : "");
    }

    // The registry's namespace serves when XNNAMESP is not set.
    scratch.write("registry", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvel\\Lumaset Manager\\"
                              "Configuration]\n\"FST Namespace\"=\"/other/space\"\n");
    scratch.setEnv("XNNAMESP", nullptr);
    Str port = "none";
    XnClient::GetLocalePort(Str("en_US"), port);
    EXPECT_STREQ(port.ptr(), "7000");

    scratch.setEnv("XN_SERVER_CONF", scratch.path("none.conf").c_str());
    Str unchanged = "keep";
    XnClient::GetLocalePort(Str("en_US"), unchanged);
    EXPECT_STREQ(unchanged.ptr(), "keep");
}

} // namespace
