/*
 * Turns a map of settings into text and back, one line per value. Names and texts are escaped so
 * that line breaks and the separators inside them cannot split a line wrongly; ParseLine undoes
 * this with the same escapes. Reading is lenient: comments, empty lines and lines that do not
 * parse are skipped, while a value of an unknown type is kept with its type name so that it can be
 * written out again.
 */
#include "platform/RegistryStoreFormat.h"

#include <charconv>
#include <sstream>

namespace registry {

namespace {

// Starts with "#", so ParseStore skips it, and ends its own line.
const char *const Header = "# Quarrivale settings: one value per line, name=type:data\n";

// A colon needs no escape: the type ends at the first colon after the separating "=", and later
// ones belong to the data.
std::string Escape(const std::string &raw)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative, which would pass the c < 0x20
    // test below.
    for (unsigned char c : raw) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '=':
            out += "\\=";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Two digits, high half first: byte 0x1B becomes \x1B.
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Unescapes text up to (not including) the first unescaped stop character.
// Returns false on a broken escape.
bool Unescape(const std::string &text, std::size_t &pos, char stop, std::string &out)
{
    while (pos < text.size()) {
        const char c = text[pos];
        // pos stays on the stop character; the caller steps over it.
        if (c == stop)
            return true;
        ++pos;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= text.size())
            return false;
        const char e = text[pos++];
        switch (e) {
        case '\\':
            out += '\\';
            break;
        case '=':
            out += '=';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            // Both digits must be there: a text that ends in "\x4" is broken.
            if (pos + 2 > text.size())
                return false;
            const int high = HexDigit(text[pos]), low = HexDigit(text[pos + 1]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    // Running out of text is a success only for '\0', which means "read to the end". A name
    // without its "=" fails here.
    return stop == '\0';
}

const char *TypeName(ValueType type)
{
    switch (type) {
    case ValueType::String:
        return "sz";
    case ValueType::ExpandString:
        return "expand_sz";
    case ValueType::DWord:
        return "dword";
    case ValueType::Other:
        break;
    }
    return "other";
}

// Takes decimal numbers from -2147483648 to 4294967295, so both signed and unsigned spellings are
// read. The upper half wraps: 4294967295 gives -1, which FormatStore writes back as "-1". Anything
// left after the digits is refused, and number is then unchanged.
bool ParseDWord(const std::string &data, std::int32_t &number)
{
    std::int64_t wide = 0;
    const char *begin = data.data(), *end = data.data() + data.size();
    const auto [ptr, ec] = std::from_chars(begin, end, wide);
    if (ec != std::errc() || ptr != end || data.empty())
        return false;
    if (wide < INT32_MIN || wide > UINT32_MAX)
        return false;
    number = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
    return true;
}

// For "a\=b=dword:5" the name is "a=b", the type "dword" and the number 5. False for an empty
// name, a missing "=" or colon, or a broken escape.
bool ParseLine(const std::string &line, std::string &name, Value &value)
{
    std::size_t pos = 0;
    if (!Unescape(line, pos, '=', name) || pos >= line.size() || name.empty())
        return false;
    ++pos; // '='
    const std::size_t colon = line.find(':', pos);
    if (colon == std::string::npos)
        return false;
    const std::string type = line.substr(pos, colon - pos);
    pos = colon + 1;
    std::string data;
    if (!Unescape(line, pos, '\0', data))
        return false;
    if (type == "sz" || type == "expand_sz") {
        value.type = type == "sz" ? ValueType::String : ValueType::ExpandString;
        value.text = data;
    } else if (type == "dword" && ParseDWord(data, value.number)) {
        value.type = ValueType::DWord;
    } else {
        // A dword that is no valid number lands here too: "dword:abc" keeps the type "dword" and
        // the text "abc", so it is written back as it was found.
        value.type = ValueType::Other;
        value.otherType = type;
        value.text = data;
    }
    return true;
}

} // namespace

std::string FormatStore(const ValueMap &values)
{
    std::string out = Header;
    for (const auto &[name, value] : values) {
        // A line that starts with "#" is a comment; such a name starts escaped.
        const std::string escapedName = Escape(name);
        // The name "#a" is written as "\x23a"; Unescape turns 2 * 16 + 3 = 35 back into "#".
        out += escapedName.starts_with('#') ? "\\x23" + escapedName.substr(1) : escapedName;
        out += '=';
        // The type name goes out unescaped, as ParseLine reads it.
        out += value.type == ValueType::Other ? value.otherType : TypeName(value.type);
        out += ':';
        out += value.type == ValueType::DWord ? std::to_string(value.number) : Escape(value.text);
        out += '\n';
    }
    return out;
}

ValueMap ParseStore(const std::string &text)
{
    ValueMap values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Lets a file with Windows line ends be read. A carriage return that belongs to a value is
        // written as the escape \r, so it is not cut off here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string name;
        Value value;
        // When a name occurs twice, the later line wins.
        if (ParseLine(line, name, value))
            values[name] = value;
    }
    return values;
}

} // namespace registry
