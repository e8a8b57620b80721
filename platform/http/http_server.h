// A small HTTP server for the line's view, over libmicrohttpd: one thread per connection under a
// connection limit, an idle timeout per connection, answers built whole or streamed in chunks.
// It knows no page: a handler turns each request into a response.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
  std::string Method;  // "GET", "HEAD", ...
  std::string Path;    // without the query, as sent (percent escapes decoded)
  std::vector<std::pair<std::string, std::string>> Query;  // in the order sent, decoded
};

// The next piece of a streamed body into chunk; false when the body has ended. A stream may wait
// for its next piece, but never longer than a few seconds, so a stopping server is not held.
using HttpStream = std::function<bool(std::string& chunk)>;

struct HttpResponse {
  int Status = 200;
  std::string ContentType = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string Body;
  HttpStream Stream;  // when set, the body is streamed and Body is not sent
};

using HttpHandler = std::function<HttpResponse(const HttpRequest& request)>;

struct HttpServerOptions {
  std::string Address = "127.0.0.1";  // an IPv4 or IPv6 address, never a name
  uint16_t Port = 8080;
  unsigned ConnectionLimit = 128;    // connections beyond are closed at once
  unsigned IdleTimeoutSeconds = 15;  // a connection silent this long is closed
};

class HttpServer {
 public:
  virtual ~HttpServer() = default;
  // The port it listens on (the one asked for, or the one given for port 0).
  virtual uint16_t Port() const = 0;
};

// Null with a reason (the address refused, the port taken) when it cannot listen.
std::unique_ptr<HttpServer> StartHttpServer(const HttpServerOptions& options, HttpHandler handler,
                                            std::string& error);

// SIGINT and SIGTERM kept for WaitForStopSignal: call before any thread starts.
void HoldStopSignals();
// Waits until the administrator (or systemd) asks the program to stop.
void WaitForStopSignal();
