#include "core/text/IniReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

constexpr qint64 ReadBlockSize = 64 * 1024;

bool IsIniBlank(QChar c)
{
    // Ctrl-Z ends old DOS text files and counts as a blank there.
    return c.isSpace() || c == QChar(0x1A);
}

QStringView TrimmedIni(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsIniBlank(text[start]))
        ++start;
    while (end > start && IsIniBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString WithoutEnclosingQuotes(QStringView text)
{
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        return text.sliced(1, text.size() - 2).toString();
    return text.toString();
}

// Windows-1252, the 8-bit code page packs were written in: Latin-1 but for
// the printable characters Windows puts at 0x80 to 0x9F.
QString FromWindows1252(const QByteArray &bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = byte >= 0x80 && byte < 0xA0 ? QChar(high[byte - 0x80]) : QChar(byte);
    }
    return text;
}

// Whether the rest of the file, from here, is UTF-8 throughout.
bool RestIsUtf8(QIODevice &file, QByteArray first)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    for (QByteArray block = std::move(first); !block.isEmpty(); block = file.read(ReadBlockSize)) {
        // Decoding happens when the result is taken.
        const QString ignored = utf8.decode(block);
        if (utf8.hasError())
            return false;
    }
    return !utf8.hasError();
}

// Turns the file's blocks into text: by its byte-order mark, else as UTF-8
// when all of it is, else as Windows-1252.
class PackDecoder {
public:
    PackDecoder(QIODevice &file, QByteArray &start)
    {
        qsizetype bomLength = 0;
        if (start.startsWith("\xFF\xFE")) {
            bomLength = 2;
            decoder_ = QStringDecoder(QStringDecoder::Utf16LE);
        } else if (start.startsWith("\xFE\xFF")) {
            bomLength = 2;
            decoder_ = QStringDecoder(QStringDecoder::Utf16BE);
        } else if (start.startsWith("\xEF\xBB\xBF")) {
            bomLength = 3;
            decoder_ = QStringDecoder(QStringDecoder::Utf8);
        } else {
            const qint64 here = file.pos();
            windows1252_ = !RestIsUtf8(file, start);
            file.seek(here);
            if (!windows1252_)
                decoder_ = QStringDecoder(QStringDecoder::Utf8);
        }
        start.remove(0, bomLength);
    }

    QString Decode(const QByteArray &block) { return windows1252_ ? FromWindows1252(block) : decoder_.decode(block); }

private:
    QStringDecoder decoder_;
    bool windows1252_ = false;
};

// Follows the file line by line and remembers the first matching key of the
// first matching section.
class IniSearch {
public:
    IniSearch(const QString &section, const QString &key) : section_(section), key_(key) {}

    // Returns false once nothing later in the file can change the answer.
    bool TakeLine(QStringView rawLine)
    {
        const QStringView line = TrimmedIni(rawLine);
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            if (close > 0) {
                if (inSection_)
                    return false;
                inSection_ = line.sliced(1, close - 1).compare(section_, Qt::CaseInsensitive) == 0;
                return true;
            }
        }
        if (!inSection_)
            return true;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            return true;
        if (TrimmedIni(line.first(equals)).compare(key_, Qt::CaseInsensitive) != 0)
            return true;
        found_ = WithoutEnclosingQuotes(TrimmedIni(line.sliced(equals + 1))).left(IniTextLimit);
        return false;
    }

    const std::optional<QString> &Found() const { return found_; }

private:
    QString section_;
    QString key_;
    bool inSection_ = false;
    std::optional<QString> found_;
};

} // namespace

QString ReadIniString(const QString &filePath, const QString &section, const QString &key, const QString &defaultValue)
{
    if (!QFileInfo(filePath).isFile())
        return defaultValue;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;
    return ReadIniString(file, section, key, defaultValue);
}

QString ReadIniString(QIODevice &file, const QString &section, const QString &key, const QString &defaultValue)
{
    IniSearch search(section, key);
    QByteArray block = file.read(ReadBlockSize);
    PackDecoder decoder(file, block);

    // The unfinished line; only the newly decoded part is scanned for a line end,
    // so a file that is one huge line still takes linear time.
    QString pending;
    bool searching = true;
    while (searching && !block.isEmpty()) {
        qsizetype scanFrom = pending.size();
        pending += decoder.Decode(block);
        qsizetype lineStart = 0;
        for (qsizetype i = scanFrom; searching && i < pending.size(); ++i) {
            if (pending[i] == u'\n' || pending[i] == u'\r') {
                searching = search.TakeLine(QStringView(pending).sliced(lineStart, i - lineStart));
                lineStart = i + 1;
            }
        }
        pending.remove(0, lineStart);
        if (searching)
            block = file.read(ReadBlockSize);
    }
    if (searching && !pending.isEmpty())
        search.TakeLine(pending);
    return search.Found().value_or(defaultValue);
}
