// Requests to the HTTP server and what is to be read from them, for the tests and for the fuzz target.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "services/http/request.h"

namespace support {

struct http_reading {
  services::http::request_parser::state state = services::http::request_parser::state::incomplete;
  services::http::request request;
  bool operator==(const http_reading&) const = default;
};

// The request as the parser reads it in pieces of that many bytes.
inline http_reading read_in_pieces(std::string_view bytes, std::size_t piece) {
  services::http::request_parser parser;
  for (; !bytes.empty(); bytes.remove_prefix(std::min(piece, bytes.size()))) parser.take(bytes.substr(0, piece));
  http_reading reading{parser.now(), {}};
  if (reading.state == services::http::request_parser::state::complete) reading.request = parser.parsed();
  return reading;
}

struct http_row {
  const char* name;
  std::string bytes;
  http_reading read;
};

inline std::vector<http_row> http_rows() {
  using enum services::http::request_parser::state;
  const std::string long_name(20000, 'a');
  const std::string fits(services::http::largest_request - 15, 'a');  // with the 15 bytes around it
  return {
      {"plain", "GET / HTTP/1.0\r\n\r\n", {complete, {"/", "", ""}}},
      {"line feeds alone", "GET /a HTTP/1.1\n\n", {complete, {"/a", "", ""}}},
      {"more blanks", "GET \t /a   HTTP/1.1\r\n\r\n", {complete, {"/a", "", ""}}},
      {"other headers", "GET /a HTTP/1.1\r\nHost: x\r\nA\r\n:\r\n\r\n", {complete, {"/a", "", ""}}},
      {"something follows", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", {complete, {"/a", "", ""}}},
      {"no leading slash", "GET a HTTP/1.0\r\n\r\n", {complete, {"a", "", ""}}},
      {"user and password",
       "GET / HTTP/1.0\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n",
       {complete, {"/", "Aladdin", "open sesame"}}},
      {"in other letters", "GET / HTTP/1.0\r\nauthorization: basic YTpiOmM=\r\n\r\n", {complete, {"/", "a", "b:c"}}},
      {"no colon", "GET / HTTP/1.0\r\nAuthorization: Basic YWJj\r\n\r\n", {complete, {"/", "", ""}}},
      {"no base64", "GET / HTTP/1.0\r\nAuthorization: Basic a?b\r\n\r\n", {complete, {"/", "", ""}}},
      {"another way", "GET / HTTP/1.0\r\nAuthorization: Digest YTpi\r\n\r\n", {complete, {"/", "", ""}}},
      {"zero bytes", std::string("GET /\0a HTTP/1.0\r\n\0\r\n\r\n", 23), {complete, {std::string("/\0a", 3), "", ""}}},
      {"no end", "GET / HTTP/1.0\r\nHost: x\r\n", {incomplete, {}}},
      {"half a line", "GET / HT", {incomplete, {}}},
      {"nothing", "", {incomplete, {}}},
      {"an empty line", "\r\n", {bad, {}}},
      {"HEAD", "HEAD / HTTP/1.0\r\n\r\n", {bad, {}}},
      {"POST", "POST / HTTP/1.0\r\n\r\n", {bad, {}}},
      {"lower case", "get / HTTP/1.0\r\n\r\n", {bad, {}}},
      {"no version", "GET /\r\n\r\n", {bad, {}}},
      {"another version", "GET / FTP/1.0\r\n\r\n", {bad, {}}},
      {"four words", "GET / a HTTP/1.0\r\n\r\n", {bad, {}}},
      {"another protocol", "\x16\x03\x01\x02\n", {bad, {}}},
      {"a line too long", "GET /" + long_name, {bad, {}}},
      {"the longest", "GET " + fits + " HTTP/1.0\n\n", {complete, {fits, "", ""}}},
      {"a byte too long", "GET a" + fits + " HTTP/1.0\n\n", {bad, {}}},
      {"too many headers", "GET / HTTP/1.0\r\n" + long_name, {bad, {}}},
  };
}

}  // namespace support
