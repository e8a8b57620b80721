/*
 * Adapts libmicrohttpd's C callbacks to an HttpHandler. Once StartHttpServer has started the
 * daemon, the library calls Answer on the connection's own thread, so the handler may run for
 * several requests at once. Answer gathers the request, runs the handler and queues either a
 * copied body or a StreamState, which ReadStream drains and FreeStream deletes. The signal
 * functions work as a pair: HoldStopSignals has to block the signals before WaitForStopSignal can
 * collect one.
 */
#include "platform/http/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// What a streamed body has read from its stream and not yet handed to the connection.
struct StreamState {
  HttpStream stream;
  std::string pending;
  size_t sent = 0;
};

ssize_t ReadStream(void* cls, uint64_t /*pos*/, char* buffer, size_t max) {
  auto* state = static_cast<StreamState*>(cls);
  // An empty piece returned with true makes the loop ask again instead of reporting 0 bytes. Text
  // left in pending by a call that returns false is dropped.
  while (state->sent >= state->pending.size()) {
    state->pending.clear();
    state->sent = 0;
    try {
      if (!state->stream(state->pending)) return MHD_CONTENT_READER_END_OF_STREAM;
    } catch (const std::exception&) {
      // Broken off, so a cut answer never passes for a whole one.
      return MHD_CONTENT_READER_END_WITH_ERROR;
    }
  }
  // A piece larger than max is spread over calls: 100000 bytes with max 32768 go out as 32768
  // three times, then 1696, before the stream is asked again.
  const size_t n = std::min(max, state->pending.size() - state->sent);
  std::memcpy(buffer, state->pending.data() + state->sent, n);
  state->sent += n;
  return static_cast<ssize_t>(n);
}

void FreeStream(void* cls) {
  delete static_cast<StreamState*>(cls);
}

MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* query = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
  // A key sent without a value, as in ?a, is kept with an empty string; repeated keys stay
  // separate entries.
  query->emplace_back(key ? key : "", value ? value : "");
  return MHD_YES;
}

class MhdServer : public HttpServer {
 public:
  explicit MhdServer(HttpHandler handler) : handler_(std::move(handler)) {}
  ~MhdServer() override {
    // Stopping waits for connection threads that may still be inside handler_, so it must come
    // before the members are destroyed.
    if (daemon_) MHD_stop_daemon(daemon_);
  }

  bool Start(const HttpServerOptions& options, std::string& error) {
    sockaddr_storage address{};
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD;
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, options.Address.c_str(), &v4->sin_addr) == 1) {
      v4->sin_family = AF_INET;
      v4->sin_port = htons(options.Port);
      length = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, options.Address.c_str(), &v6->sin6_addr) == 1) {
      v6->sin6_family = AF_INET6;
      v6->sin6_port = htons(options.Port);
      length = sizeof(sockaddr_in6);
      flags |= MHD_USE_IPv6;
    } else {
      error = "адрес \"" + options.Address + "\" не является адресом IPv4 или IPv6";
      return false;
    }
    (void)length;
    // The sockaddr decides the address and port here, not the port argument. Answer gets this as
    // its cls, so the object must stay in place while the daemon runs.
    daemon_ = MHD_start_daemon(flags, options.Port, nullptr, nullptr, &MhdServer::Answer, this,
                               MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
                               MHD_OPTION_CONNECTION_LIMIT, options.ConnectionLimit,
                               MHD_OPTION_CONNECTION_TIMEOUT, options.IdleTimeoutSeconds, MHD_OPTION_END);
    if (!daemon_) {
      error = "не удалось слушать " + options.Address + ":" + std::to_string(options.Port) + " (" +
              std::strerror(errno) + ")";
      return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    port_ = info ? info->port : options.Port;
    return true;
  }

  uint16_t Port() const override { return port_; }

 private:
  static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* /*version*/, const char* /*upload_data*/, size_t* upload_size,
                           void** state) {
    // A body sent with the request is never read: no request here takes one.
    if (*state == nullptr) {
      *state = connection;
    } else if (*upload_size != 0) {
      *upload_size = 0;
      return MHD_YES;
    }
    HttpRequest request;
    request.Method = method ? method : "";
    request.Path = url ? url : "";
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, CollectArgument, &request.Query);
    HttpResponse answer;
    try {
      answer = static_cast<MhdServer*>(cls)->handler_(request);
    } catch (const std::exception&) {
      // A failure inside a stream cannot become a 500: by then the status is already queued, and
      // ReadStream can just break the body off.
      answer = HttpResponse{};
      answer.Status = 500;
      answer.ContentType = "text/plain; charset=utf-8";
      answer.Body = "Внутренняя ошибка сервера\n";
    }
    MHD_Response* response = nullptr;
    if (answer.Stream) {
      auto* stream = new StreamState{std::move(answer.Stream), {}, 0};
      response =
          MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 32 * 1024, ReadStream, stream, FreeStream);
      // A created response owns the state and frees it through FreeStream; without one it is still
      // ours.
      if (!response) delete stream;
    } else {
      // The body is copied because answer dies on return, possibly before it has been sent.
      response =
          MHD_create_response_from_buffer(answer.Body.size(), answer.Body.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.ContentType.c_str());
    for (const auto& [name, value] : answer.Headers)
      MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.Status), response);
    // Drops our own reference: a queued response lives on until it is sent, while one that failed
    // to queue is freed here with its stream state.
    MHD_destroy_response(response);
    return queued;
  }

  HttpHandler handler_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;
};

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

std::unique_ptr<HttpServer> StartHttpServer(const HttpServerOptions& options, HttpHandler handler,
                                            std::string& error) {
  // A client that goes away mid-answer must not end the program.
  signal(SIGPIPE, SIG_IGN);
  auto server = std::make_unique<MhdServer>(std::move(handler));
  if (!server->Start(options, error)) return nullptr;
  return server;
}

void HoldStopSignals() {
  const sigset_t set = StopSignals();
  // New threads inherit this mask, so none of them takes the signal by its default action; one
  // that arrives early stays pending for sigwait.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForStopSignal() {
  const sigset_t set = StopSignals();
  int signal_number = 0;
  sigwait(&set, &signal_number);
}
