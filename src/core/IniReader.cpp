/*
 * Looks up one key in an INI file by reading it in blocks, so memory use follows the longest line
 * rather than the file size. The first block selects the decoder by its byte order mark; the
 * decoded text is cut into lines, and IniSearch takes them one by one, keeping its section state
 * between calls and telling when reading can stop. The default is returned when the file cannot be
 * opened or no line matched, while a matching key with nothing after its equals sign gives empty
 * text.
 */
#include "core/IniReader.h"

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
    // The size check keeps a lone quote, which is both first and last character, from being cut to
    // a negative length. Just one pair is removed, and only when both ends use the same quote.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        return text.sliced(1, text.size() - 2).toString();
    return text.toString();
}

// The mark itself is not consumed here: the caller has to drop bomLength bytes before decoding.
QStringDecoder DecoderFor(const QByteArray &start, qsizetype &bomLength)
{
    if (start.startsWith("\xFF\xFE")) {
        bomLength = 2;
        return QStringDecoder(QStringDecoder::Utf16LE);
    }
    if (start.startsWith("\xFE\xFF")) {
        bomLength = 2;
        return QStringDecoder(QStringDecoder::Utf16BE);
    }
    if (start.startsWith("\xEF\xBB\xBF")) {
        bomLength = 3;
        return QStringDecoder(QStringDecoder::Utf8);
    }
    bomLength = 0;
    return QStringDecoder(QStringDecoder::System);
}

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
            // The last bracket closes the name, so "[a]b]" names the section "a]b". A line with no
            // closing bracket falls through and is treated like an ordinary line.
            if (close > 0) {
                // The next header ends the matching section for good, so a second section of the
                // same name is not read.
                if (inSection_)
                    return false;
                inSection_ = line.sliced(1, close - 1).compare(section_, Qt::CaseInsensitive) == 0;
                return true;
            }
        }
        if (!inSection_)
            return true;
        // The first equals sign divides the line: "a=b=c" gives key "a" and value "b=c".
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

QString ReadIniString(const QString &filePath, const QString &section, const QString &key,
                      const QString &defaultValue)
{
    if (!QFileInfo(filePath).isFile())
        return defaultValue;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue;

    IniSearch search(section, key);
    QByteArray block = file.read(ReadBlockSize);
    qsizetype bomLength = 0;
    QStringDecoder decoder = DecoderFor(block, bomLength);
    block.remove(0, bomLength);

    // The unfinished line; only the newly decoded part is scanned for a line end,
    // so a file that is one huge line still takes linear time.
    QString pending;
    bool searching = true;
    while (searching && !block.isEmpty()) {
        qsizetype scanFrom = pending.size();
        // The decoder keeps its state between blocks, so a character whose bytes straddle two
        // blocks is completed by the second.
        pending += decoder.decode(block);
        qsizetype lineStart = 0;
        for (qsizetype i = scanFrom; searching && i < pending.size(); ++i) {
            // A CR LF pair ends two lines; the empty one between them matches nothing and does no
            // harm.
            if (pending[i] == u'\n' || pending[i] == u'\r') {
                searching = search.TakeLine(QStringView(pending).sliced(lineStart, i - lineStart));
                lineStart = i + 1;
            }
        }
        pending.remove(0, lineStart);
        if (searching)
            block = file.read(ReadBlockSize);
    }
    // The last line may lack a line end and would otherwise not be looked at.
    if (searching && !pending.isEmpty())
        search.TakeLine(pending);
    return search.Found().value_or(defaultValue);
}
