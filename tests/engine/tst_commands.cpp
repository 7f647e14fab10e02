// Remote commands, SITE CHMOD sequencing, refused names and ftp:// addresses
// against the scripted peer: exact transcripts, events in order, and files
// where they land.

#include "engine/ftp.h"
#include "engine/ftp_url.h"
#include "platform/codepage.h"
#include "scripted_ftp_peer.h"
#include "tst_commands_probe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Reply;
using testsupport::ScriptedFtpPeer;
using testsupport::Transfer;

namespace {

const QString Ready = QStringLiteral("ready");
const QString Denied = QStringLiteral("info 16 Access denied or file not found");

QString Info(FtpInfo info, const char *text)
{
    return QStringLiteral("info %1 %2").arg(int(info)).arg(QString::fromUtf8(text));
}

// The commands the peer received after the first `skip` ones.
QByteArrayList CommandsAfter(const ScriptedFtpPeer &peer, qsizetype skip)
{
    return peer.Commands().mid(skip);
}

}  // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void singleCommands_data();
    void singleCommands();
    void rename_data();
    void rename();
    void notConnectedOrBusy();
    void changeMode_data();
    void changeMode();
    void changeModeHoldsNextOperation();
    void changeModeHoldAfterLostConnection();
    void unsafeNames_data();
    void unsafeNames();
    void badUrls_data();
    void badUrls();
    void urlLogin_data();
    void urlLogin();
    void urlSameSite();
    void urlOtherLogin();
    void urlDuringLogin_data();
    void urlDuringLogin();
    void urlLoginFails_data();
    void urlLoginFails();
    void urlFile_data();
    void urlFile();
    void urlFileAskedForLocalName();
    void currentUrl_data();
    void currentUrl();

private:
    // A peer, an engine logged in to it, and the number of commands the login took.
    struct Session {
        ScriptedFtpPeer peer;
        TMFtp ftp;
        EngineProbe probe{ftp};
        qsizetype loginCommands = 0;
    };
    bool LogIn(Session &session, const QByteArray &user = "u", const QByteArray &password = "p");
};

bool TestCommands::LogIn(Session &s, const QByteArray &user, const QByteArray &password)
{
    if (!s.peer.Listen())
        return false;
    if (!s.probe.Login(s.peer.Host(), s.peer.Port(), user, password))
        return false;
    s.loginCommands = s.peer.Commands().size();
    s.probe.Clear();
    return true;
}

// ---------------------------------------------------------------- single commands

void TestCommands::singleCommands_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QByteArray>("directory");  // CurrentDirectory afterwards

    const QByteArray mkd550 = "550 Create directory operation failed.\r\n";
    QTest::newRow("MKD 257") << QByteArray("MKD") << QByteArray("new dir") << QByteArray("MKD new dir")
                             << QByteArray("257 \"/new dir\" created\r\n") << QStringLiteral("OnDirectoryCreated")
                             << true << QByteArray("/");
    QTest::newRow("MKD 550") << QByteArray("MKD") << QByteArray("x") << QByteArray("MKD x") << mkd550
                             << QStringLiteral("OnDirectoryCreated") << false << QByteArray("/");
    QTest::newRow("MKD 550 multi-line")
        << QByteArray("MKD") << QByteArray("x") << QByteArray("MKD x")
        << QByteArray("550-Cannot create x:\r\n250 not a reply line\r\n550 Permission denied.\r\n")
        << QStringLiteral("OnDirectoryCreated") << false << QByteArray("/");
    QTest::newRow("MKD 450") << QByteArray("MKD") << QByteArray("x") << QByteArray("MKD x")
                             << QByteArray("450 Busy\r\n") << QStringLiteral("OnDirectoryCreated") << false
                             << QByteArray("/");
    QTest::newRow("RMD 250") << QByteArray("RMD") << QByteArray("old") << QByteArray("RMD old")
                             << QByteArray("250 Removed\r\n") << QStringLiteral("OnDirectoryDeleted") << true
                             << QByteArray("/");
    QTest::newRow("RMD 550") << QByteArray("RMD") << QByteArray("old") << QByteArray("RMD old")
                             << QByteArray("550 Not empty\r\n") << QStringLiteral("OnDirectoryDeleted") << false
                             << QByteArray("/");
    QTest::newRow("DELE 250") << QByteArray("DELE") << QByteArray("a b.txt") << QByteArray("DELE a b.txt")
                              << QByteArray("250 Deleted\r\n") << QStringLiteral("OnFileDeleted") << true
                              << QByteArray("/");
    QTest::newRow("DELE 550") << QByteArray("DELE") << QByteArray("a") << QByteArray("DELE a")
                              << QByteArray("550 No such file\r\n") << QStringLiteral("OnFileDeleted") << false
                              << QByteArray("/");
    QTest::newRow("CWD 250") << QByteArray("CWD") << QByteArray("/pub/\xd6\xd0") << QByteArray("CWD /pub/\xd6\xd0")
                             << QByteArray("250 OK\r\n") << QStringLiteral("OnDirectoryChanged") << true
                             << QByteArray("/pub/\xd6\xd0");
    // A refused CWD still leaves the path that was asked for.
    QTest::newRow("CWD 550") << QByteArray("CWD") << QByteArray("nope") << QByteArray("CWD nope")
                             << QByteArray("550 No such directory\r\n") << QStringLiteral("OnDirectoryChanged")
                             << false << QByteArray("nope");
    QTest::newRow("CDUP 200") << QByteArray("CDUP") << QByteArray() << QByteArray("CDUP")
                              << QByteArray("200 OK\r\n") << QStringLiteral("OnDirectoryChanged") << true
                              << QByteArray("/");
    QTest::newRow("CDUP 550") << QByteArray("CDUP") << QByteArray() << QByteArray("CDUP")
                              << QByteArray("550 At the top\r\n") << QStringLiteral("OnDirectoryChanged") << false
                              << QByteArray("/");
}

