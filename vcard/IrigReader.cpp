/*
 * Turns a twelve-byte command, fed in one byte at a time, into the difference between a seeded
 * time and the host clock, and encodes the host time plus that difference as BCD register bytes.
 * WriteCommand fills the buffer and stores the difference once a full command passes its checks;
 * Latch reads it, taking zero while none is stored. Nothing ticks between calls, because both work
 * from the host clock at the moment they are called.
 */
#include "vcard/IrigReader.h"

#include <cmath>
#include <ctime>

namespace vcard {

double HostSecondsOfYear() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_yday counts from 0, so ten seconds into 1 January gives 1 * 86400 + 10 = 86410.
    return (local.tm_yday + 1) * 86400.0 + local.tm_hour * 3600.0 + local.tm_min * 60.0 +
           local.tm_sec + now.tv_nsec / 1e9;
}

namespace {

constexpr std::uint8_t kCommandStart = 0x01;
constexpr std::uint8_t kCommandEnd = 0x17;

// Keeps the last two decimal digits: 47 gives 0x47 and 123 gives 0x23.
std::uint8_t Bcd(long value) {
    return static_cast<std::uint8_t>((value / 10 % 10) << 4 | value % 10);
}

// Only ever clears `valid`, so one flag can cover several calls; the returned value means nothing
// once it is cleared.
int Digits(const std::uint8_t* text, int count, bool& valid) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') valid = false;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

void IrigReader::Reset() {
    received_ = 0;
    offsetSeconds_.reset();
}

void IrigReader::WriteCommand(std::uint8_t byte) {
    // A start byte begins a new command wherever it arrives; once the buffer is full, other bytes
    // are dropped.
    if (byte == kCommandStart) received_ = 0;
    if (received_ >= command_.size()) return;
    command_[received_++] = byte;
    if (received_ < command_.size() || byte != kCommandEnd || command_[1] != 'A') return;
    bool valid = true;
    const int day = Digits(&command_[2], 3, valid);
    const int hours = Digits(&command_[5], 2, valid);
    const int minutes = Digits(&command_[7], 2, valid);
    const int seconds = Digits(&command_[9], 2, valid);
    // A bad digit leaves the earlier offset in force.
    if (!valid) return;
    const double seeded = day * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds;
    offsetSeconds_ = seeded - HostSecondsOfYear();
}

void IrigReader::Latch(std::uint8_t* r) const {
    double t = HostSecondsOfYear() + offsetSeconds_.value_or(0.0);
    // The sum can turn negative when the host's year rolls over after a seed behind the host's
    // time; the digit splitting below needs a value of at least zero.
    if (t < 0) t = 0;
    const auto micros = static_cast<long long>(std::floor(t * 1e6));
    const long long whole = micros / 1000000;
    const long fraction = static_cast<long>(micros % 1000000);
    const long day = static_cast<long>(whole / 86400);
    const long ofDay = static_cast<long>(whole % 86400);
    const long millis = fraction / 1000;
    const long us = fraction % 1000;
    // The six digits of the fraction straddle the bytes: 123456 microseconds give 0x56 here, then
    // 0x34 and 0x12.
    r[24] = Bcd(us % 100);
    r[25] = static_cast<std::uint8_t>((millis % 10) << 4 | us / 100);
    r[26] = static_cast<std::uint8_t>((millis / 100) << 4 | millis / 10 % 10);
    r[27] = Bcd(ofDay % 60);
    r[28] = Bcd(ofDay / 60 % 60);
    r[29] = Bcd(ofDay / 3600);
    r[30] = Bcd(day % 100);
    r[31] = static_cast<std::uint8_t>((r[31] & 0xF0) | (day / 100 % 10));
}

}  // namespace vcard
