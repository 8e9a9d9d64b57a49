#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "foundation/Base64.h"
#include "http/PageBuffer.h"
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
        {"POST from a new socket", [&] { http.SetPostContent("a=1&b=2", "x/y"), http.Post(String(Url("/news"))); },
         "POST /news HTTP/1.0\r\n" + common + "Content-type: x/y\r\nContent-length: 7\r\n\r\na=1&b=2"},
        {"a POST again keeps its body", [&] { http.Post(String(Url("/news"))); },
         "POST /news HTTP/1.0\r\n" + common + "Content-type: x/y\r\nContent-length: 7\r\n\r\na=1&b=2"},
        {"GET", [&] { http.Get(String(Url("/a/b?x=1"))); }, "GET /a/b?x=1 HTTP/1.0\r\n" + common + "\r\n"},
        {"HEAD", [&] { http.GetHeaders(String(Url())); }, "HEAD / HTTP/1.0\r\n" + common + "\r\n"},
        {"a GET wipes the body and its headers, and no escaping", [&] { http.Get(String(Url("/a b"))); },
         "GET /a b HTTP/1.0\r\n" + common + "\r\n"},
        {"so a POST after it goes out empty", [&] { http.Post(String(Url())); },
         "POST / HTTP/1.0\r\n" + common + "Content-type: \r\nContent-length: 0\r\n\r\n"},
        {"an empty form posts nothing with its type", [&] { http.SetFormData(&emptyForm), http.Post(String(Url())); },
         "POST / HTTP/1.0\r\n" + common + form + "Content-length: 0\r\n\r\n"},
        {"a nil form clears the body", [&] { http.SetFormData(nullptr), http.Post(String(Url())); },
         "POST / HTTP/1.0\r\n" + common + "Content-type: \r\nContent-length: 0\r\n\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RequestOf(c.start), c.expected) << c.what;

    http.ClearRequestHeaders();
    EXPECT_EQ(RequestOf([&] { http.Get(String(Url())); }), "GET / HTTP/1.0\r\nHost: " + Host() + "\r\n\r\n");
    http.SetRequestHeader("X-Extra", "1");
    http.SetRequestHeader("Host", "");  // a deletion, made good again by the next request
    EXPECT_EQ(RequestOf([&] { http.Get(String(Url())); }), "GET / HTTP/1.0\r\nX-Extra: 1\r\nHost: " + Host() + "\r\n\r\n");
}

TEST_F(HTTPRequestTest, URLsAreTakenApartByTheFixedRule) {
    ASSERT_TRUE(http.GetRequestHeaders());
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
        {Dictionary{{"v", ".:?@'\"|\x01\xE9"}}, "v=.:?@'\"|\x01\xE9"},
        {Dictionary{}, ""},
    };
    for (const auto& [form, encoded] : cases) EXPECT_EQ(http.EncodeFormData(&form).Bytes(), encoded);
    EXPECT_THROW(http.EncodeFormData(nullptr), NilObjectException);
}

TEST_F(HTTPRequestTest, A401IsRepeatedOnceWithWrappedCredentialsThatAreThenForgotten) {
    const std::string challenge = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\nno";
    int asked = 0;
    http.events.AuthenticationRequired = [&](const HTTPSocket::Headers& headers, String& name, String& password) {
        EXPECT_EQ(headers->Value("WWW-Authenticate").Bytes(), "Basic realm=\"x\"");
        name = String(std::string(40, 'n'));
        password = String(std::string(20, 'p'));  // 61 bytes joined: more than one line of 76
        return ++asked == 1;
    };
    http.Get(String(Url("/p")));
    std::string first, second, third;
    const int challenged = Serve(&first);
    test::WriteAll(challenged, challenge);
    const int answer = Serve(&second);
    close(challenged);
    test::WriteAll(answer, "HTTP/1.0 200 OK\r\n\r\nwelcome");
    close(answer);
    ASSERT_TRUE(WaitFor("page"));
    EXPECT_EQ(first.find("Authorization"), std::string::npos);
    const std::string credentials(EncodeBase64(String(std::string(40, 'n') + ":" + std::string(20, 'p')), 76).Bytes());
    EXPECT_NE(second.find("\r\nAuthorization: Basic " + credentials + "\r\n"), std::string::npos) << second;
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "connected", "headers 200", "progress 7/0 welcome",
                                                "page " + Url("/p") + " 200 [welcome]"}))
        << "the 401 itself raises nothing";

    // Used in one request only; a No makes the 401 an ordinary page.
    events.clear();
    http.Get(String(Url("/again")));
    const int again = Serve(&third);
    test::WriteAll(again, challenge);
    close(again);
    ASSERT_TRUE(WaitFor("page"));
    EXPECT_EQ(third.find("Authorization"), std::string::npos);
    EXPECT_EQ(events.back(), "page " + Url("/again") + " 401 [no]");
}

TEST(PageBufferTest, KeepsEveryByteAcrossGrowthsReadsAndClears) {
    PageBuffer buffer;
    std::string expected;
    String early;
    for (std::size_t i = 0; i < 2000; ++i) {
        const std::string piece(1 + (i * 7919) % 5000, static_cast<char>('a' + i % 26));
        buffer.Append(String(piece));
        expected += piece;
        if (i == 30) early = buffer.Text();  // read, then grown again
    }
    EXPECT_EQ(buffer.Size(), expected.size());
    EXPECT_TRUE(buffer.Text().Bytes() == expected && buffer.Text().Bytes() == expected);
    EXPECT_TRUE(early.Bytes() == expected.substr(0, early.Size()));
    buffer.Clear();
    EXPECT_TRUE(buffer.Text().IsEmpty());
    buffer.Append("next");
    EXPECT_EQ(buffer.Text().Bytes(), "next");
}

}  // namespace
}  // namespace qv