void TestCommands::singleCommands()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, event);
    QFETCH(bool, success);

    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    QCOMPARE(s.ftp.CurrentDirectory(), QByteArray("/"));
    s.peer.Queue(command.left(command.indexOf(' ') < 0 ? command.size() : command.indexOf(' ')),
                 Reply::Raw(reply));
    if (operation == "MKD")
        s.ftp.MakeDirectory(argument);
    else if (operation == "RMD")
        s.ftp.RemoveDirectory(argument);
    else if (operation == "DELE")
        s.ftp.DeleteFile(argument);
    else if (operation == "CWD")
        s.ftp.ChangeDirectory(argument);
    else
        s.ftp.ChangeDirectoryUp();
    QVERIFY(s.ftp.Busy());
    QVERIFY2(s.probe.WaitFor(event), qPrintable(s.probe.Dump()));

    QCOMPARE(CommandsAfter(s.peer, s.loginCommands), QByteArrayList{command});
    QStringList expected{Ready, event};
    if (!success)
        expected.prepend(Denied);
    QCOMPARE(s.probe.events, expected);
    QCOMPARE(s.probe.successes, QList<bool>{success});
    QTEST(s.ftp.CurrentDirectory(), "directory");
    QVERIFY(!s.ftp.Busy());
    QVERIFY(s.ftp.Connected);
    QCOMPARE(s.ftp.CurrentReplyState(), ReplyState::Idle);
    QVERIFY(s.probe.SendersOk());
}

void TestCommands::rename_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QByteArray>("fromReply");
    QTest::addColumn<QByteArray>("toReply");
    QTest::addColumn<bool>("rntoSent");
    QTest::addColumn<bool>("success");

    QTest::newRow("file 350 250") << false << QByteArray("350 Ready for RNTO.") << QByteArray("250 Renamed.")
                                  << true << true;
    QTest::newRow("directory 350 250") << true << QByteArray("350 Ready for RNTO.") << QByteArray("250 Renamed.")
                                       << true << true;
    QTest::newRow("file RNFR 550") << false << QByteArray("550 No such file.") << QByteArray() << false << false;
    QTest::newRow("directory RNFR 250 is no go-ahead")
        << true << QByteArray("250 Odd.") << QByteArray() << false << false;
    QTest::newRow("file RNTO 553") << false << QByteArray("350 Ready.") << QByteArray("553 Bad name.") << true
                                   << false;
    QTest::newRow("directory RNTO 350") << true << QByteArray("350 Ready.") << QByteArray("350 Still waiting.")
                                        << true << false;
}

void TestCommands::rename()
{
    QFETCH(bool, directory);
    QFETCH(QByteArray, fromReply);
    QFETCH(QByteArray, toReply);
    QFETCH(bool, rntoSent);
    QFETCH(bool, success);

    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    s.peer.Queue("RNFR", Reply::Raw(fromReply + "\r\n"));
    if (!toReply.isEmpty())
        s.peer.Queue("RNTO", Reply::Raw(toReply + "\r\n"));
    const QString event = directory ? QStringLiteral("OnDirRenamed") : QStringLiteral("OnFileRenamed");
    if (directory)
        s.ftp.RenameDirectory("old name", "new name");
    else
        s.ftp.RenameFile("old name", "new name");
    QVERIFY2(s.probe.WaitFor(event), qPrintable(s.probe.Dump()));

    QByteArrayList expectedCommands{"RNFR old name"};
    if (rntoSent)
        expectedCommands << "RNTO new name";
    QCOMPARE(CommandsAfter(s.peer, s.loginCommands), expectedCommands);
    QStringList expected{Ready, event};
    if (!success)
        expected.prepend(Denied);
    QCOMPARE(s.probe.events, expected);
    QCOMPARE(s.probe.successes, QList<bool>{success});
    QCOMPARE(s.ftp.CurrentOperationKind(), directory ? OperationKind::RenameDirectory : OperationKind::RenameFile);
    QVERIFY(!s.ftp.Busy());
}

