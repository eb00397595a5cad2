#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <list>
#include <stdexcept>
#include <thread>

namespace kestrune::test {

namespace {

// Compares byte by byte after tolower on unsigned char, so header names match in any case; strings
// of different lengths never match.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Slides a window of the word's length over the text, so "Keep-Alive, Upgrade" contains
// "keep-alive"; an empty word matches at offset 0.
bool ContainsNoCase(std::string_view text, std::string_view word) {
  for (size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (EqualNoCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

// Unlisted codes get the generic "Status" so the raw transport's status line stays well formed.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 407: return "Proxy Authentication Required";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// A TCP socket on 127.0.0.1 with a port the system picks; -1 on failure.
int BindLoopback(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The zeroed port lets bind pick a free port, and getsockname then reads that port back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// ---------------------------------------------------------------- replies

HttpReply HttpReply::Html(std::string body, int status) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

HttpReply HttpReply::Text(std::string body, int status) {
  HttpReply reply = Html(std::move(body), status);
  reply.contentType = "text/plain";
  return reply;
}

HttpReply HttpReply::Status(int status, std::string body) { return Html(std::move(body), status); }

HttpReply HttpReply::Redirect(std::string location, int status) {
  // A redirect has an empty body and carries its target only in the Location header.
  HttpReply reply = Html({}, status);
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

// A silent reply never answers: the raw transport waits for the client to close, cpp-httplib waits
// until the server stops.
HttpReply HttpReply::Silent() {
  HttpReply reply;
  reply.silent = true;
  return reply;
}

// Raw bytes go out unchanged and only on the raw-socket transport, which then closes the
// connection.
HttpReply HttpReply::Raw(std::string bytes) {
  HttpReply reply;
  reply.raw = std::move(bytes);
  return reply;
}

HttpReply& HttpReply::WithHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

// The announced length is read only for kShort, where 0 means one byte more than the body.
HttpReply& HttpReply::WithFraming(BodyFraming value, size_t announced) {
  framing = value;
  announcedLength = announced;
  return *this;
}

// A block size of 0 sends the body as one block; the delay comes before every block, the first
// included.
HttpReply& HttpReply::Slow(size_t block, std::chrono::milliseconds delay) {
  blockSize = block;
  blockDelay = delay;
  return *this;
}

HttpReply& HttpReply::DelayHead(std::chrono::milliseconds delay) {
  headerDelay = delay;
  return *this;
}

// Returns the first match; an absent header and an empty value both give an empty string, so
// HasHeader tells them apart.
std::string HttpRequestRecord::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualNoCase(key, name)) return value;
  }
  return {};
}

bool HttpRequestRecord::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return EqualNoCase(h.first, name); });
}

// ---------------------------------------------------------------- server

struct LoopbackHttpServer::Impl {
  Options options;

  // Also guards the log that `logged` is notified about, so WaitForRequests sees each record once
  // it is pushed.
  mutable std::mutex mutex;  // routes, fallback, log
  mutable std::condition_variable logged;
  std::map<std::string, Handler, std::less<>> routes;
  Handler fallback;
  std::vector<HttpRequestRecord> log;

  // Written once at destruction and never read: every wait polls it.
  int stopPipe[2] = {-1, -1};

  // Set only for the cpp-httplib transport; listenFd and acceptThread serve the raw-socket one.
  std::unique_ptr<httplib::Server> http;
  std::thread listenThread;

  int listenFd = -1;
  std::thread acceptThread;
  struct Connection {
    std::thread thread;
    // Shared by a connection thread and the accept loop, which joins only threads that have set
    // it.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Connection> connections;  // accept thread and destructor only

  // Bound but never listened on, which keeps the port reserved and refusing for ClosedPortUrl.
  int closedFd = -1;

  // Logs the request and makes its reply.
  HttpReply Answer(const HttpRequestRecord& request);
  // Waits `delay`; False when the server stops first.
  bool Pause(std::chrono::milliseconds delay) const;

  void ServeHttplib(const httplib::Request& request, httplib::Response& response);

