// A stream's bit-synchronizer record on a card with a Tarn: the Tarn keeps
// its own setup and is reached through the bit-sync library, not the
// driver's bit-sync exports (which have no Pell there). The record's code
// lists and loop bandwidths name the Tarn's rows through the tables below.

#include <array>
#include <string>

#include "common/ProgramLog.h"
#include "core/cards/CardClient.h"

namespace core::cards {
namespace {

constexpr std::int32_t kNoRow = -1;

// The Tarn's PCM code row of each of the record's 32 input codes; the
// record's output codes are the first 18 of them and a 19th, RNRZ9, which
// the Tarn does not send.
constexpr std::array<std::int32_t, 32> kTarnCodeRows = {
    0,  1,  2,  30, 31, 32, 38, 39, 46, 47, 3,  33, 36, 37,     6,      12,
    18, 24, 4,  5,  34, 35, 40, 41, 48, 49, 9,  15, 21, 27, kNoRow, kNoRow};
constexpr std::size_t kOutputCodesWithRows = 18;

// The record lists its 8 loop bandwidths from the widest (2.0 %), the Tarn
// from the narrowest (0.01 %).
constexpr std::int32_t kLoopBandwidths = 8;
// The Tarn's decision method 1 is the RRC filter; the record's detector
// flag is clear when the filter is used.
constexpr std::int32_t kRrcFilter = 1;

std::int32_t InputCodeRow(std::uint32_t code) {
    return code < kTarnCodeRows.size() ? kTarnCodeRows[code] : kNoRow;
}

std::int32_t OutputCodeRow(std::uint32_t code) {
    return code < kOutputCodesWithRows ? kTarnCodeRows[code] : kNoRow;
}

std::int32_t LoopRow(std::int32_t loop) {
    return loop >= 0 && loop < kLoopBandwidths ? kLoopBandwidths - 1 - loop : kNoRow;
}

// The record's fields the Tarn takes by row, with the Tarn's row of each
// (kNoRow for a value it has none for).
struct RecordRow {
    const char* name;
    std::int64_t value;
    std::int32_t row;
};
constexpr std::size_t kRecordRows = 3;

std::array<RecordRow, kRecordRows> RowsOf(const setup::BitsyncSetupRecord& record) {
    return {{{"input code", record.InputCode, InputCodeRow(record.InputCode)},
             {"output code", record.OutputCode, OutputCodeRow(record.OutputCode)},
             {"loop bandwidth", record.LoopBandwidth, LoopRow(record.LoopBandwidth)}}};
}

// The record's code of a Tarn row among the first `count` codes; false when none names it.
bool CodeOfRow(std::int32_t row, std::size_t count, std::uint32_t& code) {
    for (std::size_t i = 0; i < count; ++i) {
        if (kTarnCodeRows[i] == row) {
            code = static_cast<std::uint32_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

bool progcardclass::ReadTarnBitsyncSetup(int stream, setup::BitsyncSetupRecord& record) {
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    if (!CardHasTarn(card) || CallTarn(tarnTable_.TarnReadCurrentSetup, channel, card) == 0)
        return false;
    const BitsyncDllTable& t = tarnTable_;
    record.BitRate = static_cast<std::uint32_t>(CallTarn(t.TarnGetBitRate, channel, card));
    CodeOfRow(CallTarn(t.TarnGetePCM_InputCode, channel, card), kTarnCodeRows.size(),
              record.InputCode);
    CodeOfRow(CallTarn(t.TarnGetPCM_OutputCode, channel, card), kOutputCodesWithRows,
              record.OutputCode);
    const std::int32_t loop = LoopRow(CallTarn(t.TarnGetLoopBandWidth, channel, card));
    if (loop != kNoRow) record.LoopBandwidth = loop;
    record.BitDecisionDetector =
        CallTarn(t.TarnGetBitDecisionMethod, channel, card) == kRrcFilter ? 0 : 1;
    return true;
}

bool progcardclass::TarnTakesBitsyncRecord(int stream, const setup::BitsyncSetupRecord& record,
                                           std::string& text) const {
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    if (!CardHasTarn(card)) return true;
    for (const RecordRow& field : RowsOf(record)) {
        if (field.row == kNoRow) {
            text = std::string("Bitsync ") + field.name + " " + std::to_string(field.value) +
                   " is not one the Tarn takes";
            return false;
        }
    }
    return true;
}

bool progcardclass::LoadTarnBitsyncSetup(std::int32_t card, std::int32_t channel,
                                         const setup::BitsyncSetupRecord& record) {
    const BitsyncDllTable& t = tarnTable_;
    const auto logFailure = [&](const std::string& why) {
        common::LogInfo("Load Bitsync Failed For Card " + std::to_string(card + 1) + ": " + why,
                        (card + 1) * 10 + channel, false);
        return false;
    };
    // Each setter sends the Tarn's whole channel setup from the library's
    // copy: that copy is read from the card first, and only what differs is
    // sent, so what the record does not name stays as the card has it.
    if (CallTarn(t.TarnReadCurrentSetup, channel, card) == 0)
        return logFailure("the Tarn did not answer");
    std::string refused;
    const auto refuse = [&refused](const char* name) {
        refused += std::string(refused.empty() ? "" : ", ") + name;
    };
    const std::int32_t method = record.BitDecisionDetector == 0 ? kRrcFilter : 0;
    if ((static_cast<std::uint32_t>(CallTarn(t.TarnGetBitRate, channel, card)) != record.BitRate ||
         CallTarn(t.TarnGetBitDecisionMethod, channel, card) != method) &&
        CallTarn(t.TarnSetBitRateAndBitDM_AndRRC_FilterBeta, channel, record.BitRate, method,
                 CallTarn(t.TarnGetRRC_FilterBeta, channel, card), card) == 0) {
        refuse("bit rate");
    }
    struct Access {
        std::int32_t (*get)(std::int32_t, std::int32_t);
        std::int32_t (*set)(std::int32_t, std::int32_t, std::int32_t);
    };
    // In the order of RowsOf.
    const Access access[kRecordRows] = {
        {t.TarnGetePCM_InputCode, t.TarnSetPCM_InputCode},
        {t.TarnGetPCM_OutputCode, t.TarnSetPCM_OututCode},
        {t.TarnGetLoopBandWidth, t.TarnSetLoopBandWidth},
    };
    const std::array<RecordRow, kRecordRows> rows = RowsOf(record);
    for (std::size_t i = 0; i < kRecordRows; ++i) {
        const std::int32_t row = rows[i].row;
        if (row == kNoRow || (CallTarn(access[i].get, channel, card) != row &&
                              CallTarn(access[i].set, channel, row, card) == 0))
            refuse(rows[i].name);
    }
    return refused.empty() || logFailure("the Tarn did not take its " + refused);
}

}  // namespace core::cards
