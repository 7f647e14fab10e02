#pragma once
// The program's command line: --help, --version and an ftp:// or ftps://
// address to open. Pure, so that every argument a desktop or a user may hand
// over can be tested by table.

#include <QByteArray>
#include <QString>
#include <QStringList>

// An address from the command line or a link, checked and decoded as a browser
// writes it (percent escapes in every part).
struct FtpAddress {
    QString host;          // without brackets for IPv6
    int port = 21;
    bool implicitTls = false;  // ftps://
    QString user;          // empty: anonymous
    QString password;
    bool hasPassword = false;
    QByteArray path = "/";     // the server's bytes (UTF-8), with its leading "/"

    // The path names a folder (empty, or ending in "/"): log in and list it.
    bool NamesFolder() const { return path.endsWith('/'); }
    // The address in the engine's form (ftp://user:password@host:port/path),
    // for downloading the file it names.
    QByteArray EngineUrl() const;
};

// Nullopt-like: `error` says what is wrong ("" when the address is good).
FtpAddress ParseFtpAddress(const QString &text, QString *error);

struct CommandLine {
    bool exitNow = false;  // --help, --version or a bad argument: print and end
    int exitCode = 0;
    QString output;        // for stdout (or stderr when exitCode != 0)
    QString address;       // the address argument, as given
};

// Works before any application object exists: --help and --version need no display.
CommandLine ParseCommandLine(const QStringList &arguments, const QString &version);