  void AcceptLoop();
  void ServeConnection(int fd, int clientPort);
  bool ReadRequest(int fd, std::string& buffer, HttpRequestRecord& record) const;
  bool SendAll(int fd, std::string_view bytes) const;
  bool SendPaced(int fd, std::string_view bytes, const HttpReply& reply, bool chunked) const;
  bool WriteReply(int fd, const HttpRequestRecord& request, const HttpReply& reply) const;
  void WaitForClientClose(int fd) const;
};

// The full target with its query is tried first, then the bare path, then the fallback. The
// handler is copied under the lock and run outside it, so a slow or holding handler blocks neither
// Route nor other connections, and a later Route does not change this call.
HttpReply LoopbackHttpServer::Impl::Answer(const HttpRequestRecord& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex);
    log.push_back(request);
    auto it = routes.find(request.target);
    if (it == routes.end()) it = routes.find(request.path);
    if (it != routes.end()) {
      handler = it->second;
    } else {
      handler = fallback;
    }
  }
  logged.notify_all();
  // No route and no fallback give a plain 404; a throwing handler fails the test and gives a 500.
  if (!handler) return HttpReply::Text("Not Found", 404);
  try {
    return handler(request);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "loopback handler for " << request.target << " threw: " << e.what();
  } catch (...) {
    ADD_FAILURE() << "loopback handler for " << request.target << " threw";
  }
  return HttpReply::Text("handler failed", 500);
}

