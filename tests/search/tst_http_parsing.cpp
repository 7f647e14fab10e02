// The pieces of the HTTP client that read outside input without a socket:
// URL splitting, the response reader's line framing, status lines, header
// fields, and the socket error texts.

#include "search/http_response.h"
#include "search/http_url.h"
#include "search/socket_error_text.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using LineVerdict = HttpResponseReader::LineVerdict;

class TestHttpParsing : public QObject {
    Q_OBJECT
private slots:
    void urlSplitting_data();
    void urlSplitting();
    void statusLine_data();
    void statusLine();
    void headerField_data();
    void headerField();
    void readerFraming_data();
    void readerFraming();
    void readerLineTooLong();
    void readerStopDropsTheRest();
    void socketErrorText_data();
    void socketErrorText();
};

void TestHttpParsing::urlSplitting_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("parts");  // proto, user, pass, host, port, path
    auto row = [](const char *name, const QString &url, QStringList parts) {
        QTest::newRow(name) << url << parts;
    };
    row("empty", u""_s, {u""_s, u""_s, u""_s, u""_s, u""_s, u""_s});
    row("plain", u"http://host/a/b?x=1"_s, {u"http"_s, u""_s, u""_s, u"host"_s, u""_s, u"/a/b?x=1"_s});
    row("no path", u"http://host"_s, {u"http"_s, u""_s, u""_s, u"host"_s, u""_s, u""_s});
    row("port", u"http://127.0.0.1:8080/q"_s, {u"http"_s, u""_s, u""_s, u"127.0.0.1"_s, u"8080"_s, u"/q"_s});
    row("user and password", u"ftp://me:secret@host:21/d/"_s,
        {u"ftp"_s, u"me"_s, u"secret"_s, u"host"_s, u"21"_s, u"/d/"_s});
    row("user only", u"http://me@host/"_s, {u"http"_s, u"me"_s, u""_s, u"host"_s, u""_s, u"/"_s});
    row("password with colon, no port", u"http://me:a:b@host/"_s,
        {u"http"_s, u"me"_s, u"a:b"_s, u"host"_s, u""_s, u"/"_s});
    row("absolute path", u"/only/path?q"_s, {u"http"_s, u""_s, u""_s, u""_s, u""_s, u"/only/path?q"_s});
    row("scheme-relative", u"//other:81/p"_s, {u"http"_s, u""_s, u""_s, u"other"_s, u"81"_s, u"/p"_s});
    row("http colon path", u"HTTP:/x/y"_s, {u"http"_s, u""_s, u""_s, u""_s, u""_s, u"/x/y"_s});
    row("mailto", u"mailto:someone@example.org"_s,
        {u"mailto"_s, u"someone"_s, u""_s, u"example.org"_s, u""_s, u""_s});
    row("bare host", u"host:99/p"_s, {u""_s, u""_s, u""_s, u"host"_s, u"99"_s, u"/p"_s});
    row("query with slash and colon", u"http://h/cgi?u=http://x:1/"_s,
        {u"http"_s, u""_s, u""_s, u"h"_s, u""_s, u"/cgi?u=http://x:1/"_s});
}

void TestHttpParsing::urlSplitting()
{
    QFETCH(QString, url);
    QFETCH(QStringList, parts);
    HttpUrlParts got = ParseURL(url);
    QCOMPARE((QStringList{got.Proto, got.User, got.Pass, got.Host, got.Port, got.Path}), parts);
}

void TestHttpParsing::statusLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("1.0 ok") << "HTTP/1.0 200 OK"_ba << int(StatusLineKind::Status) << 200 << "OK"_ba;
    QTest::newRow("1.1 multi-word") << "HTTP/1.1 404 Not Found"_ba << int(StatusLineKind::Status) << 404
                                    << "Not Found"_ba;
    QTest::newRow("no reason") << "HTTP/1.1 204"_ba << int(StatusLineKind::Status) << 204 << ""_ba;
    QTest::newRow("version only") << "HTTP/1.0"_ba << int(StatusLineKind::Malformed) << 0 << ""_ba;
    QTest::newRow("letters for a code") << "HTTP/1.1 abc Bad"_ba << int(StatusLineKind::Malformed) << 0 << ""_ba;
    QTest::newRow("sign in code") << "HTTP/1.0 -12 x"_ba << int(StatusLineKind::Malformed) << 0 << ""_ba;
    QTest::newRow("other version") << "HTTP/2 200 OK"_ba << int(StatusLineKind::NotStatus) << 0 << ""_ba;
    QTest::newRow("lower case") << "http/1.0 200 OK"_ba << int(StatusLineKind::NotStatus) << 0 << ""_ba;
    QTest::newRow("header line") << "Server: x"_ba << int(StatusLineKind::NotStatus) << 0 << ""_ba;
}

void TestHttpParsing::statusLine()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QByteArray, reason);
    int gotCode = 0;
    QByteArray gotReason;
    QCOMPARE(int(ParseStatusLine(line, &gotCode, &gotReason)), kind);
    QCOMPARE(gotCode, code);
    QCOMPARE(gotReason, reason);
}

void TestHttpParsing::headerField_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isField");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("one blank") << "Content-Length: 123"_ba << true << "content-length"_ba << "123"_ba;
    QTest::newRow("no blank") << "Content-Length:123"_ba << true << "content-length"_ba << "123"_ba;
    QTest::newRow("blanks and tab") << "LOCATION: \t /x"_ba << true << "location"_ba << "/x"_ba;
    QTest::newRow("empty value") << "X-Empty:"_ba << true << "x-empty"_ba << ""_ba;
    QTest::newRow("colon in value") << "Location: http://h:81/"_ba << true << "location"_ba << "http://h:81/"_ba;
    QTest::newRow("no colon") << "garbage line"_ba << false << ""_ba << ""_ba;
}

