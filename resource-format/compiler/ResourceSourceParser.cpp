/*
 * Turns the text of a resource source into a list of named, typed entries with their bytes. Parse
 * first has the whole text cut into tokens, then runs Statement until the end token; Statement
 * takes tokens through Expect and Number, which move one shared position forward. A failed check
 * writes its message through Fail, and the false it returns travels up to Parse. Palette
 * statements add no entry: they fill a table that icon rows look up, so they must come before the
 * icons that use them.
 */
#include "ResourceSourceParser.h"

#include "app/BMessage.h"
#include "format/AppVersionRecord.h"
#include "interface/ColorMap.h"
#include "support/TypeCodes.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// Gives 0 to 15, or -1 for any other character, which the tokenizer tests before it combines two
// digits.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Lowest byte first, whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
void append32(std::vector<uint8>* out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out->push_back(uint8(value >> (8 * i)));
}

} // namespace

// The result is false in every case, so that a caller can report and give up in one return
// statement. A null fError only drops the message.
bool ResourceSourceParser::Fail(int line, const std::string& reason)
{
    if (fError)
        *fError = fFileName + ":" + std::to_string(line) + ": " + reason;
    return false;
}

bool ResourceSourceParser::Tokenize(const std::string& text)
{
    fTokens.clear();
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            line++;
            i++;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            i++;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                i++;
        } else if (c == ';') {
            fTokens.push_back({ TokenKind::semicolon, ";", 0, line });
            i++;
        } else if (c == '"') {
            Token token { TokenKind::string, "", 0, line };
            i++;
            while (true) {
                // A string cannot run over a line end, so a missing quote is reported at its own
                // line instead of swallowing the statements after it.
                if (i >= text.size() || text[i] == '\n')
                    return Fail(token.line, "unterminated string");
                char s = text[i++];
                if (s == '"')
                    break;
                if (s != '\\') {
                    token.text += s;
                    continue;
                }
                if (i >= text.size())
                    return Fail(line, "unterminated string");
                char e = text[i++];
                if (e == 'n')
                    token.text += '\n';
                else if (e == 't')
                    token.text += '\t';
                else if (e == '"' || e == '\\')
                    token.text += e;
                else if (e == 'x' && i + 1 < text.size() && hex_digit(text[i]) >= 0
                    && hex_digit(text[i + 1]) >= 0) {
                    // Exactly two digits are taken: \x41 gives A, and \x412 gives A followed by
                    // the character 2. With fewer than two, the escape is refused as unknown.
                    token.text += char(hex_digit(text[i]) * 16 + hex_digit(text[i + 1]));
                    i += 2;
                } else
                    return Fail(line, std::string("unknown escape \\") + e);
            }
            fTokens.push_back(token);
        } else if (c == '\'') {
            size_t close = text.find('\'', i + 1);
            // With the opening quote at i, the four characters fill i + 1 to i + 4 and the closing
            // quote must be at i + 5. The search finds the first quote and knows no escapes, so a
            // code cannot contain a quote.
            if (close == std::string::npos || close != i + 5)
                return Fail(line, "a type code is four characters in single quotes");
            Token token { TokenKind::typeCode, text.substr(i + 1, 4), 0, line };
            token.number
                = make_type_code(token.text[0], token.text[1], token.text[2], token.text[3]);
            fTokens.push_back(token);
            i = close + 1;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            // Letters are taken along with the digits, so that 12ab is one bad number and not a
            // number followed by a word. A minus sign counts only as the first character.
            size_t start = i++;
            while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])))
                i++;
            std::string digits = text.substr(start, i - start);
            char* end = nullptr;
            // Decimal, or hexadecimal after 0x; a leading zero does not mean octal here.
            bool hex = digits.rfind("0x", 0) == 0 || digits.rfind("-0x", 0) == 0;
            // strtoll does not reset errno on success, so an ERANGE left from an earlier call
            // would look like an overflow here.
            errno = 0;
            long long value = std::strtoll(digits.c_str(), &end, hex ? 16 : 10);
            if (errno == ERANGE)
                return Fail(line, "number out of range \"" + digits + "\"");
            // The conversion must use up the token: 12ab stops at the a, and a bare 0x stops at
            // the x after reading the 0.
            if (end == nullptr || *end != '\0' || digits == "-")
                return Fail(line, "bad number \"" + digits + "\"");
            fTokens.push_back({ TokenKind::number, digits, value, line });
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = i;
            while (i < text.size()
                && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                i++;
            fTokens.push_back({ TokenKind::word, text.substr(start, i - start), 0, line });
        } else {
            return Fail(line, std::string("unexpected character '") + c + "'");
        }
    }
    // Expect is never asked for this kind and the other steps forward skip only words, so the
    // position cannot pass this token.
    fTokens.push_back({ TokenKind::end, "", 0, line });
    return true;
}

