/*
 * Keeps one WebSocket over TLS open, served by a receiving thread that does all reading, writing
 * and timing. Connecting runs on the caller's thread; once it succeeds, the receiving thread
 * starts and alone touches the socket and the write queue, which therefore need no lock. Other
 * threads post their work to it through io and wait for the outcome. The event callbacks run on
 * the receiving thread, so they must neither send nor close: both would wait for the thread they
 * are holding up.
 */
#include "recognizer/deepgram/live_socket.h"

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
#include <optional>
#include <thread>

#include "log/log.h"
#include "recognizer/deepgram/trust_roots.h"

namespace voxmere::recognizer::deepgram {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

struct LiveSocket::State {
    State(const LiveSocketOptions& options, LiveSocketEvents socketEvents)
        : endpoint(options.endpoint),
          authorization(options.authorization),
          keepAliveInterval(options.keepAliveInterval),
          stepTimeout(options.stepTimeout),
          events(std::move(socketEvents)) {
        trustSystemRoots(tls.native_handle());
    }

    // Connects on the caller's thread; on success the receiving thread takes over the socket.
    MaybeError connect() {
        // Each step is started by the handler of the one before. A failed step starts no other, so
        // io.run() runs out of work and returns. The handlers refer to these locals, so run() has
        // to finish before this function does.
        std::optional<Error> failure;
        auto fail = [&failure](std::string_view step, const beast::error_code& error) {
            failure = makeError("{}: {}", step, error.message());
        };
        tcp::resolver resolver(io);
        auto& lowest = beast::get_lowest_layer(socket);
        websocket::response_type upgradeAnswer;
        resolver.async_resolve(endpoint.host, endpoint.port, [&](beast::error_code error, tcp::resolver::results_type found) {
            if (error) return fail("resolve", error);
            // The deadline counts from this call, so it is set again before the TLS handshake:
            // with a limit of 10 s, each of the two may take 10 s.
            lowest.expires_after(stepTimeout);
            lowest.async_connect(found, [&](beast::error_code error, const tcp::endpoint&) {
                if (error) return fail("connect", error);
                // Small messages (Finalize) go out at once rather than waiting for an earlier
                // frame's acknowledgement.
                lowest.socket().set_option(tcp::no_delay(true), error);
                // The certificate must name the host, which the server learns from SNI.
                SSL_set_tlsext_host_name(socket.next_layer().native_handle(), endpoint.host.c_str());
                // Verification has to be set up before the handshake starts, which then fails on a
                // certificate that does not pass.
                socket.next_layer().set_verify_mode(ssl::verify_peer);
                socket.next_layer().set_verify_callback(ssl::host_name_verification(endpoint.host));
                lowest.expires_after(stepTimeout);
                socket.next_layer().async_handshake(ssl::stream_base::client, [&](beast::error_code error) {
                    if (error) return fail("TLS handshake", error);
                    // The WebSocket layer has timeouts of its own, and the deadline left from the
                    // TLS step would still cut the connection off. An idle connection is never
                    // timed out, since the service may be silent for long.
                    lowest.expires_never();
                    socket.set_option(websocket::stream_base::timeout{
                        .handshake_timeout = stepTimeout, .idle_timeout = websocket::stream_base::none(),
                        .keep_alive_pings = false});
                    // Runs while the upgrade request is built, so the authorization leaves only
                    // after the TLS handshake has succeeded.
                    socket.set_option(websocket::stream_base::decorator(
                        [this](websocket::request_type& request) {
                            request.set(beast::http::field::authorization, authorization);
                        }));
                    // The default port is left out of the Host header; port 8443 would be appended
                    // as ":8443".
                    const std::string hostHeader =
                        endpoint.port == "443" ? endpoint.host : endpoint.host + ":" + endpoint.port;
                    socket.async_handshake(upgradeAnswer, hostHeader, endpoint.target, [&](beast::error_code error) {
                        if (!error) return;
                        if (upgradeAnswer.result_int() != 0) {
                            failure = makeError("the service refused the stream: {} {}", upgradeAnswer.result_int(),
                                                std::string(upgradeAnswer.reason()));
                        } else {
                            fail("WebSocket handshake", error);
                        }
                    });
                });
            });
        });
        io.run();
        // A run() that ran out of work leaves io stopped; without this the receiving thread's
        // run() would return at once.
        io.restart();
        if (failure) return failure;

        open = true;
        keepRunning.emplace(io.get_executor());
        // The first read and the timer are set up before the thread exists, so nothing runs beside
        // them. The timer counts from lastSent, which must be set first.
        lastSent = Clock::now();
        read();
        armKeepAlive();
        receiver = std::thread([this] { io.run(); });
        return {};
    }

    // Blocks until the frame is written, which is why the handler may refer to the local promise.
    // Success means the data was handed to the connection, not that the service has processed it.
    // Needs the receiving thread to be running.
    MaybeError send(std::string data, bool binary) {
        std::promise<beast::error_code> written;
        std::future<beast::error_code> outcome = written.get_future();
        net::post(io, [this, data = std::move(data), binary, &written]() mutable {
            queue.push_back(Outgoing{std::move(data), binary, [&written](beast::error_code error) {
                                         written.set_value(error);
                                     }});
            // Only one write may be under way on the stream. A longer queue means one is, and
            // finishWrite starts the next.
            if (queue.size() == 1) writeNext();
        });
        if (const beast::error_code error = outcome.get()) return Error(error.message());
        return {};
    }

