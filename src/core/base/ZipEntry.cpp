/*
 * Extracts one named file from a ZIP archive into a device. The end record leads to the central
 * directory, the directory entry gives sizes, checksum and local header, and that header tells
 * where the data starts. The data is then copied or inflated in chunks through one writer, which
 * counts and checksums it. Offsets and sizes from the archive are checked before they are used,
 * and every failure ends in false.
 */
#include "core/base/ZipEntry.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <zlib.h>

namespace {

constexpr quint32 EndOfDirectorySignature = 0x06054b50;
constexpr quint32 DirectoryEntrySignature = 0x02014b50;
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr qint64 EndOfDirectorySize = 22;
constexpr qint64 LongestComment = 0xffff;
// A release archive lists a few files; a directory beyond this is no such archive.
constexpr qint64 LargestDirectory = 16 * 1024 * 1024;
constexpr qint64 InflateChunkSize = 256 * 1024;

// Reads up to four bytes, lowest first: 50 4b 05 06 gives 0x06054b50. The caller makes sure that
// they lie inside the array.
quint32 Little(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Can return fewer bytes than asked for, at the end of the file or on an error, so callers compare
// the size.
QByteArray ReadAt(QIODevice &device, qint64 at, qint64 size)
{
    if (at < 0 || size < 0 || !device.seek(at))
        return {};
    return device.read(size);
}

struct Entry {
    quint32 method = 0;
    quint32 crc = 0;
    qint64 compressedSize = 0;
    qint64 size = 0;
    qint64 localHeader = 0;
};

// Where the central directory is and how large, from its end record.
bool FindDirectory(QIODevice &zip, qint64 &offset, qint64 &size)
{
    const qint64 total = zip.size();
    // The end record is followed by a comment of up to 65535 bytes, so it starts somewhere in the
    // last 65557 bytes.
    const qint64 tailSize = std::min(total, EndOfDirectorySize + LongestComment);
    const QByteArray tail = ReadAt(zip, total - tailSize, tailSize);
    if (tail.size() != tailSize)
        return false;
    // Searched from the end backwards. The signature could also occur inside the comment, so a hit
    // counts only if its own comment length reaches exactly to the end of the file. A file under
    // 22 bytes never enters the loop.
    for (qsizetype at = tail.size() - EndOfDirectorySize; at >= 0; --at) {
        if (Little(tail, at, 4) != EndOfDirectorySignature
            || at + EndOfDirectorySize + Little(tail, at + 20, 2) != tail.size())
            continue;
        // One disk only; the all-ones values mean a ZIP64 record.
        if (Little(tail, at + 4, 2) != 0 || Little(tail, at + 6, 2) != 0)
            return false;
        size = Little(tail, at + 12, 4);
        offset = Little(tail, at + 16, 4);
        return size != 0xffffffff && offset != 0xffffffff && size <= LargestDirectory && offset + size <= total;
    }
    return false;
}

bool FindEntry(QIODevice &zip, const QString &name, Entry &entry)
{
    qint64 offset = 0;
    qint64 size = 0;
    if (!FindDirectory(zip, offset, size))
        return false;
    const QByteArray directory = ReadAt(zip, offset, size);
    if (directory.size() != size)
        return false;
    const QByteArray wanted = name.toUtf8();
    // 46 bytes is the fixed part of an entry; name, extra field and comment follow it. Each step
    // moves on by at least that much, so the loop ends.
    for (qsizetype at = 0; at + 46 <= directory.size();) {
        if (Little(directory, at, 4) != DirectoryEntrySignature)
            return false;
        const qsizetype nameSize = Little(directory, at + 28, 2);
        const qsizetype next = at + 46 + nameSize + Little(directory, at + 30, 2) + Little(directory, at + 32, 2);
        if (next > directory.size())
            return false;
        // Compared byte for byte, so case and folder part must match. The first entry of that name
        // decides, even if it turns out to be unusable.
        if (directory.mid(at + 46, nameSize) == wanted) {
            const bool encrypted = Little(directory, at + 8, 2) & 1;
            entry.method = Little(directory, at + 10, 2);
            entry.crc = Little(directory, at + 16, 4);
            entry.compressedSize = Little(directory, at + 20, 4);
            entry.size = Little(directory, at + 24, 4);
            entry.localHeader = Little(directory, at + 42, 4);
            // Only stored (0) and deflated (8) data can be read here. All ones in a field means
            // that the real value is in a ZIP64 extra field.
            return !encrypted && (entry.method == 0 || entry.method == 8) && entry.compressedSize != 0xffffffff
                && entry.size != 0xffffffff && entry.localHeader != 0xffffffff;
        }
        at = next;
    }
    return false;
}

// Where the entry's data begins, after its local header.
qint64 DataStart(QIODevice &zip, const Entry &entry)
{
    const QByteArray header = ReadAt(zip, entry.localHeader, 30);
    if (header.size() != 30 || Little(header, 0, 4) != LocalHeaderSignature)
        return -1;
    // The lengths are taken from the local header because its extra field may differ from the one
    // in the directory. The caller checks the result against the file's size.
    return entry.localHeader + 30 + Little(header, 26, 2) + Little(header, 28, 2);
}

// Passes data on to the output while keeping its length and CRC-32. It refuses anything beyond the
// size the entry declares, so a stream that inflates to more cannot fill the disk.
class Copy {
public:
    Copy(QIODevice &out, qint64 size) : out_(out), size_(size) {}
    bool Write(const char *data, qint64 size)
    {
        if (written_ + size > size_ || out_.write(data, size) != size)
            return false;
        crc_ = crc32(crc_, reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size));
        written_ += size;
        return true;
    }
    bool Complete(quint32 crc) const { return written_ == size_ && crc_ == crc; }

private:
    QIODevice &out_;
    qint64 size_;
    qint64 written_ = 0;
    uLong crc_ = crc32(0, nullptr, 0);
};

// Expects the device to stand at the start of the data, as Inflate does.
bool CopyStored(QIODevice &zip, const Entry &entry, Copy &copy)
{
    for (qint64 left = entry.compressedSize; left > 0;) {
        const QByteArray chunk = zip.read(std::min(left, InflateChunkSize));
        // An empty read means the archive ended early or failed; without this test the loop would
        // never finish.
        if (chunk.isEmpty() || !copy.Write(chunk.constData(), chunk.size()))
            return false;
        left -= chunk.size();
    }
    return true;
}

bool Inflate(QIODevice &zip, const Entry &entry, Copy &copy)
{
    z_stream stream{};
    // Negative window bits select raw deflate data, as ZIP entries have no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    QByteArray output(InflateChunkSize, Qt::Uninitialized);
    int status = Z_OK;
    for (qint64 left = entry.compressedSize; status == Z_OK;) {
        QByteArray input = zip.read(std::min(left, InflateChunkSize));
        // Also reached when all compressed data is used up without an end mark; status is then
        // still Z_OK, which counts as failure below.
        if (input.isEmpty())
            break;
        left -= input.size();
        stream.next_in = reinterpret_cast<Bytef *>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        // Until this input is used up and zlib holds nothing more back.
        for (;;) {
            stream.next_out = reinterpret_cast<Bytef *>(output.data());
            stream.avail_out = static_cast<uInt>(output.size());
            status = inflate(&stream, Z_NO_FLUSH);
            const qint64 produced = output.size() - stream.avail_out;
            // Happens when the round before filled the output exactly and used the last input:
            // zlib had nothing left to give, which is no error.
            if (status == Z_BUF_ERROR && stream.avail_in == 0 && produced == 0) {
                status = Z_OK; // it needs the next input
                break;
            }
            if ((status != Z_OK && status != Z_STREAM_END) || !copy.Write(output.constData(), produced)) {
                status = Z_DATA_ERROR;
                break;
            }
            // A full output buffer may mean that more is waiting inside zlib, so another round
            // follows even without input.
            if (status == Z_STREAM_END || (stream.avail_in == 0 && stream.avail_out != 0))
                break;
        }
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

} // namespace

bool ExtractZipEntry(QIODevice &zip, const QString &name, QIODevice &out, qint64 maxSize)
{
    Entry entry;
    // Tests the declared size before anything is written; Copy then holds the data to it.
    if (!FindEntry(zip, name, entry) || entry.size > maxSize)
        return false;
    const qint64 start = DataStart(zip, entry);
    if (start < 0 || start + entry.compressedSize > zip.size() || !zip.seek(start))
        return false;
    Copy copy(out, entry.size);
    const bool copied = entry.method == 0 ? CopyStored(zip, entry, copy) : Inflate(zip, entry, copy);
    // The checksum is known only at the end, so out may already hold data when this returns false.
    return copied && copy.Complete(entry.crc);
}
