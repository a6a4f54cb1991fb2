// The mimic endpoint on Windows: a local named pipe that only this user may open.

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "mimic/mimic.h"
#include "platform/utf16.h"

namespace voxmere::mimic {
namespace {

// Server and client both build the name here, so they meet on the same pipe; the user name in it
// keeps the pipes of different users apart.
std::wstring pipeName() {
    wchar_t user[256] = L"user";
    DWORD size = 256;
    GetUserNameW(user, &size);
    return L"\\\\.\\pipe\\voxmere-mimic-" + std::wstring(user);
}

// A descriptor that grants everything to the current user and nothing to anyone else.
PSECURITY_DESCRIPTOR currentUserOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD size = 0;
    // This call is meant to fail: with no buffer it only reports in size how many bytes the second
    // call needs.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR sid = nullptr;
        // The Sid points into buffer, so buffer has to outlive this conversion.
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            // In this SDDL text, P keeps inherited entries out, and the single entry allows (A)
            // all access (GA) to the user's SID. With no other entry, everyone else is denied.
            const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
            // The system allocates the descriptor and the caller frees it with LocalFree. After a
            // failure at any step here it is still null.
            ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr);
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return descriptor;
}

// Waits for an overlapped operation; cancels it when the time runs out.
bool finish(HANDLE pipe, OVERLAPPED& overlapped, DWORD milliseconds, DWORD& transferred) {
    if (WaitForSingleObject(overlapped.hEvent, milliseconds) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        // Cancelling only asks for the end. Waiting here (TRUE) keeps the system from touching the
        // OVERLAPPED or the data buffer after the caller has reused or left them.
        GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
        return false;
    }
    // ERROR_MORE_DATA counts as success: the message was longer than the buffer, the transferred
    // bytes are valid, and the next read brings the rest.
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) || GetLastError() == ERROR_MORE_DATA;
}

// Rounds up, so that 0.3 ms left waits 1 ms instead of spinning on 0. A passed deadline gives 0;
// without the clamp, one missed by 1 ms would turn into 4294967295, which is INFINITE.
DWORD millisecondsUntil(messaging::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - messaging::Clock::now()).count();
    return static_cast<DWORD>(std::max<decltype(left)>(left, 0));
}

// Whether an overlapped call has started (or already finished) its work.
bool started(BOOL result) {
    // Must be read before any other call can overwrite it. It means something only when result is
    // false.
    const DWORD error = GetLastError();
    return result || error == ERROR_IO_PENDING || error == ERROR_MORE_DATA;
}

// One instance of the pipe, serving one client at a time: it waits for a client, reads its
// request, answers, and waits for the client to close before it takes the next.
struct Instance {
    // Between calls of serveFor, Idle means that no operation is under way, and every other stage
    // has exactly one whose end sets event. Connecting waits for a client, Reading for request
    // bytes, Answered for the client to close.
    enum class Stage { Idle, Connecting, Reading, Answered };

    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    // The system writes to this and to buffer while an operation runs, so an Instance must not
    // move in memory.
    OVERLAPPED overlapped{};
    Stage stage = Stage::Idle;
    messaging::Clock::duration clientDeadline = ClientDeadline;
    // Set anew on entering Reading and again on entering Answered; it has no meaning in the other
    // stages.
    messaging::Clock::time_point deadline;
    RequestReader request;
    char buffer[1024];

    // The operation has to be over before the handles close and the memory it writes to is freed.
    ~Instance() {
        if (stage != Stage::Idle) cancel();
        if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
        if (event) CloseHandle(event);
    }

    // Call it before each operation, and only when the last one has finished or been cancelled,
    // because it overwrites the OVERLAPPED.
    void prepare() {
        overlapped = {};
        overlapped.hEvent = event;
        ResetEvent(event);
    }

    // CancelIo reaches only operations started by the calling thread, so this must run on the
    // thread that runs serveFor; that goes for the destructor too. If the operation has already
    // ended, the wait returns at once.
    void cancel() {
        CancelIo(pipe);
        DWORD ignored = 0;
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
    }

    // Lets the client go; the instance waits for the next one.
    void release() {
        DisconnectNamedPipe(pipe);
        stage = Stage::Idle;
    }

    void connect() {
        prepare();
        // ERROR_PIPE_CONNECTED means a client came before this call. Nothing is pending then, so
        // its first read starts right away.
        if (ConnectNamedPipe(pipe, &overlapped) || GetLastError() == ERROR_PIPE_CONNECTED) {
            startClient();
        } else if (GetLastError() == ERROR_IO_PENDING) {
            stage = Stage::Connecting;
        } else {
            // The stage stays Idle, so the next serveFor tries again.
            DisconnectNamedPipe(pipe);
        }
    }

