// Reads a resource source file (the format is described at the top of OrrenKorve.resources.in)
// into the entries of a resource container.
#pragma once

#include "format/ResourceContainer.h"

#include <map>
#include <string>
#include <vector>

class ResourceSourceParser {
public:
    // B_BAD_DATA with `error` set to "FILE:LINE: reason" on the first mistake.
    status_t Parse(const std::string& text, const std::string& fileName,
        std::vector<ResourceEntry>* entries, std::string* error);

private:
    enum class TokenKind { word, string, typeCode, number, semicolon, end };
    struct Token {
        TokenKind kind = TokenKind::end;
        std::string text;
        int64 number = 0;
        int line = 0;
    };

    bool Tokenize(const std::string& text);
    bool Statement();
    bool Header(ResourceEntry* entry);
    bool Expect(TokenKind kind, const char* what, Token* token);
    bool Number(const char* what, int64 low, int64 high, int64* value);
    bool Fail(int line, const std::string& reason);
    const Token& Peek() const { return fTokens[fPosition]; }

    std::string fFileName;
    std::vector<Token> fTokens;
    size_t fPosition = 0;
    std::map<char, uint8> fPalette;
    std::vector<ResourceEntry>* fEntries = nullptr;
    std::string* fError = nullptr;
};
