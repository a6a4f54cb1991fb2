// The mimic endpoint on Windows: a local named pipe that only this user may open.

#include <windows.h>

#include <sddl.h>

#include <string>

#include "mimic/mimic.h"
#include "platform/utf16.h"

namespace voxmere::mimic {
namespace {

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
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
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
        GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE) || GetLastError() == ERROR_MORE_DATA;
}

class PipeServer final : public Server {
public:
    PipeServer(HANDLE pipe, HANDLE event) : pipe_(pipe), event_(event) {}
    ~PipeServer() override {
        CancelIo(pipe_);
        CloseHandle(pipe_);
        CloseHandle(event_);
    }

    bool serveOne(messaging::Clock::duration limit,
                  const std::function<std::string(const std::string&)>& handle) override {
        const auto ms = static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count());
        if (!connecting_) {
            overlapped_ = {};
            overlapped_.hEvent = event_;
            ResetEvent(event_);
            if (ConnectNamedPipe(pipe_, &overlapped_)) {
                SetEvent(event_);
            } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
                SetEvent(event_);
            } else if (GetLastError() != ERROR_IO_PENDING) {
                Sleep(ms);
                return false;
            }
            connecting_ = true;
        }
        // A pending connection stays pending across calls, so no client can slip between them.
        if (WaitForSingleObject(event_, ms) != WAIT_OBJECT_0) return false;
        connecting_ = false;

        std::string phrase(MaxPhraseBytes + 1, '\0');
        OVERLAPPED read{};
        read.hEvent = event_;
        ResetEvent(event_);
        DWORD got = 0;
        if (!ReadFile(pipe_, phrase.data(), static_cast<DWORD>(phrase.size()), &got, &read) &&
            GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA) {
            got = 0;
        } else if (!finish(pipe_, read, 1000, got)) {
            got = 0;
        }
        phrase.resize(got);
        if (phrase.empty()) {
            DisconnectNamedPipe(pipe_);
            return true;
        }
        const std::string reply = handle(phrase) + "\n";
        OVERLAPPED write{};
        write.hEvent = event_;
        ResetEvent(event_);
        DWORD written = 0;
        if (WriteFile(pipe_, reply.data(), static_cast<DWORD>(reply.size()), &written, &write) ||
            GetLastError() == ERROR_IO_PENDING) {
            finish(pipe_, write, 1000, written);
        }
        FlushFileBuffers(pipe_);
        DisconnectNamedPipe(pipe_);
        return true;
    }

private:
    HANDLE pipe_;
    HANDLE event_;
    OVERLAPPED overlapped_{};
    bool connecting_ = false;
};

}  // namespace

std::string endpointName() { return platform::toUtf8(pipeName()); }

std::pair<std::unique_ptr<Server>, MaybeError> openServer() {
    PSECURITY_DESCRIPTOR descriptor = currentUserOnly();
    if (!descriptor) return {nullptr, makeError("could not build the pipe's access rules: error {}", GetLastError())};
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    HANDLE pipe = CreateNamedPipeW(pipeName().c_str(),
                                   PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   1, 4096, 8192, 0, &attributes);
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        // The first instance belongs to a program that is already running.
        if (error == ERROR_PIPE_BUSY || error == ERROR_ACCESS_DENIED) {
            return {nullptr, Error("another program is already listening")};
        }
        return {nullptr, makeError("could not create the pipe: error {}", error)};
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        CloseHandle(pipe);
        return {nullptr, Error("could not create an event")};
    }
    return {std::make_unique<PipeServer>(pipe, event), std::nullopt};
}

ClientResult sendPhrase(const std::string& phrase) {
    const std::wstring name = pipeName();
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 20; ++attempt) {
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return {.error = makeError("no Voxmere Voice program is listening on {}", platform::toUtf8(name)),
                    .notListening = true};
        }
        if (error != ERROR_PIPE_BUSY) return {.error = makeError("could not open {}: error {}", platform::toUtf8(name), error)};
        WaitNamedPipeW(name.c_str(), 500);
    }
    if (pipe == INVALID_HANDLE_VALUE) return {.error = Error("the program stayed busy")};
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    DWORD written = 0;
    if (!WriteFile(pipe, phrase.data(), static_cast<DWORD>(phrase.size()), &written, nullptr)) {
        CloseHandle(pipe);
        return {.error = Error("the program closed the connection")};
    }
    std::string reply(8192, '\0');
    DWORD got = 0;
    const BOOL read = ReadFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &got, nullptr);
    CloseHandle(pipe);
    if (!read && GetLastError() != ERROR_MORE_DATA) return {.error = Error("the program did not answer")};
    reply.resize(got);
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r')) reply.pop_back();
    return {.reply = std::move(reply)};
}

}  // namespace voxmere::mimic