// Moves on only when the kind matches; otherwise the position stays and the message quotes the
// token found. A null token pointer means that only its presence matters.
bool ResourceSourceParser::Expect(TokenKind kind, const char* what, Token* token)
{
    const Token& next = Peek();
    if (next.kind != kind)
        return Fail(next.line,
            std::string("expected ") + what
                + (next.kind == TokenKind::end ? " at the end of the file"
                                               : ", not \"" + next.text + "\""));
    if (token)
        *token = next;
    fPosition++;
    return true;
}

// Both bounds are inclusive and are tested in 64 bits, before callers narrow the value. On failure
// the value is left unset.
bool ResourceSourceParser::Number(const char* what, int64 low, int64 high, int64* value)
{
    Token token;
    if (!Expect(TokenKind::number, what, &token))
        return false;
    if (token.number < low || token.number > high)
        return Fail(token.line, std::string(what) + " out of range: " + token.text);
    *value = token.number;
    return true;
}

// Reads what every entry starts with. The entry is changed only once all three parts are read, and
// the id's bounds make the cast to int32 lossless.
bool ResourceSourceParser::Header(ResourceEntry* entry)
{
    Token name, type;
    int64 id;
    if (!Expect(TokenKind::string, "a resource name", &name)
        || !Expect(TokenKind::typeCode, "a type code", &type)
        || !Number("an id", INT32_MIN, INT32_MAX, &id))
        return false;
    entry->name = name.text;
    entry->type = type_code(type.number);
    entry->id = int32(id);
    return true;
}