void TestHttpParsing::headerField()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, isField);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QByteArray gotName, gotValue;
    QCOMPARE(ParseHeaderField(line, &gotName, &gotValue), isField);
    QCOMPARE(gotName, name);
    QCOMPARE(gotValue, value);
}

namespace {

// Feeds the reader like the client does: pieces of at most `piece` bytes into
// its free space. Header lines end at the first empty line.
struct FeedResult {
    QList<QByteArray> lines;
    QList<QByteArray> chunks;
    bool ok = true;
};

FeedResult Feed(const QByteArray &input, int piece)
{
    FeedResult result;
    HttpResponseReader reader;
    reader.Reset();
    reader.OnLine = [&](const QByteArray &line) {
        result.lines.append(line);
        return line.isEmpty() ? LineVerdict::Body : LineVerdict::Continue;
    };
    reader.OnBody = [&](const char *data, int length) { result.chunks.append(QByteArray(data, length)); };
    qsizetype at = 0;
    while (at < input.size()) {
        int n = int(std::min({qsizetype(piece), qsizetype(reader.FreeCount()), input.size() - at}));
        memcpy(reader.FreeSpace(), input.constData() + at, size_t(n));
        at += n;
        if (!reader.Filled(n)) {
            result.ok = false;
            break;
        }
    }
    return result;
}

}  // namespace

void TestHttpParsing::readerFraming_data()
{
    QTest::addColumn<int>("piece");
    for (int piece : {1, 2, 3, 7, 64, 8191})
        QTest::addRow("pieces of %d", piece) << piece;
}

void TestHttpParsing::readerFraming()
{
    QFETCH(int, piece);
    const QByteArray body = "line one\r\nline two\nno end";
    FeedResult r = Feed("HTTP/1.0 200 OK\r\nA: 1\nB:2\r\n\r\n" + body, piece);
    QVERIFY(r.ok);
    QCOMPARE(r.lines, (QList<QByteArray>{"HTTP/1.0 200 OK", "A: 1", "B:2", ""}));
    // The body is not cut into lines: whatever the pieces, it arrives whole and in order.
    QCOMPARE(r.chunks.join(), body);
    if (piece >= 8191)
        QCOMPARE(r.chunks.size(), 1);  // header and body in one read: one chunk, at once
}

void TestHttpParsing::readerLineTooLong()
{
    // A line of 8190 bytes plus LF just fits; one byte more never can.
    FeedResult fits = Feed("X: " + QByteArray(8187, 'a') + "\n\r\nbody", 8191);
    QVERIFY(fits.ok);
    QCOMPARE(fits.lines.first().size(), 8190);
    QCOMPARE(fits.chunks.join(), "body"_ba);

    FeedResult tooLong = Feed("X: " + QByteArray(8188, 'a') + "\n\r\n", 100);
    QVERIFY(!tooLong.ok);
    QVERIFY(tooLong.lines.isEmpty());

    // A long body is no problem: only header lines must fit.
    FeedResult longBody = Feed("HTTP/1.0 200 OK\n\n" + QByteArray(100000, 'b'), 4096);
    QVERIFY(longBody.ok);
    QCOMPARE(longBody.chunks.join().size(), 100000);
}

void TestHttpParsing::readerStopDropsTheRest()
{
    HttpResponseReader reader;
    reader.Reset();
    QList<QByteArray> lines;
    int bodyCalls = 0;
    reader.OnLine = [&](const QByteArray &line) {
        lines.append(line);
        return LineVerdict::Stop;  // as after an error status: nothing more is read
    };
    reader.OnBody = [&](const char *, int) { ++bodyCalls; };
    const QByteArray input = "HTTP/1.0 404 Not Found\r\nA: b\r\n\r\nbody";
    memcpy(reader.FreeSpace(), input.constData(), size_t(input.size()));
    QVERIFY(reader.Filled(int(input.size())));
    QCOMPARE(lines, (QList<QByteArray>{"HTTP/1.0 404 Not Found"}));
    QCOMPARE(bodyCalls, 0);
    QCOMPARE(reader.Fill(), 0);
}

void TestHttpParsing::socketErrorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << u"No Error"_s;
    QTest::newRow("10004") << 10004 << u"Interrupted system call"_s;
    QTest::newRow("10022") << 10022 << u"Invalid argument"_s;
    QTest::newRow("10053 in Chinese") << 10053 << u"退出连接"_s;
    QTest::newRow("10061") << 10061 << u"Connection refused"_s;
    QTest::newRow("10071") << 10071 << u"Too many levels of remote in path"_s;
    QTest::newRow("10091") << 10091 << u"Network sub-system is unusable"_s;
    QTest::newRow("11001") << 11001 << u"Host not found"_s;
    QTest::newRow("11004") << 11004 << u"No Data"_s;
    QTest::newRow("gap 10072") << 10072 << u"Not a WinSock error"_s;
    QTest::newRow("negative") << -1 << u"Not a WinSock error"_s;
    QTest::newRow("past the end") << 11005 << u"Not a WinSock error"_s;
}

void TestHttpParsing::socketErrorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(SocketErrorText(code), text);
}

QTEST_GUILESS_MAIN(TestHttpParsing)
#include "tst_http_parsing.moc"
