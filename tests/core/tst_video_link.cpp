/*
 * Checks how pasted or dropped links are recognised and rewritten, how a page's text becomes a
 * title and then a file name, and how the page fetch copes with stalls, redirects, errors and
 * oversized pages. The text rules are table tests: a slot ending in _data fills the rows that the
 * slot of the same name fetches and compares. The fetch tests give a local TestHttpServer a
 * prepared response, call GetVideoTitle or HttpGetText and look at the result or at the recorded
 * request. Before every row init makes a new server and routes web traffic through it as a proxy,
 * so an address of the real service is answered locally.
 */
#include "core/base/Text.h"
#include "core/job/LinkOffer.h"
#include "core/job/VideoLink.h"
#include "core/job/VideoPart.h"
#include "core/net/HttpRequest.h"
#include "core/net/PageFetch.h"
#include "CoreTestSupport.h"
#include "EventDrivenRuns.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
#include <QTimer>

using testsupport::GetVideoTitle;
using testsupport::HttpGetText;
using testsupport::TestHttpServer;

// The server is the state the tests share. It is replaced for every row, so a route or a recorded
// request of one test cannot reach the next.
class VideoLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;

private slots:
    // The times a part of a video is given in: h:mm:ss, m:ss or seconds,
    // each with a fraction; anything else is no time.
    void videoTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("seconds"); // -1: no time
        QTest::newRow("seconds") << "90" << 90.0;
        QTest::newRow("m:ss") << "1:30" << 90.0;
        // 1 * 3600 + 2 * 60 + 3 = 3723.
        QTest::newRow("h:mm:ss") << "1:02:03" << 3723.0;
        QTest::newRow("a fraction") << "0:00:02.5" << 2.5;
        // The comma is read as a decimal sign, not as a separator of fields.
        QTest::newRow("a decimal comma") << "1,25" << 1.25;
        QTest::newRow("blanks around") << "  7 " << 7.0;
        // After a colon the seconds must stay below 60; 1:75 is refused, not carried over to 2:15.
        // A lone number has no such limit, as the 90 above shows.
        QTest::newRow("seconds past a minute") << "1:75" << -1.0;
        // Once hours are given, the minutes are held to the same limit.
        QTest::newRow("minutes past an hour") << "1:75:00" << -1.0;
        QTest::newRow("words") << "abc" << -1.0;
        QTest::newRow("negative") << "-1" << -1.0;
        // An empty field spoils the whole text; it does not count as zero.
        QTest::newRow("an empty field") << "1::2" << -1.0;
        QTest::newRow("nothing") << "" << -1.0;
    }
    // A part keeps the chapters it overlaps, cut to it and counted from its start.
    void chaptersOfAPart()
    {
        const QList<VideoChapter> chapters{
            {0, 10, QStringLiteral("One")}, {10, 20, QStringLiteral("Two")}, {20, 30, QStringLiteral("Three")}};
        // A part left as constructed sets neither start nor end, so the chapters come back
        // unchanged.
        VideoPart part;
        QCOMPARE(ChaptersOfPart(chapters, part), chapters);
        part.from = 15;
        // From 15 on, One (0 to 10) is dropped, Two is cut to 15 to 20 and Three stays 20 to 30.
        // Less the 15 of the start they become 0 to 5 and 5 to 15.
        QCOMPARE(ChaptersOfPart(chapters, part),
                 (QList<VideoChapter>{{0, 5, QStringLiteral("Two")}, {5, 15, QStringLiteral("Three")}}));
        part.to = 20;
        // Three begins exactly where the part ends. Touching is not overlapping, so it is left
        // out.
        QCOMPARE(ChaptersOfPart(chapters, part), (QList<VideoChapter>{{0, 5, QStringLiteral("Two")}}));
    }

    void videoTimes()
    {
        QFETCH(QString, text);
        QFETCH(double, seconds);
        const std::optional<double> read = ParseVideoTime(text);
        // -1 can stand for an empty optional because a negative time is refused. QCOMPARE allows
        // doubles a small relative difference.
        QCOMPARE(read.value_or(-1), seconds);
    }

    // What the address box takes from the clipboard or a drop.
    void offeredLink_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("running");
        // Empty when nothing is to be taken from the offer.
        QTest::addColumn<QString>("taken");
        const QString link = QStringLiteral("https://www.youtube.com/watch?v=abc123DEF45");
        // Must be the same text that offeredLink passes as the last job's link; otherwise the rows
        // below would test a box filled by hand.
        const QString last = QStringLiteral("www.youtube.com/watch?v=LastJob0001");
        QTest::newRow("empty box") << link << "" << false << link;
        QTest::newRow("blanks around it") << "  " + link + "\n"
                                          << "" << false << link;
        QTest::newRow("short link") << "youtu.be/abc123DEF45"
                                    << "" << false << "youtu.be/abc123DEF45";
        QTest::newRow("the last job's link still there") << link << last << false << link;
        // Text that is neither empty nor the last job's link belongs to the person, even a
        // half-typed address, and is not replaced.
        QTest::newRow("typed by the person") << link << "www.youtube.com/watch?v=typ" << false << "";
        QTest::newRow("a job runs") << link << "" << true << "";
        QTest::newRow("already in the box") << last << last << false << "";
        QTest::newRow("another site") << "https://example.com/watch?v=abc"
                                      << "" << false << "";
        QTest::newRow("plain text") << "a shopping list"
                                    << "" << false << "";
        // A repeated link is not a list of two, and it is not reduced to one either: nothing is
        // taken.
        QTest::newRow("the same link on two lines") << link + "\n" + link << "" << false << "";
        const QString other = QStringLiteral("youtu.be/zyx987WVU65");
        // Links that stand one a line are joined by a blank, and the line break at the end adds no
        // empty entry. In such a list the short link is rewritten to the watch form with its id
        // zyx987WVU65, while a short link offered alone keeps its form, as a row above shows.
        QTest::newRow("two links, one a line") << link + "\r\n" + other + "\n"
                                               << "" << false << link + " http://www.youtube.com/watch?v=zyx987WVU65";
        // Both links are valid, but the word between them makes this a sentence and not a list.
        QTest::newRow("two links among words") << link + " and " + other << "" << false << "";
        QTest::newRow("nothing") << ""
                                 << "" << false << "";
    }
    void offeredLink()
    {
        QFETCH(QString, offered);
        QFETCH(QString, box);
        QFETCH(bool, running);
        QFETCH(QString, taken);
        QCOMPARE(OfferedLink(offered, box, QStringLiteral("www.youtube.com/watch?v=LastJob0001"), running), taken);
    }

    void init()
    {
        server = std::make_unique<TestHttpServer>();
        // The watch pages of the service are reached through the system proxy.
        testsupport::RouteWebThrough(server->ProxyAddress());
        // no_proxy lists hosts that are reached directly. A value inherited from the environment
        // could lead requests past the test server.
        qunsetenv("no_proxy");
    }
    void cleanup() { server.reset(); }

    void constantsAgree()
    {
        // Ids are appended straight to the prefix, so it has to end with the open v key.
        QVERIFY(WatchUrlPrefix.endsWith(QStringLiteral("/watch?v=")));
        // The prefix is accepted without any id behind it: acceptance does not ask whether a video
        // is named.
        QVERIFY(IsAcceptedVideoLink(WatchUrlPrefix));
        QVERIFY(IsAcceptedVideoLink(NormaliseVideoLink(ShortLinkHost + QStringLiteral("/abc?t=1"))));
        // The text is pinned to the letter; titleIsFetchedThroughTheProxy checks that it is also
        // what goes out.
        QCOMPARE(BrowserUserAgent,
                 QStringLiteral("Mozilla/5.0 (Windows; U; Windows NT 5.1; en-GB; rv:1.9.2.25) "
                                "Gecko/20111212 Firefox/3.6.25"));
    }

    void normaliseAndAccept_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<bool>("accepted");
        const QString watch = WatchUrlPrefix;
        QTest::newRow("canonical") << "http://www.youtube.com/watch?v=abc"
                                   << "http://www.youtube.com/watch?v=abc" << true;
        // The control character behind the last line break is stripped like the white space around
        // it.
        QTest::newRow("blanks, tabs, line breaks") << " \t\r\nhttp://www.youtube.com/watch?v=abc\r\n\x01"
                                                   << "http://www.youtube.com/watch?v=abc" << true;
        QTest::newRow("short link with query") << "https://youtu.be/dQw4w9WgXcQ?t=42" << watch + "dQw4w9WgXcQ" << true;
        // The id is what stands between the slash and the question mark, less its blanks: " id1 "
        // gives id1.
        QTest::newRow("short link, query, blanks") << "  youtu.be/ id1 ?si=x " << watch + "id1" << true;
        QTest::newRow("short link without query") << "https://youtu.be/dQw4w9WgXcQ" << watch + "dQw4w9WgXcQ" << true;
        QTest::newRow("short link without query, trailing blanks") << "youtu.be/abc \r\n" << watch + "abc" << true;
        // The first question mark ends the id; the second one falls with the query.
        QTest::newRow("short link, second question mark") << "youtu.be/abc?t=1?x" << watch + "abc" << true;
        QTest::newRow("short link host alone") << "youtu.be/" << watch << true;
        // The short host is matched in small letters. In capitals the link is left as pasted and
        // then refused, while the long host passes in capitals, as a row below shows.
        QTest::newRow("short link host in capitals") << "https://YOUTU.BE/abc?t=1"
                                                     << "https://YOUTU.BE/abc?t=1" << false;
        QTest::newRow("www without scheme") << "www.youtube.com/watch?v=abc"
                                            << "http://www.youtube.com/watch?v=abc" << true;
        QTest::newRow("bare domain") << "youtube.com/watch?v=abc"
                                     << "http://youtube.com/watch?v=abc" << true;
        QTest::newRow("https") << "https://www.youtube.com/watch?v=abc"
                               << "https://www.youtube.com/watch?v=abc" << true;
        QTest::newRow("https bare domain") << "https://youtube.com/x"
                                           << "https://youtube.com/x" << true;
        QTest::newRow("capitals") << "HTTPS://WWW.YOUTUBE.COM/WATCH?V=ABC"
                                  << "HTTPS://WWW.YOUTUBE.COM/WATCH?V=ABC" << true;
        QTest::newRow("other top-level domain") << "http://youtube.de/anything"
                                                << "http://youtube.de/anything" << true;
        // ftp does not count as a scheme here. The text is treated like an address without one,
        // gets http in front and is refused in that form.
        QTest::newRow("ftp scheme") << "ftp://www.youtube.com/watch?v=abc"
                                    << "http://ftp://www.youtube.com/watch?v=abc" << false;
        // The mobile host is replaced by www, while the scheme that was pasted stays.
        QTest::newRow("mobile pages are the service's") << "https://m.youtube.com/watch?v=abc"
                                                        << "https://www.youtube.com/watch?v=abc" << true;
        QTest::newRow("and so are its music pages") << "music.youtube.com/playlist?list=PL1"
                                                    << "http://www.youtube.com/playlist?list=PL1" << true;
        // The sub-domain is compared as a whole, so mm is not taken for m.
        QTest::newRow("another sub-domain is not") << "https://mm.youtube.com/watch?v=abc"
                                                   << "https://mm.youtube.com/watch?v=abc" << false;
        // Of the query just the playlist survives: t=3 goes, and list=PL9x is joined with an
        // ampersand because the prefix has already opened a query with v.
        QTest::newRow("short link keeps its playlist")
            << "https://youtu.be/abc?list=PL9x&t=3" << watch + "abc&list=PL9x" << true;
        QTest::newRow("its playlist after other keys")
            << "youtu.be/abc?si=x&list=PL9x" << watch + "abc&list=PL9x" << true;
        // The name has to be followed by a dot, which keeps out hosts that merely begin with the
        // same letters.
        QTest::newRow("domain only as prefix") << "http://youtubevideos.com/x"
                                               << "http://youtubevideos.com/x" << false;
        QTest::newRow("domain without dot") << "http://www.youtube"
                                            << "http://www.youtube" << false;
        // Even an empty text gets a scheme, so an address that is not empty does not prove that
        // there is a link.
        QTest::newRow("empty") << ""
                               << "http://" << false;
    }
    void normaliseAndAccept()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, normalised);
        QFETCH(bool, accepted);
        // The address is filled in for refused links too; the accepted flag is what decides.
        const WatchLink link = ClassifyLink(pasted);
        QCOMPARE(link.address, normalised);
        QCOMPARE(link.accepted, accepted);
    }

    void regexSemantics_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("group1");
        QTest::newRow("case-insensitive") << "ABC"
                                          << "(b)" << true << "B";
        QTest::newRow("dot takes line breaks") << "a\nb"
                                               << "(a.b)" << true << "a\nb";
        // The dot runs across line breaks, but the caret does not match behind one.
        QTest::newRow("caret only at the very start") << "x\nhttp"
                                                      << "^(http)" << false << "";
        // The lazy group stops at the first question mark; a greedy one would give "a?b".
        QTest::newRow("non-greedy") << "a?b?"
                                    << "(.+?)\\?" << true << "a";
        // PCRE's own \s takes the vertical tab, so this row fails if a pattern reaches
        // QRegularExpression unchanged.
        QTest::newRow("\\s is not vertical tab") << "a\x0B-"
                                                 << "a\\s-" << false << "";
        QTest::newRow("\\s takes form feed") << "a\x0C-"
                                             << "(a\\s-)" << true << "a\x0C-";
        // A pattern that cannot be compiled counts as no match and gives an empty group.
        QTest::newRow("broken pattern") << "abc"
                                        << "(" << false << "";
        // The text matches although the group is empty, so an empty group alone does not tell that
        // a match failed.
        QTest::newRow("group that took no part") << "ab"
                                                 << "a(x)?b" << true << "";
    }
    void regexSemantics()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QFETCH(QString, group1);
        QCOMPARE(RegexTest(text, pattern), matches);
        QCOMPARE(RegexGroup(text, pattern, 1), group1);
    }

    void cleanTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cleaned");
        // The quote entity goes as a unit, whatever its case; otherwise the letters quot would
        // stay behind.
        QTest::newRow("quote entity whole") << "&quot;Hi&QUOT;"
                                            << "Hi";
        QTest::newRow("numeric apostrophe") << "Rock &#39;n&#39; Roll"
                                            << "Rock n Roll";
        // Entities are not decoded. The ampersand and the semicolon are removed as characters, and
        // the letters between them stay.
        QTest::newRow("escaped ampersand") << "Tom &amp; Jerry"
                                           << "Tom amp Jerry";
        QTest::newRow("less-than") << "a &lt; b"
                                   << "a lt b";
        QTest::newRow("every removed character") << "a&:?/`\\+}{!,;'@\"|b"
                                                 << "ab";
        // Blanks at the ends stay here; TitleForFileName is the step that trims them.
        QTest::newRow("kept characters, not trimmed") << " *<>%^=[]() "
                                                      << " *<>%^=[]() ";
        // The characters #39 go even without the ampersand and the semicolon around them.
        QTest::newRow("#39 without entity") << "Take #39"
                                            << "Take ";
    }
    void cleanTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, cleaned);
        QCOMPARE(CleanTitle(title), cleaned);
    }

    void titleFromPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "<html><TITLE>My Song - YouTube</title>"
                               << "My Song";
        QTest::newRow("entities") << "<title>Rock &#39;n&#39; Roll &amp; &quot;Blues&quot; - YouTube</title>"
                                  << "Rock n Roll amp Blues";
        // Just one white-space character before the hyphen is cut with the ending: the blank goes,
        // the line break in front of it stays.
        QTest::newRow("multi-line title") << "<title>\nLine one\nline two\n - YouTube</title>"
                                          << "\nLine one\nline two\n";
        QTest::newRow("first end after the first title") << "<title>A - YouTube</title><title>B - YouTube</title>"
                                                         << "A";
        // Without the service's own ending the text is not trusted as a video title, and the fixed
        // replacement is used.
        QTest::newRow("other ending") << "<title>Something - Vimeo</title>"
                                      << "Unknown Video Title";
        QTest::newRow("no title") << "<html><body>nothing</body></html>"
                                  << "Unknown Video Title";
        // Cleaning leaves nothing of this title, which is treated as having none.
        QTest::newRow("only removed characters") << "<title>?!? - YouTube</title>"
                                                 << "Unknown Video Title";
        QTest::newRow("tab and line feed around hyphen") << "<title>Song\t-\nYouTube</title>"
                                                         << "Song";
    }
    void titleFromPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        QCOMPARE(TitleFromPage(page), title);
    }

    void titleForFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("name");
        const QString watch = QStringLiteral("http://www.youtube.com/watch?v=clip01");
        QTest::newRow("plain") << "My Song" << watch << "My Song";
        QTest::newRow("leading dot would hide the file") << ".hidden start" << watch << "hidden start";
        QTest::newRow("dots and blanks in front, blanks behind") << " . .. x y  " << watch << "x y";
        QTest::newRow("dots inside stay") << "a.b..c." << watch << "a.b..c.";
        QTest::newRow("line breaks and tabs part words") << "Line one\nLine\ttwo" << watch << "Line one Line two";
        // The literal is split because a hex escape swallows every hex digit behind it: \x01b
        // would be read as one character.
        QTest::newRow("other control characters go") << QStringLiteral("a\x01"
                                                                       "b\x7F"
                                                                       "c\x1B")
                                                     << watch << "abc";