void TestCommands::notConnectedOrBusy()
{
    // Not connected: refused with ftpiDisconnected, no event, nothing else.
    TMFtp idle;
    EngineProbe idleProbe(idle);
    idle.MakeDirectory("x");
    idle.RenameFile("a", "b");
    idle.ChangeDirectoryUp();
    QCOMPARE(idleProbe.events, QStringList(3, Info(ftpiDisconnected, "Not connected to the server")));
    QVERIFY(idleProbe.commands.isEmpty());
    // The single commands set their kind before the preamble; rename after it.
    QCOMPARE(idle.CurrentOperationKind(), OperationKind::ChangeDirectoryUp);

    // Busy: the second operation is refused and the first ends normally.
    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    s.peer.Queue("MKD", Reply().Pause(200).Write("257 \"/a\" created\r\n"));
    s.ftp.MakeDirectory("a");
    s.ftp.DeleteFile("b");
    s.ftp.RenameFile("c", "d");
    s.ftp.OpenURL("ftp://elsewhere/", QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated")), qPrintable(s.probe.Dump()));
    const QString busy = Info(ftpiBusy, "当前连接正忙");
    QCOMPARE(s.probe.events, (QStringList{busy, busy, busy, Ready, QStringLiteral("OnDirectoryCreated")}));
    QCOMPARE(s.probe.successes, QList<bool>{true});
    QCOMPARE(CommandsAfter(s.peer, s.loginCommands), QByteArrayList{"MKD a"});
    QCOMPARE(s.ftp.Server(), QStringLiteral("127.0.0.1"));

    // SITE CHMOD as well: its reply state would replace the running one's.
    s.probe.Clear();
    s.peer.Queue("RMD", Reply().Pause(200).Write("550 Not empty.\r\n"));
    s.ftp.RemoveDirectory("r");
    s.ftp.ChangeMode("f", 600);
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryDeleted")), qPrintable(s.probe.Dump()));
    QCOMPARE(s.probe.events, (QStringList{busy, Denied, Ready, QStringLiteral("OnDirectoryDeleted")}));
    QCOMPARE(s.peer.CommandCount("SITE"), 0);
    idle.ChangeMode("f", 600);
    QCOMPARE(idleProbe.events.last(), Info(ftpiDisconnected, "Not connected to the server"));
}

// ---------------------------------------------------------------- SITE CHMOD

void TestCommands::changeMode_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("refused");

    QTest::newRow("200") << QByteArray("200 SITE CHMOD command ok.\r\n") << false;
    QTest::newRow("202 not implemented is no error") << QByteArray("202 Not implemented.\r\n") << false;
    QTest::newRow("500 unknown") << QByteArray("500 Unknown SITE command.\r\n") << true;
    QTest::newRow("550") << QByteArray("550 No such file.\r\n") << true;
    QTest::newRow("550 multi-line") << QByteArray("550-Refused:\r\n550 No such file.\r\n") << true;
    QTest::newRow("450 busy") << QByteArray("450 Try later.\r\n") << true;
}

void TestCommands::changeMode()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, refused);

    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    s.ftp.MakeDirectory("before");
    QVERIFY(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated")));
    s.probe.Clear();

    s.peer.Queue("SITE", Reply::Raw(reply));
    s.ftp.ChangeMode("my file", 755);
    // No preamble: neither Busy nor the kind change.
    QVERIFY(!s.ftp.Busy());
    QCOMPARE(s.ftp.CurrentOperationKind(), OperationKind::MakeDirectory);
    QTRY_COMPARE_WITH_TIMEOUT(s.ftp.CurrentReplyState(), int(ReplyState::Idle), 5000);
    QCOMPARE(CommandsAfter(s.peer, s.loginCommands), (QByteArrayList{"MKD before", "SITE CHMOD 755 my file"}));

    if (refused) {
        // Error 29 as a plain error; the ready notice repeats the last kind's
        // event as a failure, and the session stays.
        QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated")), qPrintable(s.probe.Dump()));
        QCOMPARE(s.probe.events,
                 (QStringList{QStringLiteral("error 29"), Ready, QStringLiteral("OnDirectoryCreated")}));
        QCOMPARE(s.probe.successes, QList<bool>{false});
        s.probe.Clear();
    }
    QVERIFY(s.ftp.Connected);
    // No notice for an accepted SITE; either way the next operation gets its
    // own reply.
    s.peer.Queue("DELE", Reply::Line(550, "No."));
    s.ftp.DeleteFile("f");
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnFileDeleted")), qPrintable(s.probe.Dump()));
    QCOMPARE(s.probe.events, (QStringList{Denied, Ready, QStringLiteral("OnFileDeleted")}));
    QVERIFY(s.ftp.Connected);
    QVERIFY(s.peer.ControlOpen());
}

void TestCommands::changeModeHoldsNextOperation()
{
    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    // SITE answers 200 late; MKD is refused. Read in the wrong state, the
    // SITE's 200 would pass for MKD's answer and report a success.
    s.peer.Queue("SITE CHMOD 644 a", Reply().Pause(300).Write("200 SITE CHMOD command ok.\r\n"));
    s.peer.Queue("SITE CHMOD 600 b", Reply().Pause(100).Write("200 SITE CHMOD command ok.\r\n"));
    s.peer.Queue("MKD", Reply::Line(550, "Exists."));
    s.ftp.ChangeMode("a", 644);
    s.ftp.ChangeMode("b", 600);
    s.ftp.MakeDirectory("d");
    s.ftp.RenameFile("x", "y");  // held too, then refused as busy behind MKD
    QVERIFY(s.probe.events.isEmpty());
    QCOMPARE(s.ftp.CurrentOperationKind(), OperationKind::None);  // nothing started yet
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated")), qPrintable(s.probe.Dump()));
    QCOMPARE(CommandsAfter(s.peer, s.loginCommands),
             (QByteArrayList{"SITE CHMOD 644 a", "SITE CHMOD 600 b", "MKD d"}));
    QCOMPARE(s.probe.events, (QStringList{Info(ftpiBusy, "当前连接正忙"), Denied, Ready,
                                          QStringLiteral("OnDirectoryCreated")}));
    QCOMPARE(s.probe.successes, QList<bool>{false});

    // Once the replies are in, nothing is held any more.
    s.ftp.RemoveDirectory("e");
    QVERIFY(s.ftp.Busy());
    QVERIFY(s.probe.WaitFor(QStringLiteral("OnDirectoryDeleted")));
    QCOMPARE(s.peer.LastCommand(), QByteArray("RMD e"));
}