// Polls the stop pipe for the time left. The pipe is never read, so once stopped it stays readable
// and every later Pause returns false at once. A zero delay polls with 0 and returns true without
// waiting.
bool LoopbackHttpServer::Impl::Pause(std::chrono::milliseconds delay) const {
  pollfd stop{stopPipe[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + delay;
  while (true) {
    // Milliseconds are truncated: with 1.4 ms left poll waits 1 ms, the next round finds 0 ms left
    // and returns true.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int result = ::poll(&stop, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (result > 0) return false;
    if (result == 0 && left.count() <= 0) return true;
    if (result == 0 && std::chrono::steady_clock::now() >= deadline) return true;
  }
}

// ---- cpp-httplib transport

void LoopbackHttpServer::Impl::ServeHttplib(const httplib::Request& request, httplib::Response& response) {
  HttpRequestRecord record;
  record.method = request.method;
  record.target = request.target;
  // "/find?q=a" gives path "/find" and query "q=a"; with no '?' substr(0, npos) keeps the whole
  // target as the path.
  const size_t question = record.target.find('?');
  record.path = record.target.substr(0, question);
  record.query = question == std::string::npos ? std::string() : record.target.substr(question + 1);
  record.version = request.version;
  for (const auto& [name, value] : request.headers) {
    // cpp-httplib adds these for its own bookkeeping; the client never sent them.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    record.headers.emplace_back(name, value);
  }
  record.body = request.body;
  record.clientPort = request.remote_port;

  const HttpReply reply = Answer(record);
  // cpp-httplib builds its own status line, so raw bytes cannot be sent here; the test fails and
  // the client gets a 500.
  if (!reply.raw.empty()) {
    ADD_FAILURE() << "a raw reply for " << record.target << " needs the raw-socket transport";
    response.status = 500;
    return;
  }
  if (reply.silent) {
    // Ties up one pool worker until the destructor writes the stop byte.
    Pause(std::chrono::hours(24));  // until the server stops
    response.status = 503;
    return;
  }
  if (!Pause(reply.headerDelay)) {
    response.status = 503;
    return;
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.headers.emplace(name, value);
  // Shared so the provider lambdas, which cpp-httplib calls after this function returns, keep the
  // body alive.
  auto body = std::make_shared<const std::string>(reply.body);
  // max with 1 keeps the block non-zero for an empty body, so the size arithmetic below never
  // takes a zero-length step.
  const size_t block = reply.blockSize ? reply.blockSize : std::max<size_t>(body->size(), 1);
  const auto delay = reply.blockDelay;
  // Flips once when the hold is entered, so hold runs at most once per reply even if cpp-httplib
  // calls the provider again at the same offset.
  auto held = std::make_shared<std::atomic<bool>>(false);
  auto sendBlock = [this, body, block, delay, hold = reply.hold, holdAt = reply.holdAt, held](
                       size_t offset, httplib::DataSink& sink) {
    // At the first offset at or past holdAt the hold is entered; a hold that returns false makes
    // the provider fail and cpp-httplib drop the connection.
    if (hold && offset >= holdAt && !held->exchange(true) && !hold()) return false;
    if (!Pause(delay)) return false;
    size_t size = std::min(block, body->size() - offset);
    // Before the hold, a block is cut at holdAt: with block 512 and holdAt 1000 the writes are 512
    // and 488 bytes, then the hold starts at offset 1000.
    if (hold && !held->load() && offset < holdAt) size = std::min(size, holdAt - offset);
    return sink.write(body->data() + offset, size);
  };
  const std::string& type = reply.contentType;
  switch (reply.framing) {
    case BodyFraming::kContentLength:
      // With no pacing and no hold the body is set directly and cpp-httplib sends it in one go
      // with its own Content-Length.
      if (reply.blockSize == 0 && reply.blockDelay.count() == 0 && !reply.hold) {
        response.body = *body;
        if (!type.empty()) response.set_header("Content-Type", type);
      } else {
        response.set_content_provider(body->size(), type, [sendBlock](size_t offset, size_t, httplib::DataSink& sink) {
          return sendBlock(offset, sink);
        });
      }
      break;
    case BodyFraming::kChunked:
      // The chunked provider ends the body with sink.done once the offset reaches the body's end;
      // an empty body sends only the final chunk.
      response.set_chunked_content_provider(type, [sendBlock, body](size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return sendBlock(offset, sink);
      });
      break;
    case BodyFraming::kUntilClose:
      // cpp-httplib would keep the connection after a finished body; a provider
      // that fails after the last byte makes it close the connection instead.
      response.set_header("Connection", "close");
      response.set_content_provider(type, [sendBlock, body](size_t offset, httplib::DataSink& sink) {
        return offset < body->size() && sendBlock(offset, sink);
      });
      break;
    case BodyFraming::kShort: {
      // Announces more than is sent, by default one byte more, so the client sees the connection
      // close short of the length.
      const size_t announced = reply.announcedLength ? reply.announcedLength : body->size() + 1;
      response.set_content_provider(announced, type, [sendBlock, body](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset >= body->size()) return false;  // closes the connection short of the announced length
        return sendBlock(offset, sink);
      });
      break;
    }
  }
}

// ---- raw-socket transport

void LoopbackHttpServer::Impl::AcceptLoop() {
  // An interrupted poll retries; any event on the stop pipe ends the loop and stops accepting.
  while (true) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Finished connection threads are joined on each accept so the list stays short in long tests;
    // the destructor joins the rest.
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    const int clientPort = ntohs(peer.sin_port);
    connections.push_back({std::thread([this, fd, clientPort, done] {
                             ServeConnection(fd, clientPort);
                             done->store(true);
                           }),
                           done});
  }
}

// The buffer lives across requests, so bytes past one request's end are kept for the next request
// on the same connection.
void LoopbackHttpServer::Impl::ServeConnection(int fd, int clientPort) {
  std::string buffer;
  while (true) {
    HttpRequestRecord record;
    record.clientPort = clientPort;
    if (!ReadRequest(fd, buffer, record)) break;
    const HttpReply reply = Answer(record);
    if (!WriteReply(fd, record, reply)) break;
  }
  ::close(fd);
}

// Returns false on stop, on the peer closing or failing before a full request, and on a request
// line with fewer than two spaces.
bool LoopbackHttpServer::Impl::ReadRequest(int fd, std::string& buffer, HttpRequestRecord& record) const {
  auto fill = [&]() {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents) return false;
    char chunk[16384];
    const ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
    if (got <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(got));
    return true;
  };
  size_t end;
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return false;
  }
  const std::string head = buffer.substr(0, end);
  buffer.erase(0, end + 4);

  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // First and last space bound the target, so a target holding a space survives; a single space
  // makes space1 equal space2 and the request is refused.
  const size_t space1 = requestLine.find(' ');
  const size_t space2 = requestLine.rfind(' ');
  if (space1 == std::string::npos || space2 == space1) return false;
  record.method = requestLine.substr(0, space1);
  record.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
  record.version = requestLine.substr(space2 + 1);
  const size_t question = record.target.find('?');
  record.path = record.target.substr(0, question);
  record.query = question == std::string::npos ? std::string() : record.target.substr(question + 1);
  // Lines without a colon are skipped; leading spaces and tabs are trimmed from a value, trailing
  // ones kept.
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t valueStart = colon + 1;
    while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t')) ++valueStart;
    record.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
  }
  const std::string lengthText = record.Header("Content-Length");
  // An absent or non-numeric Content-Length reads as 0, so no body bytes are taken from the
  // buffer.
  const size_t length = lengthText.empty() ? 0 : std::strtoul(lengthText.c_str(), nullptr, 10);
  while (buffer.size() < length) {
    if (!fill()) return false;
  }
  record.body = buffer.substr(0, length);
  buffer.erase(0, length);
  return true;
}

// Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE
// that would end the test process.
bool LoopbackHttpServer::Impl::SendAll(int fd, std::string_view bytes) const {
  while (!bytes.empty()) {
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents) return false;
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Same block and hold rules as the cpp-httplib provider; a holdAt of 0 holds before the first
// byte. In chunked mode each block gets a hex size line, so a 512-byte block starts with
// "200\r\n".
bool LoopbackHttpServer::Impl::SendPaced(int fd, std::string_view bytes, const HttpReply& reply, bool chunked) const {
  const size_t block = reply.blockSize ? reply.blockSize : std::max<size_t>(bytes.size(), 1);
  bool held = false;
  for (size_t offset = 0, size = 0; offset < bytes.size(); offset += size) {
    if (reply.hold && !held && offset >= reply.holdAt) {
      held = true;
      if (!reply.hold()) return false;
    }
    if (!Pause(reply.blockDelay)) return false;
    size = std::min(block, bytes.size() - offset);
    if (reply.hold && !held && offset < reply.holdAt) size = std::min(size, reply.holdAt - offset);
    const std::string_view part = bytes.substr(offset, size);
    if (chunked) {
      char size[32];
      std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
      if (!SendAll(fd, size) || !SendAll(fd, part) || !SendAll(fd, "\r\n")) return false;
    } else if (!SendAll(fd, part)) {
      return false;
    }
  }
  // Only chunked bodies end with the zero-length chunk; other framings are delimited by length or
  // by closing.
  return !chunked || SendAll(fd, "0\r\n\r\n");
}

// Reads and discards whatever the client sends until it closes, fails or the server stops.
void LoopbackHttpServer::Impl::WaitForClientClose(int fd) const {
  while (true) {
    pollfd fds[2] = {{fd, POLLIN | POLLRDHUP, 0}, {stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents) return;
    char scratch[4096];
    if (::recv(fd, scratch, sizeof(scratch), 0) <= 0) return;
  }
}

// Writes one reply; True when the connection stays open for the next request.
bool LoopbackHttpServer::Impl::WriteReply(int fd, const HttpRequestRecord& request, const HttpReply& reply) const {
  // Silent replies send nothing; returning false closes the connection once the client has gone.
  if (reply.silent) {
    WaitForClientClose(fd);
    return false;
  }
  if (!Pause(reply.headerDelay)) return false;
  if (!reply.raw.empty()) {
    SendPaced(fd, reply.raw, reply, false);
    return false;
  }
  const std::string connection = request.Header("Connection");
  // HTTP/1.0 keeps the connection only with an explicit keep-alive, anything else only without an
  // explicit close.
  const bool clientKeeps = request.version == "HTTP/1.0" ? ContainsNoCase(connection, "keep-alive")
                                                         : !ContainsNoCase(connection, "close");
  // Until-close and short bodies end by closing, so only self-delimiting framings can keep the
  // connection.
  const bool keep = options.keepAlive && clientKeeps &&
                    (reply.framing == BodyFraming::kContentLength || reply.framing == BodyFraming::kChunked);
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
  if (!reply.contentType.empty()) head += "Content-Type: " + reply.contentType + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  switch (reply.framing) {
    case BodyFraming::kContentLength:
      head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      break;
    case BodyFraming::kChunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    case BodyFraming::kUntilClose:
      break;
    case BodyFraming::kShort:
      head += "Content-Length: " +
              std::to_string(reply.announcedLength ? reply.announcedLength : reply.body.size() + 1) + "\r\n";
      break;
  }
  head += keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  if (!SendAll(fd, head)) return false;
  // A HEAD reply stops after the head, whose Content-Length still announces the body's size.
  if (request.method == "HEAD") return keep;
  // The connection is kept only when the whole body went out and keep-alive was agreed.
  return SendPaced(fd, reply.body, reply, reply.framing == BodyFraming::kChunked) && keep;
}

// ---------------------------------------------------------------- the fixture

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(Options{}) {}

// The stop pipe comes first because every wait, of either transport, polls its read end.
LoopbackHttpServer::LoopbackHttpServer(Options options) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.options = options;
  if (::pipe2(impl.stopPipe, O_CLOEXEC) != 0) throw std::runtime_error("loopback server: no pipe");
  impl.closedFd = BindLoopback(&closedPort_);
  if (impl.closedFd < 0) throw std::runtime_error("loopback server: cannot reserve a closed port");

  if (options.transport == Transport::kHttplib) {
    impl.http = std::make_unique<httplib::Server>();
    httplib::Server& http = *impl.http;
    // Each held or silent reply occupies a pool worker until it ends, so the pool bounds the
    // concurrent requests.
    http.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // With keep-alive off each connection serves a single request.
    http.set_keep_alive_max_count(options.keepAlive ? 100000 : 1);
    http.set_tcp_nodelay(true);
    auto serve = [&impl](const httplib::Request& request, httplib::Response& response) {
      impl.ServeHttplib(request, response);
    };
    http.Get(".*", serve);
    http.Post(".*", serve);
    http.Put(".*", serve);
    http.Delete(".*", serve);
    http.Options(".*", serve);
    // The system picks the port, which is then used for every URL.
    port_ = http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server: cannot bind");
    impl.listenThread = std::thread([&http] { http.listen_after_bind(); });
    // stop() does nothing before the loop runs: wait for it.
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else {
    impl.listenFd = BindLoopback(&port_);
    if (impl.listenFd < 0 || ::listen(impl.listenFd, 128) != 0) throw std::runtime_error("loopback server: cannot listen");
    impl.acceptThread = std::thread([&impl] { impl.AcceptLoop(); });
  }
}

// The stop byte is written before any join so every Pause and poll wakes. The pipe is closed last
// because the threads joined before it still poll it.
LoopbackHttpServer::~LoopbackHttpServer() {
  Impl& impl = *impl_;
  const char stop = 1;
  [[maybe_unused]] ssize_t written = ::write(impl.stopPipe[1], &stop, 1);
  if (impl.http) {
    impl.http->stop();
    if (impl.listenThread.joinable()) impl.listenThread.join();
  }
  if (impl.acceptThread.joinable()) impl.acceptThread.join();
  for (auto& connection : impl.connections) connection.thread.join();
  if (impl.listenFd >= 0) ::close(impl.listenFd);
  ::close(impl.closedFd);
  ::close(impl.stopPipe[0]);
  ::close(impl.stopPipe[1]);
}

std::string LoopbackHttpServer::HostAndPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string LoopbackHttpServer::Url(std::string_view target) const {
  return "http://" + HostAndPort() + std::string(target);
}

std::string LoopbackHttpServer::ClosedPortUrl(std::string_view target) const {
  return "http://127.0.0.1:" + std::to_string(closedPort_) + std::string(target);
}

void LoopbackHttpServer::Route(std::string target, HttpReply reply) {
  // The reply is copied into a handler that returns the same reply to every request.
  Route(std::move(target), [reply = std::move(reply)](const HttpRequestRecord&) { return reply; });
}

void LoopbackHttpServer::Route(std::string target, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  // Replaces any earlier handler for the same target; running requests keep the handler they
  // copied.
  impl_->routes[std::move(target)] = std::move(handler);
}

void LoopbackHttpServer::SetFallback(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::move(handler);
}

std::vector<HttpRequestRecord> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

size_t LoopbackHttpServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log.size();
}

HttpRequestRecord LoopbackHttpServer::LastRequest() const {
  std::lock_guard lock(impl_->mutex);
  // An empty record when nothing has been logged since construction or the last clear.
  return impl_->log.empty() ? HttpRequestRecord{} : impl_->log.back();
}

void LoopbackHttpServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

// Counts every request logged since the last clear; true once at least `count` are logged, false
// on timeout.
bool LoopbackHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->logged.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

}  // namespace kestrune::test
