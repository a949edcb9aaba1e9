// zelvora-cabinet --web DIR: the web build's files over plain HTTP on the
// WebSocket's port, so a page from http://HOST:PORT/ and its socket share
// one origin. Only regular files of the page's kinds inside DIR; every way
// out of it is refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <utility>  // before Boost 1.74's asio, which uses std::exchange without it
#include <boost/asio.hpp>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "follower.h"
#include "harness.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace harness;

// The defaults stand for a failed exchange: `ask` returns an untouched Answer when it cannot
// connect or the reply is not a full HTTP/1.1 header, so a test checks status 0 for "no answer".
struct Answer {
  int status = 0;  // 0: no answer (the server closed or the read timed out)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// Sends `request` as it is and reads until the server closes.
Answer ask(int port, const std::string& request) {
  Answer a;
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)),
                 ec);
  if (ec) return a;
  timeval timeout{10, 0};
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  // The error code is not looked at here: the first read overwrites it, and if no reply comes the
  // status stays 0. An empty request sends no bytes at all.
  asio::write(socket, asio::buffer(request), ec);
  std::string text;
  char buffer[4096];
  // A normal close also arrives as an error code (end of file), so that is the usual way out.
  // Content-Length is not used to find the end, which means the server has to close after its
  // reply. The count only bounds a reply that never ends.
  for (int n = 0; n < 100000; ++n) {
    const size_t got = socket.read_some(asio::buffer(buffer), ec);
    if (ec) break;
    text.append(buffer, got);
  }
  // The first blank line ends the header; `rfind` from position 0 is a prefix test. "HTTP/1.1 " is
  // 9 characters long, so the three status digits start at offset 9.
  const size_t end = text.find("\r\n\r\n");
  if (text.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return a;
  a.status = std::stoi(text.substr(9, 3));
  size_t at = text.find("\r\n") + 2;
  // `end` is also where the last header line's own line break begins, so that line is still read;
  // `at` then becomes end + 2 and the loop stops. A reply with no headers starts at end + 2 and
  // skips the loop.
  while (at < end) {
    const size_t eol = text.find("\r\n", at);
    const std::string line = text.substr(at, eol - at);
    // Split at the first colon only, so a value that has colons of its own stays whole.
    const size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value[0] == ' ') value.erase(0, 1);
    // A header sent twice keeps its last value.
    a.headers[name] = value;
    at = eol + 2;
  }
  a.body = text.substr(end + 4);
  return a;
}