    void startClient() {
        // Counted from the connection and not renewed by later reads, so sending byte by byte
        // gains a client no time.
        deadline = messaging::Clock::now() + clientDeadline;
        request = RequestReader();
        read(Stage::Reading);
    }

    // Even a read that finishes at once is handled through its event, in onSignalled. For Answered
    // the bytes do not matter: the read is there to end when the client closes.
    void read(Stage next) {
        prepare();
        if (started(ReadFile(pipe, buffer, sizeof(buffer), nullptr, &overlapped))) {
            stage = next;
        } else {
            release();  // the client has gone
        }
    }

    // The reply is short and the pipe's buffer large: the write ends at once or not at all.
    void answer(const std::string& reply) {
        // The write uses this local string, which is sound because finish returns only once the
        // write has ended or been cancelled.
        const std::string line = reply + "\n";
        prepare();
        DWORD written = 0;
        if (!started(WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), nullptr, &overlapped)) ||
            !finish(pipe, overlapped, 1000, written)) {
            release();
            return;
        }
        // The client reads the answer and closes; disconnecting before that would discard it.
        deadline = messaging::Clock::now() + std::chrono::seconds(1);
        read(Stage::Answered);
    }

    void onSignalled(const std::function<std::string(const std::string&)>& handle) {
        DWORD got = 0;
        // A request longer than buffer arrives in pieces: a 4096-byte phrase makes 4101 bytes with
        // its "4096\n", read as four times 1024 and then 5.
        const bool ok = GetOverlappedResult(pipe, &overlapped, &got, FALSE) || GetLastError() == ERROR_MORE_DATA;
        if (stage == Stage::Connecting) {
            if (ok) {
                startClient();
            } else {
                release();
            }
            return;
        }
        if (stage == Stage::Answered || !ok) {
            release();  // a client that hangs up before its phrase is whole gets nothing
            return;
        }
        switch (request.add({buffer, got})) {
            case RequestReader::Status::Incomplete: read(Stage::Reading); return;
            case RequestReader::Status::Bad: answer(request.problem()); return;
            case RequestReader::Status::Complete: break;
        }
        // A client that gave up while its last bytes were on the way does not have its phrase run.
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr)) {
            release();
            return;
        }
        // The handler runs on the serving thread, so the other clients wait until it returns.
        answer(handle(request.phrase()));
    }
};

class PipeServer final : public Server {
public:
    PipeServer(std::vector<std::unique_ptr<Instance>> instances, HANDLE wakeEvent)
        : instances_(std::move(instances)), wakeEvent_(wakeEvent) {}
    // The instances are destroyed after this body, each ending its own operation.
    ~PipeServer() override { CloseHandle(wakeEvent_); }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // The signal stays set until a wait takes it, so a wake between two calls ends the next
    // serveFor. Several wakes before that count as one.
    void wake() override { SetEvent(wakeEvent_); }

    void serveFor(messaging::Clock::duration limit,
                  const std::function<std::string(const std::string&)>& handle) override {
        auto wakeAt = messaging::Clock::now() + limit;
        // An auto-reset event: the wait that it ends takes it back.
        std::vector<HANDLE> events{wakeEvent_};
        for (auto& instance : instances_) {
            // Connecting comes before the deadline check because a client already there moves the
            // instance straight to Reading, and its deadline must then shorten this wait.
            if (instance->stage == Instance::Stage::Idle) instance->connect();
            if (instance->stage == Instance::Stage::Reading || instance->stage == Instance::Stage::Answered) {
                wakeAt = std::min(wakeAt, instance->deadline);
            }
            events.push_back(instance->event);
        }
        // The result is not needed: every instance is checked below, so several that are ready are
        // served in one pass. The 17 handles (16 instances and the wake event) stay under the
        // system's limit of 64.
        WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, millisecondsUntil(wakeAt));
        const auto now = messaging::Clock::now();
        for (auto& instance : instances_) {
            if (instance->stage == Instance::Stage::Idle) continue;
            // Checked before the deadline, so bytes that arrived in time still count when both are
            // due.
            if (WaitForSingleObject(instance->event, 0) == WAIT_OBJECT_0) {
                instance->onSignalled(handle);
            } else if (instance->stage == Instance::Stage::Reading && now >= instance->deadline) {
                // The phrase did not arrive in time: the client is told so, and it does not run.
                instance->cancel();
                // Possible only after the cancel, since answer reuses the same OVERLAPPED.
                instance->answer(lateAnswer(instance->clientDeadline));
            } else if (instance->stage == Instance::Stage::Answered && now >= instance->deadline) {
                instance->cancel();
                instance->release();
            }
        }
    }

