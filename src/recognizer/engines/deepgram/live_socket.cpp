#include "recognizer/engines/deepgram/live_socket.h"

#include <openssl/ssl.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "log/log.h"
#include "recognizer/engines/deepgram/trust_roots.h"

namespace voxmere::recognizer::deepgram {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

// The TLS stream under the WebSocket, reading the answer to the upgrade request as it passes. A
// refusal ends with its header, as if the service had closed the connection after it: the
// service may hold the connection open after a refusal whose body has no stated length, and the
// WebSocket handshake would wait for that body until its time limit.
template <class Next>
class UpgradeAnswerWatch {
public:
    using executor_type = typename Next::executor_type;

    template <class... Arguments>
    explicit UpgradeAnswerWatch(Arguments&&... arguments) : next_(std::forward<Arguments>(arguments)...) {}

    executor_type get_executor() noexcept { return next_.get_executor(); }
    Next& next_layer() noexcept { return next_; }
    const Next& next_layer() const noexcept { return next_; }

    // The status line of a refusal ("401 Unauthorized"); empty while none came.
    const std::string& refusal() const { return refusal_; }

    template <class Buffers, class Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler) {
        return next_.async_write_some(buffers, std::forward<Handler>(handler));
    }

    template <class Buffers, class Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler) {
        return net::async_initiate<Handler, void(beast::error_code, std::size_t)>(
            [this](auto completion, const Buffers& into) {
                if (!refusal_.empty()) {
                    net::post(next_.get_executor(), [completion = std::move(completion)]() mutable {
                        std::move(completion)(net::error::eof, 0);
                    });
                    return;
                }
                next_.async_read_some(into, [this, into, completion = std::move(completion)](
                                                beast::error_code error, std::size_t count) mutable {
                    if (!error && watching_) watch(beast::buffers_to_string(beast::buffers_prefix(count, into)));
                    std::move(completion)(error, count);
                });
            },
            handler, buffers);
    }

private:
    void watch(const std::string& bytes) {
        header_ += bytes;
        const auto end = header_.find("\r\n\r\n");
        // A header too long for an upgrade answer is left to the WebSocket handshake to refuse.
        if (end == std::string::npos && header_.size() < 16384) return;
        watching_ = false;
        if (end == std::string::npos) return;
        const std::string statusLine = header_.substr(0, header_.find("\r\n"));
        const auto codeStart = statusLine.find(' ');
        if (codeStart == std::string::npos) return;
        const std::string status = statusLine.substr(codeStart + 1);
        if (!status.starts_with("101")) refusal_ = status;
        header_.clear();
    }

    Next next_;
    bool watching_ = true;
    std::string header_;
    std::string refusal_;
};

// Closing the WebSocket closes the stream under the watch.
template <class Next>
void teardown(beast::role_type role, UpgradeAnswerWatch<Next>& stream, beast::error_code& error) {
    using websocket::teardown;
    teardown(role, stream.next_layer(), error);
}