void TestCommands::changeModeHoldAfterLostConnection()
{
    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    s.peer.On("SITE", Reply::Silent());
    s.ftp.ChangeMode("a", 644);
    s.ftp.MakeDirectory("held");
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.CommandCount("SITE"), 1, 5000);
    s.peer.CloseControl();
    QVERIFY2(s.probe.WaitFor(QStringLiteral("quit")), qPrintable(s.probe.Dump()));
    QVERIFY(!s.ftp.Connected);

    // A new session: the operation held for the old one is not replayed on it,
    // and the new one is not held behind a reply that will never come.
    s.ftp.CloseSocket();
    QVERIFY2(s.probe.Login(s.peer.Host(), s.peer.Port(), "u", "p"), qPrintable(s.probe.Dump()));
    const qsizetype before = s.peer.Commands().size();
    s.ftp.MakeDirectory("fresh");
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated")), qPrintable(s.probe.Dump()));
    QCOMPARE(CommandsAfter(s.peer, before), QByteArrayList{"MKD fresh"});
    QVERIFY(s.ftp.Success());
    QCOMPARE(s.peer.CommandCount("MKD"), 1);
}

// ---------------------------------------------------------------- names with line breaks

void TestCommands::unsafeNames_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("event");

    const QByteArray crlf = "x\r\nDELE important";
    QTest::newRow("MKD CR LF") << QByteArray("MKD") << crlf << QStringLiteral("OnDirectoryCreated");
    QTest::newRow("RMD LF") << QByteArray("RMD") << QByteArray("x\nRMD y") << QStringLiteral("OnDirectoryDeleted");
    QTest::newRow("DELE CR") << QByteArray("DELE") << QByteArray("x\rQUIT") << QStringLiteral("OnFileDeleted");
    QTest::newRow("CWD CR LF") << QByteArray("CWD") << crlf << QStringLiteral("OnDirectoryChanged");
    QTest::newRow("CWD NUL") << QByteArray("CWD") << QByteArray("a\0b", 3) << QStringLiteral("OnDirectoryChanged");
    QTest::newRow("RNFR old name") << QByteArray("RNFR") << crlf << QStringLiteral("OnFileRenamed");
    QTest::newRow("RNTO new name") << QByteArray("RNTO") << crlf << QStringLiteral("OnFileRenamed");
    QTest::newRow("rename directory") << QByteArray("RNDIR") << crlf << QStringLiteral("OnDirRenamed");
    QTest::newRow("SITE CHMOD") << QByteArray("SITE") << crlf << QString();
}

void TestCommands::unsafeNames()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, name);
    QFETCH(QString, event);

    Session s;
    QVERIFY2(LogIn(s), qPrintable(s.probe.Dump()));
    const QByteArray receivedBefore = s.peer.Received();
    const QByteArray directoryBefore = s.ftp.CurrentDirectory();
    if (operation == "MKD")
        s.ftp.MakeDirectory(name);
    else if (operation == "RMD")
        s.ftp.RemoveDirectory(name);
    else if (operation == "DELE")
        s.ftp.DeleteFile(name);
    else if (operation == "CWD")
        s.ftp.ChangeDirectory(name);
    else if (operation == "RNFR")
        s.ftp.RenameFile(name, "fine");
    else if (operation == "RNTO")
        s.ftp.RenameFile("fine", name);
    else if (operation == "RNDIR")
        s.ftp.RenameDirectory(name, "fine");
    else
        s.ftp.ChangeMode(name, 777);

    if (event.isEmpty()) {
        // SITE CHMOD has no completion event: refused at once, nothing posted.
        QCOMPARE(s.probe.events, QStringList{Denied});
        QVERIFY(!s.ftp.Success());
    } else {
        QVERIFY2(s.probe.WaitFor(event), qPrintable(s.probe.Dump()));
        QCOMPARE(s.probe.events, (QStringList{Denied, Ready, event}));
        QCOMPARE(s.probe.successes, QList<bool>{false});
    }
    QVERIFY(s.probe.commands.isEmpty());
    QCOMPARE(s.ftp.CurrentDirectory(), directoryBefore);
    QVERIFY(!s.ftp.Busy());

    // Nothing reached the wire; the next command goes through on its own.
    s.ftp.MakeDirectory("next");
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated"), event == QStringLiteral("OnDirectoryCreated") ? 2 : 1),
             qPrintable(s.probe.Dump()));
    QVERIFY(s.ftp.Success());
    QCOMPARE(s.peer.Received(), receivedBefore + "MKD next\r\n");
}

// ---------------------------------------------------------------- ftp:// addresses

