#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/HttpFixture.h"

namespace qv {
namespace {

class HTTPRequestTest : public test::HttpFixture {
protected:
    std::string Host() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    // The request bytes of one exchange; the server then closes.
    std::string RequestOf(const std::function<void()>& start) {
        start();
        std::string request;
        const int fd = Serve(&request);
        close(fd);
        WaitFor("page");
        return request;
    }
};

TEST_F(HTTPRequestTest, NewSocketSendsExactlyTheseBytes) {
    struct Case {
        const char* what;
        std::function<void()> start;
        std::string expected;
    };
    const std::string common = "Accept: */*\r\nAccept-Language: en\r\nHost: " + Host() + "\r\n";
    const Case cases[] = {
        {"GET", [&] { http.Get(String(Url("/a/b?x=1"))); }, "GET /a/b?x=1 HTTP/1.0\r\n" + common + "\r\n"},
        {"HEAD", [&] { http.GetHeaders(String(Url())); }, "HEAD / HTTP/1.0\r\n" + common + "\r\n"},
        {"POST",
         [&] {
             http.SetPostContent("a=1&b=2", "application/x-www-form-urlencoded");
             http.Post(String(Url("/news")));
         },
         "POST /news HTTP/1.0\r\n" + common +
             "Content-type: application/x-www-form-urlencoded\r\nContent-length: 7\r\n\r\na=1&b=2"},
        {"POST again keeps its body",
         [&] { http.Post(String(Url("/news"))); },
         "POST /news HTTP/1.0\r\n" + common +
             "Content-type: application/x-www-form-urlencoded\r\nContent-length: 7\r\n\r\na=1&b=2"},
        {"a GET wipes the prepared body and its headers", [&] { http.Get(String(Url())); },
         "GET / HTTP/1.0\r\n" + common + "\r\n"},
        {"so a POST after it goes out empty", [&] { http.Post(String(Url())); },
         "POST / HTTP/1.0\r\n" + common + "Content-type: \r\nContent-length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RequestOf(c.start), c.expected) << c.what;
}

TEST_F(HTTPRequestTest, ClearedRequestHeadersLeaveOnlyHost) {
    http.ClearRequestHeaders();
    EXPECT_EQ(RequestOf([&] { http.Get(String(Url())); }), "GET / HTTP/1.0\r\nHost: " + Host() + "\r\n\r\n");
    http.SetRequestHeader("X-Extra", "1");
    http.SetRequestHeader("Host", "");  // a deletion, made good again by the next request
    EXPECT_EQ(RequestOf([&] { http.Get(String(Url())); }),
              "GET / HTTP/1.0\r\nX-Extra: 1\r\nHost: " + Host() + "\r\n\r\n");
}

TEST_F(HTTPRequestTest, AProxyGetsTheWholeURLInTheRequestLine) {
    http.HTTPProxyAddress = "127.0.0.1";
    http.HTTPProxyPort = server.Port();
    const std::string viaPort = RequestOf([&] { http.Get("http://far.example:8080/page?q=1"); });
    EXPECT_EQ(viaPort.substr(0, viaPort.find("\r\n")), "GET http://far.example:8080/page?q=1 HTTP/1.0");
    EXPECT_NE(viaPort.find("\r\nHost: far.example:8080\r\n"), std::string::npos);

    // Without a proxy port the default port is used, and a URL without a
    // scheme goes out without one.
    http.HTTPProxyPort = 0;
    http.DefaultPort = server.Port();
    const std::string viaDefault = RequestOf([&] { http.Get("far.example/x"); });
    EXPECT_EQ(viaDefault.substr(0, viaDefault.find("\r\n")), "GET far.example/x HTTP/1.0");
}

TEST_F(HTTPRequestTest, URLsAreTakenApartByTheFixedRule) {
    struct Case {
        std::string url;
        std::string address;
        std::int32_t port;
    };
    http.DefaultPort = 8081;
    const Case cases[] = {
        {"scheme://host/a/b?x=1", "host", 8081},
        {"scheme://host:8080", "host", 8080},
        {"host/a", "host", 8081},
        {"scheme://host:x/", "host", 8081},
        {"scheme://host?x=1", "host?x=1", 8081},
        {"scheme://user:secret@host/", "user", 8081},
        {"scheme://user:42secret@host/", "user", 42},
        {"", "", 8081},
    };
    for (const Case& c : cases) {
        http.Get(String(c.url));
        EXPECT_EQ(http.Address().Bytes(), c.address) << c.url;
        EXPECT_EQ(http.Port(), c.port) << c.url;
        http.Close();
    }
}

TEST_F(HTTPRequestTest, HostAndTargetKeepTheURLsOwnWriting) {
    http.DefaultPort = server.Port();
    struct Case {
        std::string url;
        std::string firstLines;
    };
    const Case cases[] = {
        {"127.0.0.1/a b", "GET /a b HTTP/1.0"},  // no escaping: the blank splits the line
        {"ftp://127.0.0.1", "GET / HTTP/1.0"},
    };
    for (const Case& c : cases) {
        const std::string request = RequestOf([&] { http.Get(String(c.url)); });
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.firstLines) << c.url;
    }
}

}  // namespace
}  // namespace qv
