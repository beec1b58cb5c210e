#pragma once

// The "Preprocessed Formula" of a parameter as a list of operations, rebuilt
// from its text at every load.

#include <string_view>

#include "setup/pdbase/ParamRecord.h"

namespace setup {

enum FormulaOpCode : std::uint32_t {
    kOpNone = 0,
    kOpXor,
    kOpAnd,
    kOpOr,
    kOpRor,
    kOpRol,
    kOpShr,
    kOpShl,
    kOpMult,
    kOpDiv,
    kOpAdd,
    kOpSub,
    kOpByteSwap,
    kOpInvert,
};

// Pieces separated by ';', at most 32 kept. A piece's operation is the first
// name, in code order, found anywhere in it; its value is the piece less as
// many leading characters as that name has, without spaces: "0x" then hex,
// else decimal, a whole unsigned number (BYTESWAP and INVERT may have none).
// Values are limited: shifts and rotations 0..16, MULT and DIV 1..65535, the
// rest at most 65535. A piece that fits none of this is dropped: "ROR 3"
// finds "OR" first and "R3" is no number.
void BuildFormulaOpList(std::string_view text, FormulaOpList& list);

}  // namespace setup
