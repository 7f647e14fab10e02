// Splitting of ftp:// addresses, one row per address.

#include "engine/ftp_url.h"

#include <QTest>

Q_DECLARE_METATYPE(FtpUrl::Status)

class TestUrl : public QObject {
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void rejected_data();
    void rejected();
};

void TestUrl::split_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<bool>("hasUserPart");

    const QByteArray anon = FtpAnonymousPassword;
    QTest::newRow("host only") << QByteArray("ftp://ftp.example.org") << QByteArray("anonymous") << anon
                               << QByteArray("ftp.example.org") << 21 << QByteArray("/") << QByteArray()
                               << false;
    QTest::newRow("port and directory")
        << QByteArray("ftp://host:2121/pub/") << QByteArray("anonymous") << anon << QByteArray("host") << 2121
        << QByteArray("/pub/") << QByteArray() << false;
    QTest::newRow("file in root") << QByteArray("ftp://host/readme.txt") << QByteArray("anonymous") << anon
                                  << QByteArray("host") << 21 << QByteArray("/readme.txt")
                                  << QByteArray("readme.txt") << false;
    QTest::newRow("user and password")
        << QByteArray("ftp://bob:secret@10.0.0.7:21/home/bob/a.tgz") << QByteArray("bob") << QByteArray("secret")
        << QByteArray("10.0.0.7") << 21 << QByteArray("/home/bob/a.tgz") << QByteArray("a.tgz") << true;
    QTest::newRow("two colons: the rest is the password")
        << QByteArray("ftp://bob:se:cr:et@host/") << QByteArray("bob") << QByteArray("se:cr:et")
        << QByteArray("host") << 21 << QByteArray("/") << QByteArray() << true;
    QTest::newRow("empty password") << QByteArray("ftp://bob:@host") << QByteArray("bob") << QByteArray()
                                    << QByteArray("host") << 21 << QByteArray("/") << QByteArray() << true;
    QTest::newRow("upper-case prefix") << QByteArray("FTP://Host/Pub") << QByteArray("anonymous") << anon
                                       << QByteArray("Host") << 21 << QByteArray("/Pub") << QByteArray("Pub")
                                       << false;
    QTest::newRow("mixed-case prefix") << QByteArray("fTp://h/x/") << QByteArray("anonymous") << anon
                                       << QByteArray("h") << 21 << QByteArray("/x/") << QByteArray() << false;
    QTest::newRow("blanks around") << QByteArray("  \tftp://h/a b.txt \r\n") << QByteArray("anonymous") << anon
                                   << QByteArray("h") << 21 << QByteArray("/a b.txt") << QByteArray("a b.txt")
                                   << false;
    QTest::newRow("at sign in a file name is no login")
        << QByteArray("ftp://host/pub/x:y@evil/f") << QByteArray("anonymous") << anon << QByteArray("host") << 21
        << QByteArray("/pub/x:y@evil/f") << QByteArray("f") << false;
    QTest::newRow("last at sign before the host ends the user part")
        << QByteArray("ftp://u:p@w@host/") << QByteArray("u") << QByteArray("p@w") << QByteArray("host") << 21
        << QByteArray("/") << QByteArray() << true;
    QTest::newRow("escaped slash in the password")
        << QByteArray("ftp://u:pa%2Fss@host/") << QByteArray("u") << QByteArray("pa/ss") << QByteArray("host")
        << 21 << QByteArray("/") << QByteArray() << true;
    QTest::newRow("slash in the password")
        << QByteArray("ftp://u:p/w@host/path") << QByteArray("u") << QByteArray("p/w") << QByteArray("host") << 21
        << QByteArray("/path") << QByteArray("path") << true;
    QTest::newRow("slash in the password, port, no path")
        << QByteArray("ftp://u:p/w@host:2121") << QByteArray("u") << QByteArray("p/w") << QByteArray("host")
        << 2121 << QByteArray("/") << QByteArray() << true;
    QTest::newRow("slash in the password, at sign in the path")
        << QByteArray("ftp://u:a/b@host/pub/a@b.txt") << QByteArray("u") << QByteArray("a/b") << QByteArray("host")
        << 21 << QByteArray("/pub/a@b.txt") << QByteArray("a@b.txt") << true;
    QTest::newRow("at sign in a file name after the host")
        << QByteArray("ftp://host/pub/a@b.txt") << QByteArray("anonymous") << anon << QByteArray("host") << 21
        << QByteArray("/pub/a@b.txt") << QByteArray("a@b.txt") << false;
    QTest::newRow("at sign in a path after a port")
        << QByteArray("ftp://host:2121/x:y@z/f") << QByteArray("anonymous") << anon << QByteArray("host") << 2121
        << QByteArray("/x:y@z/f") << QByteArray("f") << false;
    QTest::newRow("digits before the slash are a port, not a password")
        << QByteArray("ftp://u:12/x@host/") << QByteArray("anonymous") << anon << QByteArray("u") << 12
        << QByteArray("/x@host/") << QByteArray() << false;
    QTest::newRow("escapes in user and password")
        << QByteArray("ftp://b%40b%3ax:p%3Aw%25%2f@host/") << QByteArray("b@b:x") << QByteArray("p:w%/")
        << QByteArray("host") << 21 << QByteArray("/") << QByteArray() << true;
    QTest::newRow("escaped GB18030 password")
        << QByteArray("ftp://u:%D6%D0@h/") << QByteArray("u") << QByteArray("\xd6\xd0") << QByteArray("h") << 21
        << QByteArray("/") << QByteArray() << true;
    QTest::newRow("invalid escapes kept")
        << QByteArray("ftp://u%:p%zz%4@h/") << QByteArray("u%") << QByteArray("p%zz%4") << QByteArray("h") << 21
        << QByteArray("/") << QByteArray() << true;
    QTest::newRow("host not decoded") << QByteArray("ftp://u:p@h%41/a%2Fb") << QByteArray("u") << QByteArray("p")
                                      << QByteArray("h%41") << 21 << QByteArray("/a%2Fb") << QByteArray("a%2Fb")
                                      << true;
    QTest::newRow("slash in host part kept in path")
        << QByteArray("ftp://h:990//double//") << QByteArray("anonymous") << anon << QByteArray("h") << 990
        << QByteArray("//double//") << QByteArray() << false;
    QTest::newRow("empty port means 21") << QByteArray("ftp://h:/p") << QByteArray("anonymous") << anon
                                         << QByteArray("h") << 21 << QByteArray("/p") << QByteArray("p") << false;
    QTest::newRow("highest port") << QByteArray("ftp://h:65535") << QByteArray("anonymous") << anon
                                  << QByteArray("h") << 65535 << QByteArray("/") << QByteArray() << false;
    QTest::newRow("GBK bytes kept as they are")
        << QByteArray("ftp://h/\xd6\xd0\xce\xc4/\xce\xc4.txt") << QByteArray("anonymous") << anon
        << QByteArray("h") << 21 << QByteArray("/\xd6\xd0\xce\xc4/\xce\xc4.txt") << QByteArray("\xce\xc4.txt")
        << false;
    QTest::newRow("IPv6 host with login and port")
        << QByteArray("ftp://user:pw@[::1]:2121/path") << QByteArray("user") << QByteArray("pw")
        << QByteArray("::1") << 2121 << QByteArray("/path") << QByteArray("path") << true;
    QTest::newRow("IPv6 host, default port")
        << QByteArray("ftp://[2001:db8::7]/pub/") << QByteArray("anonymous") << anon << QByteArray("2001:db8::7")
        << 21 << QByteArray("/pub/") << QByteArray() << false;
    QTest::newRow("IPv6 host, no path, empty port") << QByteArray("ftp://[::ffff:127.0.0.1]:") << QByteArray("anonymous")
        << anon << QByteArray("::ffff:127.0.0.1") << 21 << QByteArray("/") << QByteArray() << false;
    QTest::newRow("IPv6 host, a:b@c in the path is no login")
        << QByteArray("ftp://[::1]:2121/x:y@z/f") << QByteArray("anonymous") << anon << QByteArray("::1") << 2121
        << QByteArray("/x:y@z/f") << QByteArray("f") << false;
    QTest::newRow("percent escapes not decoded")
        << QByteArray("ftp://h/a%20b") << QByteArray("anonymous") << anon << QByteArray("h") << 21
        << QByteArray("/a%20b") << QByteArray("a%20b") << false;
}