void TestCommands::badUrls_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QString>("text");

    const QString unsupported = QStringLiteral("The protocol is not supported");
    const QString invalid = QStringLiteral("Invalid sytax");
    QTest::newRow("http") << QByteArray("http://127.0.0.1/pub/") << unsupported;
    QTest::newRow("no scheme") << QByteArray("127.0.0.1/pub/") << unsupported;
    QTest::newRow("user part without colon") << QByteArray("ftp://bob@127.0.0.1/") << invalid;
    QTest::newRow("port not a number") << QByteArray("ftp://127.0.0.1:2x1/") << invalid;
    QTest::newRow("port out of range") << QByteArray("ftp://127.0.0.1:70000/") << invalid;
    QTest::newRow("no host") << QByteArray("ftp:///pub/") << invalid;
    QTest::newRow("line break in path") << QByteArray("ftp://127.0.0.1/a\r\nDELE b") << invalid;
}

void TestCommands::badUrls()
{
    QFETCH(QByteArray, url);
    QFETCH(QString, text);

    Session s;
    QVERIFY2(LogIn(s, "keep", "kept"), qPrintable(s.probe.Dump()));
    s.ftp.LocalFile = QStringLiteral("/unchanged");
    s.ftp.OpenURL(url, QStringLiteral("/elsewhere"));
    QCOMPARE(s.probe.events, QStringList{QStringLiteral("info 13 ") + text});
    // Nothing changed and nothing was sent.
    QCOMPARE(s.ftp.Username, QByteArray("keep"));
    QCOMPARE(s.ftp.Server(), QStringLiteral("127.0.0.1"));
    QCOMPARE(s.ftp.Port, s.peer.Port());
    QCOMPARE(s.ftp.LocalFile, QStringLiteral("/unchanged"));
    QVERIFY(s.ftp.ftpfilename2().isEmpty());
    QTest::qWait(50);
    QCOMPARE(s.peer.Commands().size(), s.loginCommands);
    QCOMPARE(s.peer.ConnectionCount(), 1);
    QVERIFY(s.ftp.Connected);
}

void TestCommands::urlLogin_data()
{
    QTest::addColumn<QByteArray>("url");  // "PORT" becomes the peer's port
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("cwd");
    QTest::addColumn<QByteArray>("fileName");

    const QByteArray anonymous = FtpAnonymousPassword;
    QTest::newRow("anonymous with port and folder")
        << QByteArray("ftp://127.0.0.1:PORT/pub/") << QByteArray("anonymous") << anonymous << QByteArray("/pub/")
        << QByteArray();
    QTest::newRow("two colons in the user part")
        << QByteArray("ftp://bob:pa:ss@127.0.0.1:PORT/") << QByteArray("bob") << QByteArray("pa:ss")
        << QByteArray("/") << QByteArray();
    QTest::newRow("no path") << QByteArray("ftp://127.0.0.1:PORT") << QByteArray("anonymous") << anonymous
                             << QByteArray("/") << QByteArray();
    QTest::newRow("upper-case prefix, blanks around")
        << QByteArray("  FTP://Bob:Pw@127.0.0.1:PORT/Pub/  ") << QByteArray("Bob") << QByteArray("Pw")
        << QByteArray("/Pub/") << QByteArray();
    QTest::newRow("mixed-case prefix") << QByteArray("Ftp://127.0.0.1:PORT/a/b/") << QByteArray("anonymous")
                                       << anonymous << QByteArray("/a/b/") << QByteArray();
}

void TestCommands::urlLogin()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, cwd);

    ScriptedFtpPeer peer;
    QVERIFY(peer.Listen());
    TMFtp ftp;
    EngineProbe probe(ftp);
    ftp.InitialDirectory = "/never";  // the address replaces the login's own directory step
    ftp.OpenURL(url.replace("PORT", QByteArray::number(peer.Port())), QString());
    QVERIFY2(probe.WaitFor(QStringLiteral("OnDirectoryChanged"), 1, 8000), qPrintable(probe.Dump()));

    // The login goes straight on with the address: the probe's offset is
    // cleared, then CWD; no initial directory, no PWD, no OnLoggedIn, but the
    // owner still hears that the session is logged in.
    QCOMPARE(peer.Commands(), (QByteArrayList{"USER " + user, "PASS " + password, "SYST", "FEAT", "REST 100", "REST 0",
                                              "CWD " + cwd}));
    QCOMPARE(ftp.Username, user);
    QCOMPARE(ftp.Port, peer.Port());
    QCOMPARE(ftp.Server(), QStringLiteral("127.0.0.1"));
    QCOMPARE(ftp.CurrentDirectory(), cwd);
    QTEST(ftp.ftpfilename2(), "fileName");
    QVERIFY(!probe.events.contains(QStringLiteral("OnLoggedIn")));
    QCOMPARE(probe.events.count(Info(ftpiLoggedIn, "Logged in")), 1);
    QCOMPARE(probe.successes, QList<bool>{true});
    QVERIFY(ftp.Success());
    QVERIFY(!ftp.Busy());
    QCOMPARE(ftp.CurrentReplyState(), ReplyState::Idle);
    QVERIFY(ftp.LoggedIn());  // keep-alive runs for this session
}