#ifdef Q_OS_WIN
        // The asterisk goes and the blanks on both sides of it stay, hence two in a row.
        QTest::newRow("characters Windows refuses in names go")
            << "Top 10 <Best> * hits" << watch << "Top 10 Best  hits";
        QTest::newRow("a device's name gets a mark") << "CON" << watch << "CON_";
        QTest::newRow("also in another case, before a dot") << "lpt1.Live" << watch << "lpt1_.Live";
        // Blanks before the dot do not free the name; the mark goes directly behind the device's
        // letters.
        QTest::newRow("also before blanks and a dot") << "Nul .x" << watch << "Nul_ .x";
        QTest::newRow("a longer word is no device") << "Console" << watch << "Console";
        QTest::newRow("COM0 is a device too") << "COM0" << watch << "COM0_";
        QTest::newRow("so is LPT0, before a dot") << "lpt0.x" << watch << "lpt0_.x";
        // Windows also reserves COM and LPT with the superscript digits one, two and three.
        QTest::newRow("and COM with a superscript")
            << QStringLiteral("COM\u00B9.mp3") << watch << QStringLiteral("COM\u00B9_.mp3");
        QTest::newRow("and LPT with a superscript three")
            << QStringLiteral("Lpt\u00B3") << watch << QStringLiteral("Lpt\u00B3_");
        QTest::newRow("a superscript four is no device")
            << QStringLiteral("COM\u2074") << watch << QStringLiteral("COM\u2074");
        QTest::newRow("COM10 is no device") << "COM10" << watch << "COM10";