template <class Next, class Handler>
void async_teardown(beast::role_type role, UpgradeAnswerWatch<Next>& stream, Handler&& handler) {
    using websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace

struct LiveSocket::State {
    State(const LiveSocketOptions& options, LiveSocketEvents socketEvents)
        : endpoint(options.endpoint),
          authorization(options.authorization),
          keepAliveInterval(options.keepAliveInterval),
          stepTimeout(options.stepTimeout),
          writeTimeout(options.writeTimeout),
          closeTimeout(options.closeTimeout),
          events(std::move(socketEvents)) {
        trustSystemRoots(tls.native_handle());
    }

    // Connects on the caller's thread; on success the receiving thread takes over the socket.
    MaybeError connect(std::stop_token stop) {
        std::optional<Error> failure;
        auto fail = [&failure](std::string_view step, const beast::error_code& error) {
            failure = makeError("{}: {}", step, error.message());
        };
        tcp::resolver resolver(io);
        auto& lowest = beast::get_lowest_layer(socket);
        websocket::response_type upgradeAnswer;
        resolver.async_resolve(endpoint.host, endpoint.port, [&](beast::error_code error, tcp::resolver::results_type found) {
            if (error) return fail("resolve", error);
            lowest.expires_after(stepTimeout);
            lowest.async_connect(found, [&](beast::error_code error, const tcp::endpoint&) {
                if (error) return fail("connect", error);
                // Small messages (Finalize) go out at once rather than waiting for an earlier
                // frame's acknowledgement.
                lowest.socket().set_option(tcp::no_delay(true), error);
                // The certificate must name the host, which the server learns from SNI.
                auto& tlsLayer = socket.next_layer().next_layer();
                SSL_set_tlsext_host_name(tlsLayer.native_handle(), endpoint.host.c_str());
                tlsLayer.set_verify_mode(ssl::verify_peer);
                tlsLayer.set_verify_callback(ssl::host_name_verification(endpoint.host));
                lowest.expires_after(stepTimeout);
                tlsLayer.async_handshake(ssl::stream_base::client, [&](beast::error_code error) {
                    if (error) return fail("TLS handshake", error);
                    lowest.expires_never();
                    socket.set_option(websocket::stream_base::timeout{
                        .handshake_timeout = stepTimeout, .idle_timeout = websocket::stream_base::none(),
                        .keep_alive_pings = false});
                    socket.set_option(websocket::stream_base::decorator(
                        [this](websocket::request_type& request) {
                            request.set(beast::http::field::authorization, authorization);
                        }));
                    const std::string hostHeader =
                        endpoint.port == "443" ? endpoint.host : endpoint.host + ":" + endpoint.port;
                    socket.async_handshake(upgradeAnswer, hostHeader, endpoint.target, [&](beast::error_code error) {
                        if (!error) return;
                        // The handshake's timer would otherwise keep the loop running until it expires.
                        io.stop();
                        if (const std::string& refusal = socket.next_layer().refusal(); !refusal.empty()) {
                            failure = makeError("the service refused the stream: {}", refusal);
                            refused = true;
                        } else {
                            fail("WebSocket handshake", error);
                        }
                    });
                });
            });
        });
        {
            const std::stop_callback stopping(stop, [this] { io.stop(); });
            io.run();
        }
        io.restart();
        if (stop.stop_requested()) return Error("stopped");
        if (failure) return failure;

        open = true;
        keepRunning.emplace(io.get_executor());
        lastSent = Clock::now();
        read();
        armKeepAlive();
        receiver = std::thread([this] { io.run(); });
        return {};
    }

    // Waits for the write at most the limit; beyond it the socket is given up.
    MaybeError send(std::string data, bool binary, std::chrono::milliseconds limit) {
        // Shared: a write given up on completes after this call has returned.
        auto written = std::make_shared<std::promise<beast::error_code>>();
        std::future<beast::error_code> outcome = written->get_future();
        net::post(io, [this, data = std::move(data), binary, written]() mutable {
            queue.push_back(Outgoing{std::move(data), binary, [written](beast::error_code error) {
                                         written->set_value(error);
                                     }});
            if (queue.size() == 1) writeNext();
        });
        if (outcome.wait_for(limit) != std::future_status::ready) {
            abandon();
            return makeError("no progress within {} ms", limit.count());
        }
        if (const beast::error_code error = outcome.get()) return Error(error.message());
        return {};
    }

    void close() {
        if (!receiver.joinable()) return;
        if (open) {
            const auto giveUpAt = Clock::now() + closeTimeout;
            (void)send(std::string(closeStreamMessage), false, closeTimeout);
            auto closed = std::make_shared<std::promise<void>>();
            std::future<void> done = closed->get_future();
            net::post(io, [this, closed] {
                closing = true;
                // The closing handshake's own timer ends with the limit too, rather than keep the
                // receiving thread's loop running after a socket given up.
                socket.set_option(websocket::stream_base::timeout{.handshake_timeout = closeTimeout,
                                                                  .idle_timeout = websocket::stream_base::none(),
                                                                  .keep_alive_pings = false});
                socket.async_close(websocket::close_code::normal, [this, closed](beast::error_code error) {
                    // A failed close leaves the read waiting: the socket itself ends it.
                    if (error) beast::get_lowest_layer(socket).close();
                    closed->set_value();
                });
            });
            // The service's answer is not waited for beyond the limit: the socket ends anyway.
            if (done.wait_until(giveUpAt) != std::future_status::ready) abandon();
        }
        keepRunning.reset();
        net::post(io, [this] {
            cancelTimers();
            beast::get_lowest_layer(socket).close();
        });
        receiver.join();
    }

    void runAfter(std::chrono::milliseconds delay, std::function<void()> action) {
        net::post(io, [this, delay, action = std::move(action)]() mutable {
            if (!open) return;
            auto timer = std::make_shared<net::steady_timer>(io, delay);
            actionTimers.push_back(timer);
            timer->async_wait([this, timer, action = std::move(action)](beast::error_code error) {
                std::erase(actionTimers, timer);
                if (!error && open) action();
            });
        });
    }

    void abandon() {
        // Nothing more is sent on it from now on, even before the receiving thread has closed it.
        open = false;
        net::post(io, [this] {
            abandoned = true;
            auto& lowest = beast::get_lowest_layer(socket);
            // Reset rather than closed in order: unsent audio would otherwise hold the connection
            // open in the system after the program has let go of it.
            beast::error_code ignored;
            lowest.socket().set_option(net::socket_base::linger(true, 0), ignored);
            lowest.close();
        });
    }

    using Clock = std::chrono::steady_clock;
    struct Outgoing {
        std::string data;
        bool binary = false;
        std::function<void(beast::error_code)> done;
    };

    // Everything below runs on the receiving thread once connect has returned.
    void read() {
        socket.async_read(incoming, [this](beast::error_code error, std::size_t) {
            if (error) return ended(error);
            if (socket.got_text()) events.message(beast::buffers_to_string(incoming.data()));
            incoming.consume(incoming.size());
            read();
        });
    }

    void ended(const beast::error_code& error) {
        open = false;
        cancelTimers();
        if (abandoned) {
            events.closed("given up by this side");
        } else if (closing) {
            events.closed("closed by this side");
        } else if (error == websocket::error::closed) {
            const websocket::close_reason& reason = socket.reason();
            events.closed(fmt::format("closed with code {} {}", static_cast<int>(reason.code),
                                      log::quote(std::string_view(reason.reason.data(), reason.reason.size()))));
        } else {
            events.closed(error.message());
        }
    }

    void writeNext() {
        Outgoing& next = queue.front();
        if (!open) {
            finishWrite(net::error::make_error_code(net::error::not_connected));
            return;
        }
        socket.binary(next.binary);
        lastSent = Clock::now();
        socket.async_write(net::buffer(next.data),
                           [this](beast::error_code error, std::size_t) { finishWrite(error); });
    }

    void finishWrite(beast::error_code error) {
        auto done = std::move(queue.front().done);
        queue.pop_front();
        done(error);
        if (!queue.empty()) writeNext();
    }

    void cancelTimers() {
        keepAliveTimer.cancel();
        for (const auto& timer : actionTimers) timer->cancel();
    }

    void armKeepAlive() {
        keepAliveTimer.expires_at(lastSent + keepAliveInterval);
        keepAliveTimer.async_wait([this](beast::error_code error) {
            if (error || !open) return;
            if (queue.empty() && Clock::now() >= lastSent + keepAliveInterval) {
                queue.push_back(Outgoing{std::string(keepAliveMessage), false, [](beast::error_code) {}});
                writeNext();
            }
            armKeepAlive();
        });
    }

    const Endpoint endpoint;
    const std::string authorization;
    const std::chrono::milliseconds keepAliveInterval;
    const std::chrono::milliseconds stepTimeout;
    const std::chrono::milliseconds writeTimeout;
    const std::chrono::milliseconds closeTimeout;
    LiveSocketEvents events;

    net::io_context io;
    // Keeps the receiving thread's loop alive between messages, until close.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    ssl::context tls{ssl::context::tls_client};
    websocket::stream<UpgradeAnswerWatch<beast::ssl_stream<beast::tcp_stream>>> socket{io, tls};
    net::steady_timer keepAliveTimer{io};
    // The timers of runAfter still waiting.
    std::vector<std::shared_ptr<net::steady_timer>> actionTimers;
    beast::flat_buffer incoming;
    std::deque<Outgoing> queue;
    Clock::time_point lastSent;
    std::atomic<bool> open{false};
    // The service answered the upgrade request with a refusal: asking again would only be refused
    // again.
    bool refused = false;
    // This side has asked the service to close, or has given the socket up.
    bool closing = false;
    bool abandoned = false;
    std::thread receiver;
};

Result<std::unique_ptr<LiveSocket>> LiveSocket::connect(const LiveSocketOptions& options, LiveSocketEvents events,
                                                        std::stop_token stop) {
    std::optional<Error> lastFailure;
    for (int attempt = 1; attempt <= options.connectAttempts && !stop.stop_requested(); ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(options.pauseBetweenAttempts);
        auto state = std::make_unique<State>(options, events);
        const MaybeError failure = state->connect(stop);
        if (!failure) return std::unique_ptr<LiveSocket>(new LiveSocket(std::move(state)));
        log::Info("Recognizer: connection attempt {} of {} failed: {}", attempt, options.connectAttempts, *failure);
        // Only failures of the network are tried again.
        if (state->refused) return *failure;
        lastFailure = failure;
    }
    return lastFailure.value_or(Error("no connection attempt was made"));
}

LiveSocket::LiveSocket(std::unique_ptr<State> state) : state_(std::move(state)) {}

LiveSocket::~LiveSocket() { close(); }

MaybeError LiveSocket::sendBinary(std::span<const std::uint8_t> data) {
    return state_->send(std::string(data.begin(), data.end()), true, state_->writeTimeout);
}

MaybeError LiveSocket::sendText(std::string_view text) {
    return state_->send(std::string(text), false, state_->writeTimeout);
}

bool LiveSocket::isOpen() const { return state_->open; }

void LiveSocket::close() { state_->close(); }

void LiveSocket::runAfter(std::chrono::milliseconds delay, std::function<void()> action) {
    state_->runAfter(delay, std::move(action));
}

void LiveSocket::abandon() { state_->abandon(); }

}  // namespace voxmere::recognizer::deepgram