    void close() {
        // Already closed: a second call, such as the destructor's after an explicit close, does
        // nothing.
        if (!receiver.joinable()) return;
        // The connection may still be lost after this check; the send and the close then just
        // fail, and the shutdown goes on.
        if (open) {
            (void)send(std::string(closeStreamMessage), false);
            std::promise<void> closed;
            std::future<void> done = closed.get_future();
            net::post(io, [this, &closed] {
                closing = true;
                socket.async_close(websocket::close_code::normal, [this, &closed](beast::error_code error) {
                    // A failed close leaves the read waiting: the socket itself ends it.
                    if (error) beast::get_lowest_layer(socket).close();
                    closed.set_value();
                });
            });
            // The WebSocket layer gives up the closing handshake after stepTimeout itself; the
            // extra second lets it do so first. Past that, closing the socket forces the handler
            // to run, and it must be waited for because it refers to the local promise.
            if (done.wait_for(stepTimeout + std::chrono::seconds(1)) != std::future_status::ready) {
                net::post(io, [this] { beast::get_lowest_layer(socket).close(); });
                done.wait();
            }
        }
        // run() returns only when no work is left: the guard goes, then the timer and the socket
        // are ended so that their waiting handlers finish.
        keepRunning.reset();
        net::post(io, [this] {
            keepAliveTimer.cancel();
            beast::get_lowest_layer(socket).close();
        });
        receiver.join();
    }

    using Clock = std::chrono::steady_clock;
    struct Outgoing {
        std::string data;
        bool binary = false;
        std::function<void(beast::error_code)> done;
    };

    // Everything below runs on the receiving thread once connect has returned.
    void read() {
        // One read is pending at a time, and each starts the next until one fails. Messages that
        // are not text are dropped, and the buffer is emptied so that the next message does not
        // follow on from the last.
        socket.async_read(incoming, [this](beast::error_code error, std::size_t) {
            if (error) return ended(error);
            if (socket.got_text()) events.message(beast::buffers_to_string(incoming.data()));
            incoming.consume(incoming.size());
            read();
        });
    }

    // Reached once per connection, as the read that failed starts no other. From here on queued
    // writes fail instead of reaching the socket.
    void ended(const beast::error_code& error) {
        open = false;
        keepAliveTimer.cancel();
        // Tested first, because a close asked for by this side also ends the read with an error.
        if (closing) {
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
        // The write uses the data in place: the entry must stay at the front until finishWrite,
        // and appending to a deque does not move it.
        socket.async_write(net::buffer(next.data),
                           [this](beast::error_code error, std::size_t) { finishWrite(error); });
    }

    void finishWrite(beast::error_code error) {
        // The callback is taken out first because removing the entry destroys it. The next write
        // starts whether or not this one failed, so every waiting sender gets an answer.
        auto done = std::move(queue.front().done);
        queue.pop_front();
        done(error);
        if (!queue.empty()) writeNext();
    }

    void armKeepAlive() {
        keepAliveTimer.expires_at(lastSent + keepAliveInterval);
        keepAliveTimer.async_wait([this](beast::error_code error) {
            if (error || !open) return;
            // A write since the timer was set only moves the deadline: with an interval of 5 s and
            // a write at 3 s, the timer wakes at 5 s, sends nothing and is set for 8 s.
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
    LiveSocketEvents events;

    // Declared before the socket and the timer, which are built on it and so are destroyed before
    // it.
    net::io_context io;
    // Keeps the receiving thread's loop alive between messages, until close.
    std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    ssl::context tls{ssl::context::tls_client};
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> socket{io, tls};
    net::steady_timer keepAliveTimer{io};
    beast::flat_buffer incoming;
    std::deque<Outgoing> queue;
    Clock::time_point lastSent;
    // Atomic because the receiving thread clears it while other threads ask isOpen().
    std::atomic<bool> open{false};
    // This side has asked the service to close.
    bool closing = false;
    std::thread receiver;
};

Result<std::unique_ptr<LiveSocket>> LiveSocket::connect(const LiveSocketOptions& options, LiveSocketEvents events) {
    std::optional<Error> lastFailure;
    // Pauses lie only between attempts: three attempts make two pauses, all on the caller's
    // thread. Only the first connection is retried; a later loss is reported through
    // events.closed.
    for (int attempt = 1; attempt <= options.connectAttempts; ++attempt) {
        if (attempt > 1) std::this_thread::sleep_for(options.pauseBetweenAttempts);
        // Each attempt gets a fresh state, with its own socket and a copy of the callbacks, so
        // nothing of a failed one carries over.
        auto state = std::make_unique<State>(options, events);
        const MaybeError failure = state->connect();
        if (!failure) return std::unique_ptr<LiveSocket>(new LiveSocket(std::move(state)));
        log::Info("Recognizer: connection attempt {} of {} failed: {}", attempt, options.connectAttempts, *failure);
        lastFailure = failure;
    }
    return lastFailure.value_or(Error("no connection attempt was made"));
}

LiveSocket::LiveSocket(std::unique_ptr<State> state) : state_(std::move(state)) {}

LiveSocket::~LiveSocket() { close(); }

MaybeError LiveSocket::sendBinary(std::span<const std::uint8_t> data) {
    return state_->send(std::string(data.begin(), data.end()), true);
}

MaybeError LiveSocket::sendText(std::string_view text) { return state_->send(std::string(text), false); }

bool LiveSocket::isOpen() const { return state_->open; }

void LiveSocket::close() { state_->close(); }

}  // namespace voxmere::recognizer::deepgram