void TestUrl::split()
{
    QFETCH(QByteArray, url);
    const FtpUrl parts = SplitFtpUrl(url);
    QCOMPARE(parts.status, FtpUrl::Ok);
    QTEST(parts.user, "user");
    QTEST(parts.password, "password");
    QTEST(parts.host, "host");
    QTEST(int(parts.port), "port");
    QTEST(parts.path, "path");
    QTEST(parts.fileName, "fileName");
    QTEST(parts.hasUserPart, "hasUserPart");
}

void TestUrl::rejected_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<FtpUrl::Status>("status");

    QTest::newRow("http") << QByteArray("http://host/") << FtpUrl::UnsupportedProtocol;
    QTest::newRow("ftps") << QByteArray("ftps://host/") << FtpUrl::UnsupportedProtocol;
    QTest::newRow("missing slash") << QByteArray("ftp:/host/") << FtpUrl::UnsupportedProtocol;
    QTest::newRow("bare host") << QByteArray("host") << FtpUrl::UnsupportedProtocol;
    QTest::newRow("empty") << QByteArray() << FtpUrl::UnsupportedProtocol;
    QTest::newRow("only blanks") << QByteArray("   ") << FtpUrl::UnsupportedProtocol;
    QTest::newRow("blank inside prefix") << QByteArray("ftp: //host") << FtpUrl::UnsupportedProtocol;
    QTest::newRow("user without colon") << QByteArray("ftp://bob@host/") << FtpUrl::InvalidSyntax;
    QTest::newRow("empty user part") << QByteArray("ftp://@host/") << FtpUrl::InvalidSyntax;
    QTest::newRow("port with letters") << QByteArray("ftp://host:21a/") << FtpUrl::InvalidSyntax;
    QTest::newRow("negative port") << QByteArray("ftp://host:-1/") << FtpUrl::InvalidSyntax;
    QTest::newRow("port zero") << QByteArray("ftp://host:0/") << FtpUrl::InvalidSyntax;
    QTest::newRow("port too large") << QByteArray("ftp://host:65536/") << FtpUrl::InvalidSyntax;
    QTest::newRow("port overflowing int") << QByteArray("ftp://host:99999999999999999999/")
                                          << FtpUrl::InvalidSyntax;
    QTest::newRow("second colon in host") << QByteArray("ftp://host:21:22/") << FtpUrl::InvalidSyntax;
    QTest::newRow("no host") << QByteArray("ftp:///pub/") << FtpUrl::InvalidSyntax;
    QTest::newRow("prefix only") << QByteArray("ftp://") << FtpUrl::InvalidSyntax;
    QTest::newRow("only a port") << QByteArray("ftp://:21/") << FtpUrl::InvalidSyntax;
    QTest::newRow("login but no host") << QByteArray("ftp://u:p@/x") << FtpUrl::InvalidSyntax;
    QTest::newRow("CR LF in path") << QByteArray("ftp://h/a\r\nDELE b") << FtpUrl::InvalidSyntax;
    QTest::newRow("LF in password") << QByteArray("ftp://u:p\nSITE x@h/") << FtpUrl::InvalidSyntax;
    QTest::newRow("NUL in path") << QByteArray("ftp://h/a\0b", 11) << FtpUrl::InvalidSyntax;
    QTest::newRow("escaped CR LF in the password") << QByteArray("ftp://u:p%0D%0ASITE x@h/") << FtpUrl::InvalidSyntax;
    QTest::newRow("escaped LF in the user") << QByteArray("ftp://u%0a:p@h/") << FtpUrl::InvalidSyntax;
    QTest::newRow("escaped NUL in the password") << QByteArray("ftp://u:p%00@h/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 brackets unclosed") << QByteArray("ftp://u:p@[::1:21/x") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 brackets with a name") << QByteArray("ftp://[host]/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 brackets with IPv4") << QByteArray("ftp://[127.0.0.1]/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 brackets empty") << QByteArray("ftp://[]:21/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 garbage after brackets") << QByteArray("ftp://[::1]x/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 bad port") << QByteArray("ftp://[::1]:70000/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 unbracketed") << QByteArray("ftp://::1/") << FtpUrl::InvalidSyntax;
    QTest::newRow("IPv6 literal with garbage") << QByteArray("ftp://[::1::2]/") << FtpUrl::InvalidSyntax;
    QTest::newRow("slash in the password, no host") << QByteArray("ftp://u:p/w@/x") << FtpUrl::InvalidSyntax;
}

void TestUrl::rejected()
{
    QFETCH(QByteArray, url);
    const FtpUrl parts = SplitFtpUrl(url);
    QTEST(parts.status, "status");
    // A rejected address yields nothing that could be used by mistake.
    QVERIFY(parts.host.isEmpty());
    QVERIFY(parts.path.isEmpty());
}

QTEST_GUILESS_MAIN(TestUrl)
#include "tst_url.moc"
