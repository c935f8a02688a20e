/*
 * Builds a job's file names by joining text, without creating any file. Titles are cut by their
 * UTF-8 size at whole visible characters, after room is set aside for the dots, tag and extension
 * that follow. The folders passed in must end with a separator, since names are appended to them
 * directly.
 */
#include "core/job/JobFileNames.h"

#include "core/encoder/OutputProfiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// RemoveRecordedPartials in JobFolder.cpp deletes only names whose tag is exactly six of a-z and
// 0-9, so this length and RandomTag's letters must keep to that pattern.
constexpr int PartialTagLength = 6;

qsizetype LongestExtension()
{
    qsizetype longest = 0;
    for (const OutputProfile &profile : OutputProfiles())
        longest = std::max(longest, profile.extension.size());
    return longest;
}

// What the longest name adds to the title: ".<title>.<tag>.<extension>".
qsizetype LongestAddition()
{
    // The 3 is for the dots: an extension of 4 letters makes 3 + 6 + 4 = 13, leaving 242 bytes of
    // 255.
    return 3 + PartialTagLength + LongestExtension();
}

QString RandomTag()
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString tag;
    for (int i = 0; i < PartialTagLength; ++i)
        tag += letters.at(QRandomGenerator::global()->bounded(static_cast<int>(letters.size())));
    return tag;
}

} // namespace

// UTF-8, never QFile::encodeName: that is the ANSI code page on Windows,
// where a CJK letter or an emoji would count as one byte.
QString ShortenToEncodedBytes(const QString &text, qsizetype maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    // With room for 7 bytes, three CJK letters of 3 bytes each are cut to two, 6 bytes. When even
    // the first character is too big, the result is empty.
    for (qsizetype end = boundaries.toNextBoundary(); end > 0; end = boundaries.toNextBoundary()) {
        if (text.left(end).toUtf8().size() > maxBytes)
            break;
        fits = end;
    }
    return text.left(fits);
}

QString TitleThatFits(const QString &title, qsizetype maxNameBytes)
{
    // The floor of 1 keeps the limit positive when the additions alone use up the name.
    const QString shortened = ShortenToEncodedBytes(title, std::max<qsizetype>(maxNameBytes - LongestAddition(), 1));
    // A cut may leave blanks at the end, which some file systems drop; the
    // start of the title stays as it is, cut or not.
    if (shortened.size() == title.size())
        return shortened;
    qsizetype end = shortened.size();
    while (end > 0 && shortened[end - 1].isSpace())
        --end;
    return shortened.left(end);
}

QString FreeResultName(const QString &folder, const QString &title, const QString &extension, qsizetype maxNameBytes,
                       const std::function<bool(const QString &path)> &taken)
{
    const QString fitted = TitleThatFits(title, maxNameBytes);
    const auto path = [&](const QString &name) { return folder + name + QLatin1Char('.') + extension; };
    if (!taken(path(fitted)))
        return fitted;
    for (int number = 2;; ++number) {
        const QString suffix = QStringLiteral(" (%1)").arg(number);
        const QString name = TitleThatFits(title, maxNameBytes - suffix.size()) + suffix;
        // The plain name is refused only by taken, so an existing file may be replaced under it; a
        // numbered name must also not exist yet.
        if (!taken(path(name)) && !QFileInfo::exists(path(name)))
            return name;
    }
}

QString PartialOutputPath(const QString &folder, const QString &title, const QString &extension)
{
    return folder + QLatin1Char('.') + title + QLatin1Char('.') + RandomTag() + QLatin1Char('.') + extension;
}

// The streams' order decides the names: of two, the video must come first.
QString FetchedStreamPath(const QString &jobFolder, const QString &title, qsizetype index, qsizetype count)
{
    const QString kind = count == 1 ? QString() : index == 0 ? QStringLiteral(".video") : QStringLiteral(".audio");
    return jobFolder + title + kind + QStringLiteral(".flv");
}

QString SubtitledPath(const QString &partial)
{
    return partial + QStringLiteral(".subtitled");
}