// Reads one statement up to and including its semicolon. The entry is built in a local and joins
// the list last, so a failure midway adds nothing.
bool ResourceSourceParser::Statement()
{
    Token keyword;
    if (!Expect(TokenKind::word, "a statement", &keyword))
        return false;
    const std::string& kind = keyword.text;

    if (kind == "palette") {
        Token character;
        if (!Expect(TokenKind::string, "a one-character string", &character))
            return false;
        // Counted in bytes after escapes are decoded, so a character that UTF-8 writes in two or
        // more bytes is refused.
        if (character.text.size() != 1)
            return Fail(character.line, "a palette entry names one character");
        int64 index;
        if (Peek().kind == TokenKind::word && Peek().text == "transparent") {
            index = B_TRANSPARENT_INDEX;
            fPosition++;
        } else if (!Number("a colour index", 0, 255, &index)) {
            return false;
        }
        // Naming a character again replaces its index for later icons; those already read keep the
        // old one, since their pixels were converted on reading.
        fPalette[character.text[0]] = uint8(index);
        return Expect(TokenKind::semicolon, "';'", nullptr);
    }

    // The keyword decides only how the data is laid out; the type code is whatever the source
    // gives in the header.
    ResourceEntry entry;
    if (kind == "string") {
        Token text;
        if (!Header(&entry) || !Expect(TokenKind::string, "the text", &text))
            return false;
        // The escape \x00 can produce one, and it would end the text early for a reader that stops
        // at the terminator added below.
        if (text.text.find('\0') != std::string::npos)
            return Fail(text.line, "a string resource cannot hold a NUL");
        entry.data.assign(text.text.begin(), text.text.end());
        entry.data.push_back(0);
    } else if (kind == "message") {
        if (!Header(&entry))
            return false;
        BMessage message;
        ssize_t size = message.FlattenedSize();
        // A size of zero or less leaves the buffer empty, and the test below then fails before
        // Flatten is called.
        entry.data.resize(size_t(size > 0 ? size : 0));
        if (size <= 0 || message.Flatten(reinterpret_cast<char*>(entry.data.data()), size) != B_OK)
            return Fail(keyword.line, "cannot flatten a message");
    } else if (kind == "uint32") {
        int64 value;
        if (!Header(&entry) || !Number("a value", 0, UINT32_MAX, &value))
            return false;
        append32(&entry.data, uint32(value));
    } else if (kind == "version") {
        if (!Header(&entry))
            return false;
        version_info app;
        // Fields may come in any order, be left out or be repeated, the last one winning. The
        // first token that is not a word ends the list and is left for the semicolon check.
        while (Peek().kind == TokenKind::word) {
            Token key = Peek();
            fPosition++;
            // Null means that the key is not one of the numeric fields; it may still be one of the
            // two texts.
            uint32* field = key.text == "major" ? &app.major
                : key.text == "middle"          ? &app.middle
                : key.text == "minor"           ? &app.minor
                : key.text == "variety"         ? &app.variety
                : key.text == "internal"        ? &app.internal
                                                : nullptr;
            if (field) {
                int64 value;
                if (!Number("a version number", 0, UINT32_MAX, &value))
                    return false;
                *field = uint32(value);
            } else if (key.text == "short" || key.text == "long") {
                Token text;
                if (!Expect(TokenKind::string, "a string", &text))
                    return false;
                (key.text == "short" ? app.short_info : app.long_info) = text.text;
            } else {
                return Fail(key.line, "unknown version field \"" + key.text + "\"");
            }
        }
        std::string reason;
        // The source describes only the first of the two version records; the second is passed
        // default-constructed.
        if (AppVersionRecord::Encode(app, version_info(), &entry.data, &reason) != B_OK)
            return Fail(keyword.line, reason);
    } else if (kind == "icon") {
        // These bounds keep an icon's data within 256 * 256 = 65536 bytes.
        int64 width, height;
        if (!Header(&entry) || !Number("a width", 1, 256, &width)
            || !Number("a height", 1, 256, &height))
            return false;
        // Rows are stored in source order, one byte per pixel and without padding: 16 wide and 2
        // high gives 32 bytes.
        for (int64 row = 0; row < height; row++) {
            Token pixels;
            if (!Expect(TokenKind::string, "an icon row", &pixels))
                return false;
            if (int64(pixels.text.size()) != width)
                return Fail(pixels.line,
                    "an icon row of " + std::to_string(pixels.text.size()) + " characters, not "
                        + std::to_string(width));
            for (char c : pixels.text) {
                auto found = fPalette.find(c);
                if (found == fPalette.end())
                    return Fail(pixels.line, std::string("no palette entry for '") + c + "'");
                entry.data.push_back(found->second);
            }
        }
    } else {
        return Fail(keyword.line, "unknown statement \"" + kind + "\"");
    }
    if (!Expect(TokenKind::semicolon, "';'", nullptr))
        return false;
    fEntries->push_back(std::move(entry));
    return true;
}

// Resets all state first, so one parser can read several sources in turn and no palette carries
// over from the last. The entries pointer must not be null; error may be.
status_t ResourceSourceParser::Parse(const std::string& text, const std::string& fileName,
    std::vector<ResourceEntry>* entries, std::string* error)
{
    fFileName = fileName;
    fPosition = 0;
    fPalette.clear();
    fEntries = entries;
    fError = error;
    entries->clear();
    if (!Tokenize(text))
        return B_BAD_DATA;
    while (Peek().kind != TokenKind::end) {
        if (!Statement()) {
            // Drops the entries of the statements that did succeed, so the caller gets the whole
            // source or nothing.
            entries->clear();
            return B_BAD_DATA;
        }
    }
    return B_OK;
}
