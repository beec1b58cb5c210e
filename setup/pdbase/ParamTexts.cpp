/*
 * Cleans parameter names, derives the record file's name, tests access codes and puts missing
 * zeros into fixed text fields. The functions share no state; both TerminateTexts overloads rest
 * on one template that takes the field's size from its array type.
 */
#include "setup/pdbase/ParamTexts.h"

#include <cstring>

#include "platform/AsciiCase.h"

namespace setup {

namespace {

bool IsIdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

template <std::size_t N>
void Terminate(char (&field)[N]) {
    // A zero anywhere leaves the field untouched; only a full field loses its last character.
    if (std::memchr(field, 0, N) == nullptr) field[N - 1] = 0;
}

}  // namespace

std::string MakeParamIdentifier(std::string_view text) {
    std::string identifier;
    identifier.reserve(kParamIdentifierLength);
    for (char c : text) {
        c = platform::AsciiUpper(c);
        if (IsIdentifierChar(c)) identifier += c;
    }
    identifier.resize(kParamIdentifierLength, ' ');
    // Padding comes first, so even an empty text has a character to test here.
    if (identifier[0] >= '0' && identifier[0] <= '9') identifier[0] = '_';
    return identifier;
}

std::string ResolvePdbaseFileName(std::string_view name) {
    // ".PDB" is looked for first: "A.PBIN.PDB" gives "A.PBIN.PBIN".
    for (std::string_view extension : {".PDB", ".PBIN"}) {
        const std::size_t at = name.find(extension);
        if (at != std::string_view::npos) return std::string(name.substr(0, at)) + ".PBIN";
    }
    return {};
}

std::uint32_t AccessCodeMaskToSet(std::uint32_t code) { return code & 0xFu; }

std::uint8_t AccessFlagFor(std::uint32_t code, std::uint32_t mask) {
    const std::uint32_t bits = AccessCodeMaskToSet(code);
    // With mask 3, code 1 gives 1, but code 5 gives 0 because bit 2 is outside the mask.
    return (code & mask) != 0 && (bits & ~mask) == 0 ? 1 : 0;
}

void TerminateTexts(ParamRecord& record) {
    Terminate(record.ParamName);
    Terminate(record.WordName);
    Terminate(record.UnitOfMeasure);
    Terminate(record.ModeParamName);
    Terminate(record.TimeParamName);
    Terminate(record.SecondTagName);
    Terminate(record.PreprocessedFormula);
    Terminate(record.DisplayLabel);
}

void TerminateTexts(PdbaseHeader& header) {
    Terminate(header.cLutFileName);
    Terminate(header.cServerSoftDecomName);
    Terminate(header.cClientSDSetupFile);
    Terminate(header.cClientSoftDecomName);
    for (auto& line : header.cOriginatorText) Terminate(line);
    Terminate(header.cEmbTimeDllName);
}

}  // namespace setup