void TestCommands::urlSameSite()
{
    Session s;
    QVERIFY2(LogIn(s, "anonymous", FtpAnonymousPassword), qPrintable(s.probe.Dump()));
    const QByteArray site = "ftp://127.0.0.1:" + QByteArray::number(s.peer.Port());

    // A failed operation before: the address's own result is reported.
    s.peer.Queue("MKD", Reply::Line(550, "No."));
    s.ftp.MakeDirectory("x");
    QVERIFY(s.probe.WaitFor(QStringLiteral("OnDirectoryCreated")));
    QVERIFY(!s.ftp.Success());
    s.probe.Clear();

    s.ftp.OpenURL(site + "/pub/", QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged")), qPrintable(s.probe.Dump()));
    QCOMPARE(CommandsAfter(s.peer, s.loginCommands), (QByteArrayList{"MKD x", "CWD /pub/"}));
    QCOMPARE(s.peer.ConnectionCount(), 1);
    QCOMPARE(s.probe.events, (QStringList{Ready, QStringLiteral("OnDirectoryChanged")}));
    QCOMPARE(s.probe.successes, QList<bool>{true});
    QCOMPARE(s.ftp.CurrentURL(), site.left(15) + "/pub/");

    // Without the final "/": CWD tells a folder; the quoted reply names it.
    s.probe.Clear();
    s.peer.Queue("CWD /pub/sub", Reply::Line(250, "\"/pub/sub\" is the current directory."));
    s.ftp.OpenURL(site + "/pub/sub", QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged")), qPrintable(s.probe.Dump()));
    QCOMPARE(s.peer.LastCommand(), QByteArray("CWD /pub/sub"));
    QCOMPARE(s.ftp.CurrentDirectory(), QByteArray("/pub/sub"));
    QCOMPARE(s.ftp.ftpfilename2(), QByteArray("sub"));
    QCOMPARE(s.ftp.CurrentOperationKind(), OperationKind::ChangeDirectory);

    // An unquoted answer: the path itself is the directory.
    s.probe.Clear();
    s.ftp.OpenURL(site + "/other", QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged")), qPrintable(s.probe.Dump()));
    QCOMPARE(s.ftp.CurrentDirectory(), QByteArray("/other"));
    QCOMPARE(s.peer.ConnectionCount(), 1);
    QCOMPARE(s.peer.CommandCount("QUIT"), 0);
}

void TestCommands::urlOtherLogin()
{
    Session s;
    QVERIFY2(LogIn(s, "bob", "one"), qPrintable(s.probe.Dump()));
    s.ftp.ChangeDirectory("/bob");
    QVERIFY(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged")));
    s.probe.Clear();

    s.ftp.OpenURL("ftp://alice:two@127.0.0.1:" + QByteArray::number(s.peer.Port()) + "/data/", QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged"), 2, 8000), qPrintable(s.probe.Dump()));
    // QUIT, the server's close (whose ready notice repeats the last event),
    // a new connection and login, and the address's CWD.
    QCOMPARE(CommandsAfter(s.peer, s.loginCommands),
             (QByteArrayList{"CWD /bob", "QUIT", "USER alice", "PASS two", "SYST", "FEAT", "REST 100", "REST 0",
                             "CWD /data/"}));
    QCOMPARE(s.peer.ConnectionCount(), 2);
    QCOMPARE(s.probe.events,
             (QStringList{Info(ftpiDisconnected, "Disconnected"), Ready, QStringLiteral("OnDirectoryChanged"),
                          QStringLiteral("quit"), Info(ftpiResolving, "127.0.0.1"),
                          Info(ftpiConnecting, "127.0.0.1"), Info(ftpiConnected, "127.0.0.1"),
                          Info(ftpiResumeSupported, "This site can resume broken downloads/uploads"),
                          Info(ftpiLoggedIn, "Logged in"), Ready, QStringLiteral("OnDirectoryChanged")}));
    QCOMPARE(s.ftp.Username, QByteArray("alice"));
    QCOMPARE(s.ftp.CurrentDirectory(), QByteArray("/data/"));
    QVERIFY(s.ftp.Success());
    QVERIFY(s.ftp.Connected);

    // Another port is another site.
    ScriptedFtpPeer second;
    QVERIFY(second.Listen());
    s.probe.Clear();
    s.ftp.OpenURL("ftp://alice:two@127.0.0.1:" + QByteArray::number(second.Port()) + "/x/", QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged"), 2, 8000), qPrintable(s.probe.Dump()));
    QCOMPARE(s.peer.LastCommand(), QByteArray("QUIT"));
    QCOMPARE(second.Commands().last(), QByteArray("CWD /x/"));
    QCOMPARE(s.ftp.Port, second.Port());
}

void TestCommands::urlDuringLogin_data()
{
    QTest::addColumn<QByteArray>("delayed");  // the command whose reply keeps the login waiting
    QTest::addColumn<QByteArray>("reply");    // sent once OpenURL has run
    QTest::addColumn<QByteArray>("user");     // of the address
    QTest::addColumn<int>("connections");

    QTest::newRow("same login, before USER is answered")
        << QByteArray("USER") << QByteArray("331 Password required.\r\n") << QByteArray("u") << 1;
    QTest::newRow("same login, before the probe is answered")
        << QByteArray("REST") << QByteArray("350 Restarting at 100.\r\n") << QByteArray("u") << 1;
    QTest::newRow("same login, after the probe")
        << QByteArray("PWD") << QByteArray("257 \"/\"\r\n") << QByteArray("u") << 2;
    QTest::newRow("other login") << QByteArray("PASS") << QByteArray("230 Logged in.\r\n") << QByteArray("v")
                                 << 2;
}

void TestCommands::urlDuringLogin()
{
    QFETCH(QByteArray, delayed);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, user);
    QFETCH(int, connections);

    ScriptedFtpPeer peer;
    QVERIFY(peer.Listen());
    TMFtp ftp;
    EngineProbe probe(ftp);
    peer.Queue(delayed, Reply::Silent());
    ftp.SetServer(peer.Host());
    ftp.Port = peer.Port();
    ftp.Username = "u";
    ftp.SetPassword("p");
    ftp.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(peer.CommandCount(delayed), 1, 5000);

    // The owner did not wait for OnLoggedIn: the address must still be
    // reached, and no reply of the login may be read as the answer to its CWD.
    ftp.OpenURL("ftp://" + user + ":p@127.0.0.1:" + QByteArray::number(peer.Port()) + "/pub/", QString());
    if (connections == 1)
        peer.Send(reply);  // the login goes on and takes the address over
    QVERIFY2(probe.WaitFor(QStringLiteral("OnDirectoryChanged"), 1, 8000), qPrintable(probe.Dump()));
    QCOMPARE(peer.ConnectionCount(), connections);
    QVERIFY(!probe.events.contains(QStringLiteral("OnLoggedIn")));
    QVERIFY(!probe.events.join(u' ').contains(QStringLiteral("error")));
    const QByteArrayList all = peer.Commands();
    const QByteArrayList lastSession = all.mid(all.lastIndexOf("USER " + user));
    QCOMPARE(lastSession.mid(0, 3), (QByteArrayList{"USER " + user, "PASS p", "SYST"}));
    QCOMPARE(lastSession.mid(lastSession.size() - 3), (QByteArrayList{"REST 100", "REST 0", "CWD /pub/"}));
    QCOMPARE(peer.CommandCount("CWD"), 1);
    QCOMPARE(peer.CommandCount("QUIT"), 0);
    QCOMPARE(ftp.Username, user);
    QCOMPARE(ftp.CurrentDirectory(), QByteArray("/pub/"));
    QVERIFY(ftp.Success());
    QVERIFY(ftp.Connected);
}

void TestCommands::urlLoginFails_data()
{
    QTest::addColumn<int>("failure");  // 0 password refused, 1 greeting refused, 2 port closed
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("quits");

    QTest::newRow("password refused") << 0 << QStringLiteral("error 27") << 1;
    QTest::newRow("greeting refused") << 1 << QStringLiteral("error 26") << 1;
    QTest::newRow("port closed") << 2 << QStringLiteral("error 12") << 2;
}

void TestCommands::urlLoginFails()
{
    QFETCH(int, failure);
    QFETCH(QString, error);
    QFETCH(int, quits);

    ScriptedFtpPeer peer;
    QVERIFY(peer.Listen());
    if (failure == 0)
        peer.On("PASS", Reply::Line(530, "Login incorrect."));
    if (failure == 1)
        peer.SetGreeting(Reply::Line(421, "Too many users."));
    const quint16 port = failure == 2 ? ScriptedFtpPeer::ClosedPort() : peer.Port();
    TMFtp ftp;
    EngineProbe probe(ftp);
    ftp.OpenURL("ftp://u:bad@127.0.0.1:" + QByteArray::number(port) + "/pub/", QString());
    QVERIFY2(probe.WaitFor(QStringLiteral("quit"), quits, 5000), qPrintable(probe.Dump()));

    // The address is given up with its login: no new connection is started
    // behind the owner's back, let alone one after another without end.
    QVERIFY2(!ftp.HasSocket(), qPrintable(probe.Dump()));
    QTest::qWait(300);
    QVERIFY2(!ftp.HasSocket(), qPrintable(probe.Dump()));
    QCOMPARE(probe.Count(error), 1);
    QCOMPARE(probe.Count(QStringLiteral("quit")), quits);
    QCOMPARE(peer.ConnectionCount(), failure == 2 ? 0 : 1);
    QVERIFY(!ftp.Success());

    if (failure != 0)
        return;
    // A later login of the owner's own is an ordinary one, not the old address.
    peer.On("PASS", Reply::Line(230, "Logged in."));
    probe.Clear();
    ftp.SetPassword("good");
    ftp.Connect();
    QVERIFY2(probe.WaitFor(QStringLiteral("OnLoggedIn")), qPrintable(probe.Dump()));
    QCOMPARE(peer.CommandCount("CWD"), 0);
    QCOMPARE(peer.LastCommand(), QByteArray("PWD"));
}

void TestCommands::urlFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<QByteArray>("remoteFile");
    QTest::addColumn<bool>("folderHasSlash");

    QTest::newRow("file in the root") << QByteArray("/file.txt") << QByteArray("/") << QByteArray("file.txt")
                                      << false;
    QTest::newRow("file in a folder, folder with slash")
        << QByteArray("/pub/a b.bin") << QByteArray("/pub/") << QByteArray("a b.bin") << true;
    QTest::newRow("GBK name") << QByteArray("/pub/\xce\xc4.txt") << QByteArray("/pub/")
                              << QByteArray("\xce\xc4.txt") << false;
}

void TestCommands::urlFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, parent);
    QFETCH(QByteArray, remoteFile);
    QFETCH(bool, folderHasSlash);

    QTemporaryDir local;
    QVERIFY(local.isValid());
    Session s;
    QVERIFY2(LogIn(s, "anonymous", FtpAnonymousPassword), qPrintable(s.probe.Dump()));
    s.ftp.Passive = true;
    s.peer.Queue("CWD " + path, Reply::Line(550, "Not a directory."));
    s.peer.SetTransfer("RETR", Transfer::Data("file body\r\n"));
    const QString folder = local.path() + (folderHasSlash ? QStringLiteral("/") : QString());
    s.ftp.OpenURL("ftp://127.0.0.1:" + QByteArray::number(s.peer.Port()) + path, folder);
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnFileReceived")), qPrintable(s.probe.Dump()));

    const QByteArrayList sent = CommandsAfter(s.peer, s.loginCommands);
    QCOMPARE(sent.mid(0, 3), (QByteArrayList{"CWD " + path, "CWD " + parent, "TYPE I"}));
    QCOMPARE(sent.last(), "RETR " + remoteFile);
    QVERIFY(s.ftp.Success());
    QCOMPARE(s.ftp.RemoteFile, remoteFile);
    QCOMPARE(s.ftp.ftpfilename2(), remoteFile);
    const QString localName = local.filePath(platform::DecodeAnsi(remoteFile));
    QCOMPARE(s.ftp.LocalFile, localName);
    QFile file(localName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("file body\r\n"));
    QCOMPARE(QDir(local.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 1);

    // Its folder refused as well: a failed download, no RETR.
    s.probe.Clear();
    const qsizetype before = s.peer.Commands().size();
    s.peer.Queue("CWD /gone/x.bin", Reply::Line(550, "No."));
    s.peer.Queue("CWD /gone/", Reply::Line(550, "No."));
    s.ftp.OpenURL("ftp://127.0.0.1:" + QByteArray::number(s.peer.Port()) + "/gone/x.bin", local.path());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnFileReceived")), qPrintable(s.probe.Dump()));
    QCOMPARE(CommandsAfter(s.peer, before), (QByteArrayList{"CWD /gone/x.bin", "CWD /gone/"}));
    QCOMPARE(s.probe.events, (QStringList{Denied, Ready, QStringLiteral("OnFileReceived")}));
    QCOMPARE(s.probe.successes, QList<bool>{false});
    QVERIFY(!QFile::exists(local.filePath(QStringLiteral("x.bin"))));
    QVERIFY(!s.ftp.Busy());
}

void TestCommands::urlFileAskedForLocalName()
{
    QTemporaryDir local;
    QVERIFY(local.isValid());
    Session s;
    QVERIFY2(LogIn(s, "anonymous", FtpAnonymousPassword), qPrintable(s.probe.Dump()));
    s.ftp.Passive = true;
    s.peer.On("CWD /pub/f.txt", Reply::Line(550, "Not a directory."));
    s.peer.SetTransfer("RETR", Transfer::Data("abc"));
    const QByteArray url = "ftp://127.0.0.1:" + QByteArray::number(s.peer.Port()) + "/pub/f.txt";

    // No local folder: the owner is asked for the file, and it lands there.
    s.probe.localFileAnswer = local.filePath(QStringLiteral("chosen.txt"));
    s.ftp.OpenURL(url, QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnFileReceived")), qPrintable(s.probe.Dump()));
    QCOMPARE(s.probe.events.first(), QStringLiteral("need 4"));
    QVERIFY(s.ftp.Success());
    QFile chosen(local.filePath(QStringLiteral("chosen.txt")));
    QVERIFY(chosen.open(QIODevice::ReadOnly));
    QCOMPARE(chosen.readAll(), QByteArray("abc"));

    // No answer: error 21 and a failed download; nothing is written anywhere,
    // in particular not as "/f.txt" or in the working folder.
    s.probe.Clear();
    s.probe.localFileAnswer.clear();
    const QString workingFolder = QDir::currentPath();
    s.ftp.OpenURL(url, QString());
    QVERIFY2(s.probe.WaitFor(QStringLiteral("OnFileReceived")), qPrintable(s.probe.Dump()));
    QCOMPARE(s.probe.events, (QStringList{QStringLiteral("need 4"), QStringLiteral("error 21"), Ready,
                                          QStringLiteral("OnFileReceived")}));
    QCOMPARE(s.probe.successes, QList<bool>{false});
    QVERIFY(!QFile::exists(QDir(workingFolder).filePath(QStringLiteral("f.txt"))));
    QCOMPARE(s.peer.CommandCount("RETR"), 1);
}

void TestCommands::currentUrl_data()
{
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArray>("url");

    QTest::newRow("root") << QByteArray("/") << QByteArray("ftp://127.0.0.1");
    QTest::newRow("folder") << QByteArray("/pub") << QByteArray("ftp://127.0.0.1/pub/");
    QTest::newRow("folder with slash") << QByteArray("/pub/") << QByteArray("ftp://127.0.0.1/pub/");
    QTest::newRow("deep") << QByteArray("/a/b c/d") << QByteArray("ftp://127.0.0.1/a/b c/d/");
}

void TestCommands::currentUrl()
{
    QFETCH(QByteArray, directory);
    Session s;
    QVERIFY2(LogIn(s, "user", "secret"), qPrintable(s.probe.Dump()));
    s.ftp.ChangeDirectory(directory);
    QVERIFY(s.probe.WaitFor(QStringLiteral("OnDirectoryChanged")));
    // Neither user nor port is part of it.
    QTEST(s.ftp.CurrentURL(), "url");
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