// The target goes in unescaped, so malformed ones such as "/%zz.js" or "*" reach the server
// exactly as written.
std::string get(const std::string& target, const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The stream is a temporary, closed at the end of the statement, so the bytes are on file before
// the next step. Binary mode keeps them unchanged.
void write(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(CabinetServerWeb, ServesThePagesFilesAndNothingElse) {
  const std::string dir = workDir("web");
  const std::string site = dir + "/site";
  // These bytes are both what is written and what each reply must match. The wasm entry gives its
  // length, 8, because it starts with a zero byte and a plain C string would end there.
  const std::map<std::string, std::string> files = {
      {"index.html", "<!doctype html><title>z</title>"},
      {"page.js", "console.log(1);"},
      {"zelvora.wasm", std::string("\0asm\1\0\0\0", 8)},
      {"zelvora.data", "data"},
      {"page.css", "body{}"},
      {"icon.png", "\x89PNG"},
      {"favicon.ico", "ico"},
      {"notes.json", "{}"},
      {"manifest.webmanifest", "{\"name\":\"z\"}"},
      {"sub/inner.js", "inner"},
  };
  for (const auto& [name, text] : files) write(site + "/" + name, text);
  // From here on come the decoys. The text "outside" marks the file beside the site folder, and
  // the 404 loop looks for it in the bodies.
  write(site + "/notes.txt", "not a kind the page has");
  write(site + "/.hidden.js", "hidden");
  write(dir + "/secret.js", "outside");
  write(site + "/dir.js/x.js", "in a folder named like a file");
  std::filesystem::create_symlink(dir + "/secret.js", site + "/out.js");
  // A relative link resolves from its own folder, so this one means site/page.js and stays inside.
  std::filesystem::create_symlink("page.js", site + "/in.js");
  // This links to the parent of the site folder, so "/up/secret.js" has no ".." in it and still
  // leads outside.
  std::filesystem::create_symlink(dir, site + "/up");
  // A link can be made before its target exists, so this needs no running server. Its name ends in
  // .js, a kind that is served, while its target lies in the state folder.
  std::filesystem::create_symlink(dir + "/state/medals.sqlite", site + "/medals.js");

  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state",
                          {"--tick-ms", "20", "--web", site, "--join-timeout-ms", "500"},
                          dir + "/server"));
  const int port = server.port;

  struct Served {
    const char* target;
    const char* file;
    const char* type;
  };
  // The query is not part of the file name, and %70 is "p", so "/%70age.js" must give page.js.
  const std::vector<Served> served = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/?cabinet=ws://127.0.0.1:1/abc", "index.html", "text/html; charset=utf-8"},
      {"/index.html", "index.html", "text/html; charset=utf-8"},
      {"/page.js?v=2", "page.js", "text/javascript; charset=utf-8"},
      {"/zelvora.wasm", "zelvora.wasm", "application/wasm"},
      {"/zelvora.data", "zelvora.data", "application/octet-stream"},
      {"/page.css", "page.css", "text/css; charset=utf-8"},
      {"/icon.png", "icon.png", "image/png"},
      {"/favicon.ico", "favicon.ico", "image/x-icon"},
      {"/notes.json", "notes.json", "application/json"},
      {"/manifest.webmanifest", "manifest.webmanifest", "application/manifest+json"},
      {"/sub/inner.js", "sub/inner.js", "text/javascript; charset=utf-8"},
      {"/%70age.js", "page.js", "text/javascript; charset=utf-8"},
      {"/in.js", "page.js", "text/javascript; charset=utf-8"},  // a link that stays inside
  };
  for (const Served& s : served) {
    // Not const, because `operator[]` on the map may insert: a missing header reads as "" and
    // fails the comparison.
    Answer a = ask(port, get(s.target));
    EXPECT_EQ(a.status, 200) << s.target;
    EXPECT_EQ(a.headers["content-type"], s.type) << s.target;
    EXPECT_EQ(a.body, files.at(s.file)) << s.target;
    EXPECT_EQ(a.headers["content-length"], std::to_string(files.at(s.file).size())) << s.target;
  }
  // HEAD must announce the 8 bytes that GET would send, with an empty body.
  Answer head = ask(port, get("/zelvora.wasm", "HEAD"));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.headers["content-type"], "application/wasm");
  EXPECT_EQ(head.headers["content-length"], "8");
  EXPECT_EQ(head.body, "");

  // Each gets the same 404, whatever the reason. "/sub/../page.js" would end at a served file and
  // is still refused. Encoded forms are here too: %2e is a dot, %5c a backslash, %00 a zero byte,
  // while "%zz" and a lone "%" are not valid escapes.
  const std::vector<const char*> missing = {
      "/notes.txt",
      "/missing.js",
      "/.hidden.js",
      "/../secret.js",
      "/%2e%2e/secret.js",
      "/sub/../page.js",
      "/sub/%2E%2E/%2E%2E/secret.js",
      "//etc/passwd",
      "/out.js",
      "/up/secret.js",
      "/medals.js",
      "/sub/",
      "/sub",
      "/dir.js",
      "/page.js%00.html",
      "/..%5csecret.js",
      "/%zz.js",
      "/page.js%",
      "http://127.0.0.1/page.js",
      "*",
  };
  for (const char* target : missing) {
    const Answer a = ask(port, get(target));
    EXPECT_EQ(a.status, 404) << target;
    EXPECT_EQ(a.body.find("outside"), std::string::npos) << target;
  }
  // "/" answers GET with 200, so the 405 here is due to the method alone.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
    Answer a = ask(port, get("/", method));
    EXPECT_EQ(a.status, 405) << method;
    EXPECT_EQ(a.headers["allow"], "GET, HEAD") << method;
  }
  // Bounded: a header past the limit gets no file, a connection that sends
  // nothing is closed.
  EXPECT_EQ(ask(port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(9000, 'a') +
                          "\r\n\r\n")
                .status,
            0);
  EXPECT_EQ(ask(port, "").status, 0);

  // The page's origin is the server's own: its socket joins with the default check.
  Follower page;
  ASSERT_TRUE(page.connect(port, "http://127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(page.join(server.codes[0], proto::Role::Watcher)) << page.error;
  EXPECT_EQ(page.welcome.tickMs, 20);
  Follower other;
  // Same host but another port, hence another origin, and the connection must fail.
  EXPECT_FALSE(other.connect(port, "http://127.0.0.1:1"));
  ASSERT_EQ(stopServer(server), 0);
}

// Without --web no file is served; a --web that is not a folder stops the
// server with a message naming it; --help lists it.
TEST(CabinetServerWeb, NoFilesWithoutTheFlagAndABadFolderIsNamed) {
  const std::string dir = workDir("web_flag");
  write(dir + "/site/index.html", "<!doctype html>");
  Server server;
  ASSERT_TRUE(startServer(server, dir + "/state", {"--tick-ms", "20"}, dir + "/server"));
  // The site folder exists on disk but was not passed, and the answer is 403, not the 404 that a
  // missing file gets with --web.
  EXPECT_EQ(ask(server.port, get("/")).status, 403);
  ASSERT_EQ(stopServer(server), 0);

  // The path given exists but is a regular file. The process is spawned directly since it should
  // exit by itself with 1.
  Process p = spawn({ZELVORA_CABINET_SERVER, "--port", "0", "--state", dir + "/s", "--web",
                     dir + "/site/index.html"},
                    dir + "/out", dir + "/err");
  EXPECT_EQ(waitExit(p, 20000), 1);
  EXPECT_NE(readText(dir + "/err").find("--web " + dir + "/site/index.html: not a folder"),
            std::string::npos)
      << readText(dir + "/err");
  Process help = spawn({ZELVORA_CABINET_SERVER, "--help"}, dir + "/help", dir + "/err");
  EXPECT_EQ(waitExit(help, 20000), 0);
  EXPECT_NE(readText(dir + "/help").find("--web DIR"), std::string::npos);
}

}  // namespace
