#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "foundation/Timer.h"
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
        close(Serve(&request));
        WaitFor("page");
        return request;
    }
};

TEST_F(HTTPRequestTest, ASocketSendsExactlyTheseBytesFromOneRequestToTheNext) {
    const std::string common = "Accept: */*\r\nAccept-Language: en\r\nHost: " + Host() + "\r\n";
    const std::string form = "Content-type: application/x-www-form-urlencoded\r\n";
    const Dictionary emptyForm;
    const struct {
        const char* what;
        std::function<void()> start;
        std::string expected;
    } cases[] = {
        {"POST from a new socket", [&] { http.SetPostContent("a=1&b=2", "x/y"), http.Post(String(server.Url("/news"))); },
         "POST /news HTTP/1.0\r\n" + common + "Content-type: x/y\r\nContent-length: 7\r\n\r\na=1&b=2"},
        {"a POST again keeps its body", [&] { http.Post(String(server.Url("/news"))); },
         "POST /news HTTP/1.0\r\n" + common + "Content-type: x/y\r\nContent-length: 7\r\n\r\na=1&b=2"},
        {"GET", [&] { http.Get(String(server.Url("/a/b?x=1"))); }, "GET /a/b?x=1 HTTP/1.0\r\n" + common + "\r\n"},
        {"HEAD", [&] { http.GetHeaders(String(server.Url())); }, "HEAD / HTTP/1.0\r\n" + common + "\r\n"},
        {"a GET wipes the body and its headers, and no escaping", [&] { http.Get(String(server.Url("/a b"))); },
         "GET /a b HTTP/1.0\r\n" + common + "\r\n"},
        {"so a POST after it goes out empty", [&] { http.Post(String(server.Url())); },
         "POST / HTTP/1.0\r\n" + common + "Content-type: \r\nContent-length: 0\r\n\r\n"},
        {"an empty form posts nothing with its type", [&] { http.SetFormData(&emptyForm), http.Post(String(server.Url())); },
         "POST / HTTP/1.0\r\n" + common + form + "Content-length: 0\r\n\r\n"},
        {"a nil form clears the body", [&] { http.SetFormData(nullptr), http.Post(String(server.Url())); },
         "POST / HTTP/1.0\r\n" + common + "Content-type: \r\nContent-length: 0\r\n\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RequestOf(c.start), c.expected) << c.what;

    http.ClearRequestHeaders();
    EXPECT_EQ(RequestOf([&] { http.Get(String(server.Url())); }), "GET / HTTP/1.0\r\nHost: " + Host() + "\r\n\r\n");
    http.SetRequestHeader("X-Extra", "1");
    http.SetRequestHeader("Host", "");  // a deletion, made good again by the next request
    EXPECT_EQ(RequestOf([&] { http.Get(String(server.Url())); }), "GET / HTTP/1.0\r\nX-Extra: 1\r\nHost: " + Host() + "\r\n\r\n");
}

TEST_F(HTTPRequestTest, URLsAreTakenApartByTheFixedRule) {
    ASSERT_TRUE(http.GetRequestHeaders() && http.ErrorCode() == 0) << "a fresh socket";
    EXPECT_EQ(http.GetRequestHeaders()->_FormatHTTPHeaders().Bytes(), "Accept: */*\r\nAccept-Language: en");
    http.Get("scheme://host/a");
    EXPECT_EQ(http.Port(), 80) << "HTTP's own port unless another is set";
    http.DefaultPort = 8081;
    const struct {
        std::string url, address;
        std::int32_t port;
    } cases[] = {{"scheme://host:8080", "host", 8080}, {"host/a", "host", 8081}, {"scheme://host:x/", "host", 8081},
                 {"scheme://host?x=1", "host?x=1", 8081}, {"scheme://user:secret@host/", "user", 8081},
                 {"scheme://user:42secret@host/", "user", 42}, {"", "", 8081}};
    for (const auto& c : cases) {
        http.Get(String(c.url));
        EXPECT_EQ(http.Address().Bytes(), c.address) << c.url;
        EXPECT_EQ(http.Port(), c.port) << c.url;
        http.Close();
    }
}

TEST_F(HTTPRequestTest, FormsEncodeInDictionaryOrderWithTheFixedEscapes) {
    const std::pair<Dictionary, std::string> cases[] = {
        {Dictionary{{"b", "2"}, {"a b", "1 + 1"}}, "b=2&a+b=1+%2B+1"},
        {Dictionary{{"goi", "%41"}, {"k", "a\r\nb"}}, "goi=%2541&k=a%0D%0Ab"},
        {Dictionary{{"v", "%&=,/\\][{}`~-_()*^$#!+;<>"}},
         "v=%25%26%3D%2C%2F%5C%5D%5B%7B%7D%60%7E%2D%5F%28%29%2A%5E%24%23%21%2B%3B%3C%3E"},
        {Dictionary{{"v", ".:?@'\"|\x01\xE9"}}, "v=.:?@'\"|\x01\xE9"}, {Dictionary{}, ""},
    };
    for (const auto& [form, encoded] : cases) EXPECT_EQ(http.EncodeFormData(&form).Bytes(), encoded);
    EXPECT_THROW(http.EncodeFormData(nullptr), NilObjectException);
}

// Time runs as the blocking wait reads the clock: half a second per reading.
class HTTPBlockingTest : public ::testing::Test {
protected:
    double SecondsSince(std::int32_t startTicks) const { return TicksBetween(startTicks, Ticks(clock)) / 60.0; }

    test::SteppingClock clock{std::chrono::milliseconds(500)};
    RunLoop loop{clock};
    test::TcpListener server;
    test::TempDir dir;
    HTTPSocket http{loop, clock};
};

TEST_F(HTTPBlockingTest, TheTimeoutCountsFromTheLastSignOfLifeAndZeroMeansNone) {
    // Silence: -1 once the 30 s have passed. A trickle every 20 s: the page, long after.
    for (const std::int32_t trickleEvery : {0, 20000, 180000}) {
        int fd = -1;
        std::thread accepting([&] { fd = server.Accept(); });
        http.Yield = true;  // the loop, and so this timer, runs during the wait
        Timer trickle(loop);
        int pieces = 0;
        trickle.SetPeriod(std::max(trickleEvery, 1));
        trickle.onAction = [&] {
            trickle.SetMode(Timer::ModeSingle);  // once more a period later
            if (fd < 0) return;
            if (trickleEvery == 20000 && ++pieces <= 6) {
                test::WriteAll(fd, pieces == 1 ? "HTTP/1.0 200 OK\r\n\r\nx" : "x");
            } else {
                close(fd);
                fd = -1;
            }
        };
        if (trickleEvery > 0) trickle.SetMode(Timer::ModeSingle);
        const std::int32_t start = Ticks(clock);
        const String page = http.Get(String(server.Url()), trickleEvery == 180000 ? 0 : 30);
        accepting.join();
        EXPECT_EQ(page.Bytes(), trickleEvery == 20000 ? "xxxxxx" : "") << trickleEvery;
        EXPECT_EQ(http.ErrorCode(), trickleEvery == 0 ? -1 : 0) << trickleEvery;
        EXPECT_GE(SecondsSince(start), trickleEvery == 0 ? 30.0 : 120.0) << trickleEvery;
        if (fd >= 0) close(fd);
    }
}

TEST_F(HTTPBlockingTest, AFolderAsTheFileOfADownloadIsRefused) {
    // 1 from inside an asynchronous call; a blocking form's wait wipes it, and
    // the time-out's -1 is what is left.
    std::int32_t code = 0;
    http.events.Error = [&](std::int32_t c) { code = c; };
    http.Get(String(server.Url()), GetFolderItem(String(dir.Path())));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(http.Get(String(server.Url()), GetFolderItem(String(dir.Path())), 5));
    EXPECT_FALSE(http.Post(String(server.Url()), GetFolderItem(String(dir.Path())), 5));
    EXPECT_EQ(http.ErrorCode(), -1);
    // The headers of a first request that failed are nil.
    server.StopListening();
    HTTPSocket fresh(loop, clock);
    EXPECT_EQ(fresh.GetHeaders(String(server.Url()), 5), nullptr);
    EXPECT_EQ(fresh.ErrorCode(), 102);
}

}  // namespace
}  // namespace qv
