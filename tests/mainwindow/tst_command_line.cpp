// The command line and the addresses a desktop hands over: what is opened,
// and what is refused before anything reaches a server.

#include "mainwindow/command_line.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void arguments_data();
    void arguments();
};

void TestCommandLine::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed");  // "host|port|tls|user|password?|path" or "error"

    QTest::newRow("bare host") << u"ftp://ftp.example.org"_s << u"ftp.example.org|21|0|||/"_s;
    QTest::newRow("login and folder") << u"ftp://me:s%40cret@host:2121/pub/"_s << u"host|2121|0|me|s@cret|/pub/"_s;
    QTest::newRow("user without password") << u"FTP://me@host/a.txt"_s << u"host|21|0|me|?|/a.txt"_s;
    QTest::newRow("empty password") << u"ftp://me:@host/"_s << u"host|21|0|me||/"_s;
    QTest::newRow("ftps takes 990") << u"ftps://host/"_s << u"host|990|1|||/"_s;
    QTest::newRow("IPv6 literal") << u"ftp://[::1]:2121/x/"_s << u"::1|2121|0|||/x/"_s;
    QTest::newRow("percent-encoded UTF-8 path") << u"ftp://host/%E4%B8%AD.txt"_s << u"host|21|0|||/中.txt"_s;
    QTest::newRow("CR LF typed") << u"ftp://host/a\r\nDELE b"_s << u"error"_s;
    QTest::newRow("CR LF escaped") << u"ftp://host/a%0d%0aDELE%20b"_s << u"error"_s;
    QTest::newRow("NUL escaped in password") << u"ftp://u:p%00@host/"_s << u"error"_s;
    QTest::newRow("absurd port") << u"ftp://host:99999999999/"_s << u"error"_s;
    QTest::newRow("port zero") << u"ftp://host:0/"_s << u"error"_s;
    QTest::newRow("letters for a port") << u"ftp://host:ab/"_s << u"error"_s;
    QTest::newRow("other scheme") << u"http://host/"_s << u"error"_s;
    QTest::newRow("no host") << u"ftp:///pub/"_s << u"error"_s;
    QTest::newRow("bad IPv6") << u"ftp://[::1/"_s << u"error"_s;
}

void TestCommandLine::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QString error;
    const FtpAddress address = ParseFtpAddress(text, &error);
    if (parsed == u"error") {
        QVERIFY2(!error.isEmpty(), qPrintable(address.host));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString password = address.hasPassword ? address.password : u"?"_s;
    QCOMPARE(u"%1|%2|%3|%4|%5|%6"_s.arg(address.host)
                 .arg(address.port)
                 .arg(int(address.implicitTls))
                 .arg(address.user, address.user.isEmpty() ? QString() : password, QString::fromUtf8(address.path)),
             parsed);
}

void TestCommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");  // -1: runs
    QTest::addColumn<QString>("output");

    QTest::newRow("none") << QStringList{u"tarvo"_s} << -1 << QString();
    QTest::newRow("address") << QStringList{u"tarvo"_s, u"ftp://h/"_s} << -1 << QString();
    QTest::newRow("version") << QStringList{u"tarvo"_s, u"--version"_s} << 0 << u"Tarvo 9.9"_s;
    QTest::newRow("help") << QStringList{u"tarvo"_s, u"-h"_s} << 0 << u"Usage: tarvo"_s;
    QTest::newRow("unknown option") << QStringList{u"tarvo"_s, u"--bogus"_s} << 2 << u"bogus"_s;
    QTest::newRow("two addresses") << QStringList{u"tarvo"_s, u"ftp://a/"_s, u"ftp://b/"_s} << 2 << u"一个"_s;
    QTest::newRow("bad address") << QStringList{u"tarvo"_s, u"ftp://h:70000/"_s} << 2 << u"端口"_s;
}

void TestCommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    const CommandLine command = ParseCommandLine(arguments, u"9.9"_s);
    QCOMPARE(command.exitNow, exitCode >= 0);
    if (exitCode >= 0) {
        QCOMPARE(command.exitCode, exitCode);
        QVERIFY2(command.output.contains(output), qPrintable(command.output));
    } else {
        QCOMPARE(command.address, arguments.value(1));
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
