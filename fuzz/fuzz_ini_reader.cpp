// Language packs and the update answer's INI text: any bytes give a text no
// longer than the limit, or the default.
#include "core/text/IniReader.h"
#include "FuzzInput.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes = Bytes(data, size);
    static const QString Default = QStringLiteral("(default)");
    const struct {
        const char *section;
        const char *key;
    } queries[] = {{"Language", "sMex3"}, {"Update", "Version"}, {"FrmSettings", "Label1.Caption"}, {"", ""}};
    for (const auto &query : queries) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const QString value = ReadIniString(buffer, QString::fromLatin1(query.section),
                                            QString::fromLatin1(query.key), Default);
        FUZZ_REQUIRE(value == Default || value.size() <= IniTextLimit);
    }
    return 0;
}
