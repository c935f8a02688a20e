/*
 * Builds a list of steps, one escaped line each, and hands it to a prebuilt helper executable that
 * carries them out. The builder calls gather lines in order, and nothing touches the disk until
 * the program is installed or its bytes are asked for. Installing puts the steps in a file beside
 * a copy of the executable, while the byte form appends them to the executable itself.
 */
#include "FakeProgram.h"

#include "core/base/Paths.h"
#include "CoreTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringEncoder>

#include <stdexcept>

namespace testsupport {

namespace {
// The backslash must be doubled first. Done later, it would also double the backslashes that the
// other replacements add, so a tab would arrive as a backslash and a "t". Escaping keeps a field
// free of the raw tabs and line breaks that separate fields and steps.
QString Escaped(QString field)
{
    return field.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QChar(u'\0'), QLatin1String("\\0"));
}
} // namespace

FakeProgram &FakeProgram::Step(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &field : fields)
        escaped << Escaped(field);
    lines_ << escaped.join(QLatin1Char('\t'));
    return *this;
}

namespace {

QString EscapedBytes(const QByteArray &bytes)
{
    QString escaped;
    for (const char byte : bytes)
        escaped += QStringLiteral("\\x%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0'));
    // The cast keeps a byte from 0x80 up from turning negative where char is signed, so 0xE9
    // becomes "\xe9".
    return escaped;
}

} // namespace

FakeProgram &FakeProgram::OutBytes(const QByteArray &bytes)
{
    // Added directly and not through Step(), whose escaping would double the backslash of each
    // "\x" and turn the bytes into plain text.
    lines_ << QStringLiteral("out\t") + EscapedBytes(bytes);
    return *this;
}

FakeProgram &FakeProgram::ErrAsConsole(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::System);
    lines_ << QStringLiteral("err\t") + EscapedBytes(encoder.encode(text));
    return *this;
}

QString FakeProgram::ProgramPath(const QString &path)
{
#ifdef _WIN32
    return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".exe");
#else
    return path;
#endif
}

QByteArray FakeProgram::StepsText() const
{
    return lines_.join(QLatin1Char('\n')).toUtf8() + '\n';
}

QByteArray FakeProgram::Bytes() const
{
    QFile program(QStringLiteral(QUARRIVALE_FAKE_PROGRAM));
    if (!program.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fake program");
    const QByteArray steps = StepsText();
    // The last line has a fixed length: 11 characters of label, 12 digits and a line break, 24
    // bytes in all. Steps of 57 bytes end with "fake-steps 000000000057", so their start can be
    // found by counting back from the end of the file.
    return program.readAll() + steps + "fake-steps " + QByteArray::number(steps.size()).rightJustified(12, '0') + '\n';
}

QString FakeProgram::InstallAs(const QString &path) const
{
    const QString program = ProgramPath(path);
    QString base = program;
#ifdef _WIN32
    base.chop(4);
#endif
    // Comes first because it also creates the folder that the copy below needs.
    WriteWholeFile(base + QStringLiteral(".steps"), StepsText());
    // QFile::copy() refuses to overwrite, so a program installed earlier at this path has to go
    // first.
    QFile::remove(program);
    if (!QFile::copy(QStringLiteral(QUARRIVALE_FAKE_PROGRAM), program)
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw std::runtime_error("cannot put a fake program in place");
    return program;
}

QString YoutubeDlPidFile()
{
    return GetTempFolder() + QStringLiteral("youtube-dl.pid");
}

QString YoutubeDlArgumentsFile()
{
    return GetTempFolder() + QStringLiteral("youtube-dl-arguments");
}

QString InstallYoutubeDl(const FakeProgram &steps)
{
    // The id and the arguments are written before the given steps, so a test can read them even
    // while those steps sleep or after they exit early.
    return FakeProgram()
        .Write(YoutubeDlPidFile(), QStringLiteral("${pid}\n"))
        .Write(YoutubeDlArgumentsFile(), QStringLiteral("${args}"))
        .Then(steps)
        .InstallAs(GetAppFolder() + QStringLiteral("ytdl/youtube-dl"));
}

QString InstallYoutubeDlGiving(const QJsonObject &description)
{
    return InstallYoutubeDl(
        FakeProgram().Out(QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact)) + u'\n'));
}

QByteArray WatchPage(const QString &title)
{
    return "<html><head><title>" + title.toUtf8() + " - YouTube</title></head><body>video</body></html>";
}

} // namespace testsupport
