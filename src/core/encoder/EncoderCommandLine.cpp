/*
 * Reads the line once from left to right, keeping two flags: whether an argument has begun and
 * whether quotes are open. Quotes left open at the end are accepted, and the last argument then
 * takes the rest, blanks included.
 */
#include "core/encoder/EncoderCommandLine.h"

QStringList SplitCommandLine(const QString &line)
{
    QStringList arguments;
    QString current;
    // inArgument is kept apart from current so that "" still yields an empty argument.
    bool inArgument = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\')) {
            qsizetype backslashes = 0;
            while (i < line.size() && line[i] == QLatin1Char('\\')) {
                ++backslashes;
                ++i;
            }
            if (i < line.size() && line[i] == QLatin1Char('"')) {
                // Three backslashes and a quote give one backslash and a literal quote; two give
                // one backslash, and the quote opens or closes a group.
                current += QString(backslashes / 2, QLatin1Char('\\'));
                if (backslashes % 2 == 1)
                    current += QLatin1Char('"');
                else
                    quoted = !quoted;
            } else {
                current += QString(backslashes, QLatin1Char('\\'));
                // The inner loop stopped one past the backslashes, so stepping back lets the for
                // loop read that character.
                --i;
            }
            inArgument = true;
        } else if (c == QLatin1Char('"')) {
            // Inside quotes, "" stands for one quote and the quotes stay open.
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"');
                ++i;
            } else {
                quoted = !quoted;
            }
            inArgument = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments << current;
    return arguments;
}