private:
    std::vector<std::unique_ptr<Instance>> instances_;
    HANDLE wakeEvent_;
};

}  // namespace

std::string endpointName() { return platform::toUtf8(pipeName()); }

Result<std::unique_ptr<Server>> openServer(messaging::Clock::duration clientDeadline) {
    PSECURITY_DESCRIPTOR descriptor = currentUserOnly();
    if (!descriptor) return makeError("could not build the pipe's access rules: error {}", GetLastError());
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    // One instance per client served at once; the first one claims the name.
    std::vector<std::unique_ptr<Instance>> instances;
    MaybeError failure;
    for (std::size_t i = 0; i < MaxClients && !failure; ++i) {
        // With this flag creation fails if the name already exists, which is how a second server
        // is noticed. The later instances must go without it, as the name is then ours.
        const DWORD first = i == 0 ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0;
        HANDLE pipe = CreateNamedPipeW(pipeName().c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first,
                                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                       static_cast<DWORD>(MaxClients), 8192, 8192, 0, &attributes);
        const DWORD error = GetLastError();
        if (pipe == INVALID_HANDLE_VALUE) {
            // The first instance belongs to a program that is already running.
            if (i == 0 && (error == ERROR_PIPE_BUSY || error == ERROR_ACCESS_DENIED)) {
                failure = Error("another program is already listening");
            } else {
                failure = makeError("could not create the pipe: error {}", error);
            }
            break;
        }
        auto instance = std::make_unique<Instance>();
        instance->clientDeadline = clientDeadline;
        instance->pipe = pipe;
        // Manual-reset, because serveFor looks at it twice: an auto-reset event would be cleared
        // by the wait for all and look unsignalled in the check of each instance.
        instance->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!instance->event) failure = Error("could not create an event");
        instances.push_back(std::move(instance));
    }
    // Failures in the loop end it instead of returning, so that the descriptor is freed on every
    // path.
    LocalFree(descriptor);
    if (failure) return *failure;
    HANDLE wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wakeEvent) return Error("could not create an event");
    return std::make_unique<PipeServer>(std::move(instances), wakeEvent);
}

Result<std::string> sendPhrase(const std::string& phrase) {
    const std::wstring name = pipeName();
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // All instances may be taken. Each round waits up to 500 ms for a free one, about 10 seconds
    // in all, and tries again because another client may get there first.
    for (int attempt = 0; attempt < 20; ++attempt) {
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                           nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return makeError("{}{}", NotListeningMessage, platform::toUtf8(name));
        }
        if (error != ERROR_PIPE_BUSY) return makeError("could not open {}: error {}", platform::toUtf8(name), error);
        WaitNamedPipeW(name.c_str(), 500);
    }
    if (pipe == INVALID_HANDLE_VALUE) return Error("the program stayed busy");
    // A client's end starts in byte mode; in message mode one read returns the whole reply.
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // One deadline covers both the write and the read, so the time spent sending is taken from the
    // wait for the answer.
    const auto deadline = messaging::Clock::now() + ClientPatience;
    const std::string request = encodeRequest(phrase);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD done = 0;
    const bool sent = event && started(WriteFile(pipe, request.data(), static_cast<DWORD>(request.size()), nullptr,
                                                 &overlapped)) &&
                      finish(pipe, overlapped, millisecondsUntil(deadline), done);
    std::string reply(8192, '\0');
    bool answered = false;
    if (sent) {
        overlapped = {};
        overlapped.hEvent = event;
        ResetEvent(event);
        answered = started(ReadFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), nullptr, &overlapped)) &&
                   finish(pipe, overlapped, millisecondsUntil(deadline), done);
    }
    CloseHandle(pipe);
    if (event) CloseHandle(event);
    if (!sent) return Error("the program closed the connection");
    // Cuts the buffer to the bytes received: "ok\n" leaves 3, and the next line makes it "ok".
    // Without an answer it becomes empty and is reported as such.
    reply.resize(answered ? done : 0);
    reply = reply.substr(0, reply.find('\n'));
    if (reply.empty()) return Error("the program did not answer");
    return reply;
}

}  // namespace voxmere::mimic