#else
        QTest::newRow("characters Windows refuses in names stay")
            << "Top 10 <Best> * hits" << watch << "Top 10 <Best> * hits";
        QTest::newRow("device names of Windows are names here") << "CON" << watch << "CON";
#endif
        // U+0085 is a control character, but it parts words like a line break and does not vanish
        // like \x01.
        QTest::newRow("next line parts words") << QStringLiteral("a\u0085b") << watch << "a b";
        QTest::newRow("blanks only: the video's id") << "   " << watch << "clip01";
        QTest::newRow("dots only: the video's id") << "..." << watch << "clip01";
        // %2E%2E decodes to two dots. The id is held to the same rules as a title, nothing is left
        // of it, and the fixed word is used.
        QTest::newRow("id that is no name either") << ""
                                                   << "http://www.youtube.com/watch?v=%2E%2E"
                                                   << "video";
        QTest::newRow("no id in the link") << "\n"
                                           << "http://www.youtube.com/"
                                           << "video";
        // Found by fuzz_video_link: an id that ends in a blank.
        QTest::newRow("id with blanks and controls")
            << QStringLiteral(" \x01 ") << "http://www.youtube.com/watch?v=ab%20"
            << "ab";
    }
    void titleForFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(QString, name);
        QCOMPARE(TitleForFileName(title, link), name);
    }

    // A page that stops sending: no connection once nothing has come for the
    // stall limit (the 30 seconds, shortened here).
    void stalledPageMeansNoConnection_data()
    {
        QTest::addColumn<int>("stallBeforeHeadersMs");
        QTest::addColumn<int>("pauseBetweenPiecesMs");
        // 60 seconds outlast both the shortened stall limit and the 10 seconds checked at the end,
        // so waiting for the server cannot pass the test.
        QTest::newRow("before the answer") << 60000 << 0;
        QTest::newRow("after part of the page") << 0 << 60000;
    }
    void stalledPageMeansNoConnection()
    {
        QFETCH(int, stallBeforeHeadersMs);
        QFETCH(int, pauseBetweenPiecesMs);
        TestHttpServer::Response page;
        page.body = "<html><head><title>Stalled - YouTube</title></head><body>" + QByteArray(5000, 'x');
        // The first 20 bytes hold the three opening tags (19 bytes) and the S of Stalled, so in
        // the second row the fetch stalls with the title begun but not ended.
        page.pieces = {20, 10000};
        page.stallBeforeHeadersMs = stallBeforeHeadersMs;
        page.pauseBetweenPiecesMs = pauseBetweenPiecesMs;
        server->Route(QStringLiteral("/watch?v=abc"), page);
        StallLimitMs() = 1000;
        QElapsedTimer clock;
        clock.start();
        const QString title = GetVideoTitle(QStringLiteral("http://www.youtube.com/watch?v=abc"));
        // Put back before the first check, because a failing QCOMPARE leaves the slot at once and
        // later tests would run with the short limit.
        StallLimitMs() = 30000;
        // An empty title means no connection; a page that arrives without a usable title gives
        // "Unknown Video Title".
        QCOMPARE(title, QString());
        QVERIFY(clock.elapsed() < 10000);
    }

    void cancelledFetchEndsAtOnce()
    {
        TestHttpServer::Response page;
        page.body = "<title>Never - YouTube</title>";
        page.stallBeforeHeadersMs = 60000;
        server->Route(QStringLiteral("/watch?v=abc"), page);
        bool cancelled = false;
        // The timer can fire during the call because the fetch keeps the event loop running while
        // it waits.
        QTimer::singleShot(200, [&cancelled] { cancelled = true; });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(
            GetVideoTitle(QStringLiteral("http://www.youtube.com/watch?v=abc"), [&cancelled] { return cancelled; }),
            QString());
        // The stall limit is 30 seconds here, so an end within 5 seconds comes from the cancel.
        QVERIFY(clock.elapsed() < 5000);
    }

    // The title is near the start: a huge page is read no further than the limit.
    void hugePageIsReadUpToTheLimit()
    {
        TestHttpServer::Response page;
        page.body = "<html><head><title>Huge - YouTube</title></head><body>";
        page.body += QByteArray(64 * 1024 * 1024, 'x');
        server->Route(QStringLiteral("/watch?v=abc"), page);
        const QString text = HttpGetText(QStringLiteral("http://www.youtube.com/watch?v=abc"));
        // Each byte of this page is one character, so the length of the text can be compared with
        // the limit directly.
        QCOMPARE(text.size(), PageSizeLimit);
        QVERIFY(text.startsWith(QStringLiteral("<html><head><title>Huge")));
        // Stopping at the limit is not a failure: the title in the part that was read is still
        // used.
        QCOMPARE(GetVideoTitle(QStringLiteral("http://www.youtube.com/watch?v=abc")), QStringLiteral("Huge"));
    }

    void titleIsFetchedThroughTheProxy()
    {
        TestHttpServer::Response page;
        page.body = "<html><title>Caf\xC3\xA9 &amp; Cr\xC3\xA8me - YouTube</title></html>";
        server->Route(QStringLiteral("/watch?v=abc"), page);
        QCOMPARE(GetVideoTitle(QStringLiteral("http://www.youtube.com/watch?v=abc")), QStringLiteral("Café amp Crème"));
        // value(0) gives an empty request if none came, so the checks below fail without an access
        // out of range.
        const QByteArray request = server->Requests().value(0);
        // The request line holds the whole address, the form used towards a proxy; a direct
        // request would hold just the path.
        QVERIFY(request.startsWith("GET http://www.youtube.com/watch?v=abc HTTP/1.1"));
        QVERIFY(request.contains("User-Agent: " + BrowserUserAgent.toUtf8() + "\r\n"));
        QVERIFY(request.contains("Cache-Control: no-cache"));
    }

    void multiByteCharacterAcrossPiecesIsDecodedWhole()
    {
        TestHttpServer::Response page;
        page.body = QByteArray(1023, 'x') + "\xE2\x82\xAC" + QByteArray(700, 'y'); // euro sign at 1023
        // The euro sign fills bytes 1023 to 1025. The first piece ends after byte 1023 and so
        // holds one of its three bytes; decoding each piece by itself would break the character.
        page.pieces = {1024, 2000};
        page.pauseBetweenPiecesMs = 50;
        server->Route(QStringLiteral("/page"), page);
        const QString text = HttpGetText(server->Url(QStringLiteral("/page")));
        // The 1726 bytes make 1724 characters, since the three bytes of the euro sign become one.
        QCOMPARE(text.size(), 1023 + 1 + 700);
        QCOMPARE(text.at(1023), QChar(0x20AC));
    }

    void errorPageBodyIsReturned()
    {
        TestHttpServer::Response missing;
        missing.status = 404;
        missing.body = "<title>Not here - YouTube</title>";
        server->Route(QStringLiteral("/gone"), missing);
        // An HTTP error is not a failed fetch: the body comes back like that of any other page.
        QCOMPARE(HttpGetText(server->Url(QStringLiteral("/gone"))), QString::fromUtf8(missing.body));
    }

    void redirectsAreFollowed()
    {
        TestHttpServer::Response moved;
        moved.status = 302;
        moved.extraHeaders = {"Location: " + server->Url(QStringLiteral("/there")).toUtf8()};
        TestHttpServer::Response there;
        there.body = "arrived";
        server->Route(QStringLiteral("/here"), moved);
        server->Route(QStringLiteral("/there"), there);
        QCOMPARE(HttpGetText(server->Url(QStringLiteral("/here"))), QStringLiteral("arrived"));
    }

    void nothingFetchedMeansNoConnection_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("empty body") << "http://www.youtube.com/empty";
        QTest::newRow("refused connection") << "http://127.0.0.1:1/watch?v=x";
        // This is also what normalising makes of an empty text.
        QTest::newRow("not an address") << "http://";
    }
    void nothingFetchedMeansNoConnection()
    {
        QFETCH(QString, link);
        server->Route(QStringLiteral("/empty"), TestHttpServer::Response{});
        QCOMPARE(GetVideoTitle(link), QString());
    }

    void windowStaysResponsiveDuringTheFetch()
    {
        TestHttpServer::Response slow;
        slow.body = "<title>Slow - YouTube</title>";
        slow.stallBeforeHeadersMs = 300;
        server->Route(QStringLiteral("/slow"), slow);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(20);
        QCOMPARE(GetVideoTitle(server->Url(QStringLiteral("/slow"))), QStringLiteral("Slow"));
        // 300 ms leave room for about 15 ticks of 20 ms. Five are enough to pass on a slow
        // machine, while a fetch that blocked the event loop would leave none.
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    }
};

QUARRIVALE_CORE_TEST_MAIN(VideoLinkTest)
#include "tst_video_link.moc"
