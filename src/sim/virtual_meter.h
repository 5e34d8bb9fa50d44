#pragma once

#include "sim/meter_data_group.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace orvital {

class Clock;

// One change point of the tariff schedule as the meter stores it: the two bytes it was sent.
// The first byte holds tariff - 1 in bits 7..6 and the hours in BCD in bits 5..0, the second the
// minutes in BCD; FF FF marks an unused point.
struct SchedulePoint {
    std::uint8_t first = 0xFF;
    std::uint8_t second = 0xFF;

    // The bytes of "from hours:minutes on, tariff" (tariff 1..4, hours 0..23, minutes 0..59).
    // Raises RangeError for values the two bytes cannot carry.
    static SchedulePoint at(int hours, int minutes, int tariff);
    static SchedulePoint inactive() { return {}; }

    // True when both bytes decode to a time of day; FF FF and out-of-range times are unused.
    bool isActive() const;
    int tariff() const { return (first >> 6) + 1; }
    int hours() const;
    int minutes() const;

    friend bool operator==(const SchedulePoint&, const SchedulePoint&) = default;
};

// The meter's side of the line: its settings and its answers. It knows the protocol only from
// the meter's point of view and shares nothing with the program's pages, so a round trip through
// it checks the pages' encodings against an independent reading of the protocol.
class VirtualMeter {
public:
    static constexpr std::int32_t DefaultNetworkAddress = 12345;
    static constexpr int Months = 12;
    static constexpr int DayTypes = 8; // Sunday = 0 .. Saturday = 6, holiday = 7
    static constexpr int PointsPerDay = 8;
    static constexpr int HolidayPlaces = 16;
    static constexpr int Tariffs = 4;
    // A reading is eight decimal digits, in units of 10 Wh.
    static constexpr std::uint32_t ReadingMax = 99999999;

    explicit VirtualMeter(const Clock& clock);
    ~VirtualMeter();
    VirtualMeter(const VirtualMeter&) = delete;
    VirtualMeter& operator=(const VirtualMeter&) = delete;

    // The data group of a class (service values, maxima, journals, profile), for a test or the
    // demo to look at or prepare its state.
    template <class Group> Group& group() const {
        for (const auto& candidate : groups_)
            if (auto* found = dynamic_cast<Group*>(candidate.get()))
                return *found;
        throw std::logic_error("no such data group");
    }

    // A complete request frame -> the reply frame, or nothing when the meter stays silent: a
    // frame shorter than 7 bytes, a wrong CRC, another meter's address, an unknown command, a
    // data length the command does not have, or an argument out of range (block number, day
    // selector). Every frame is logged in requests(), answered or not.
    std::optional<QByteArray> handle(const QByteArray& request);

    std::int32_t networkAddress() const { return networkAddress_; }
    void setNetworkAddress(std::int32_t address) { networkAddress_ = address; }
    std::int32_t groupAddress() const { return groupAddress_; }
    void setGroupAddress(std::int32_t address) { groupAddress_ = address; }

    std::uint8_t timeoutSetting() const { return timeout_; }
    void setTimeoutSetting(std::uint8_t value) { timeout_ = value; }
    std::uint8_t seasonSwitching() const { return season_; }
    void setSeasonSwitching(std::uint8_t value) { season_ = value; }
    std::uint8_t correctionLimit() const { return correctionLimit_; }
    void setCorrectionLimit(std::uint8_t value) { correctionLimit_ = value; }

    // The meter's own clock: it runs with the clock it was built on, from wherever it was set.
    QDateTime clockTime() const;
    void setClockTime(const QDateTime& time);
    // Seven fixed bytes answered for the clock record instead of the running clock (a wrong
    // weekday, an impossible date); an empty array restores the running clock.
    void setClockRecordOverride(const QByteArray& record);

    // month 0..11, dayType 0..7, point 0..7; RangeError outside.
    SchedulePoint schedulePoint(int month, int dayType, int point) const;
    void setSchedulePoint(int month, int dayType, int point, SchedulePoint value);

    // The holiday table as stored: 16 places of day BCD, month BCD (FF FF = empty), 32 bytes.
    QByteArray holidayBytes() const;
    // RangeError unless exactly 32 bytes.
    void setHolidayBytes(const QByteArray& bytes);

    // Energy registers, tariff 1..4, in units of 10 Wh; RangeError outside the tariffs, the
    // months 0..11 or 0..ReadingMax.
    std::uint32_t currentReading(int tariff) const;
    void setCurrentReading(int tariff, std::uint32_t value);
    std::uint32_t monthStartReading(int month, int tariff) const;
    void setMonthStartReading(int month, int tariff, std::uint32_t value);

    // The number of tariffs the meter uses, as last written (the meter keeps the byte it gets).
    std::uint8_t tariffCount() const { return tariffCount_; }
    void setTariffCount(std::uint8_t count) { tariffCount_ = count; }

    // Pulse output, limits and relay. The limits are kept as the BCD bytes they were sent in;
    // a per-tariff record is three BCD bytes of kWh and the mode byte written (A5 summing,
    // 5A recording, anything else off).
    std::uint8_t pulseFunction() const { return pulseFunction_; }
    void setPulseFunction(std::uint8_t code) { pulseFunction_ = code; }
    QByteArray powerLimitBytes() const;
    void setPowerLimitBytes(const QByteArray& bytes); // RangeError unless 2 bytes
    QByteArray monthlyLimitBytes() const;
    void setMonthlyLimitBytes(const QByteArray& bytes); // RangeError unless 2 bytes
    // Threshold, then flags (cycles in bits 0..3, bit 6 no waiting, bit 7 subtracting).
    QByteArray powerLimitModeBytes() const;
    void setPowerLimitModeBytes(const QByteArray& bytes); // RangeError unless 2 bytes
    QByteArray tariffLimitBytes() const;
    void setTariffLimitBytes(const QByteArray& bytes); // RangeError unless 16 bytes
    // A tariff whose limit is on and has been used up reports the state "exceeded"; tariff 1..4.
    bool tariffLimitExceeded(int tariff) const;
    void setTariffLimitExceeded(int tariff, bool exceeded);
    std::uint8_t relayMode() const { return relayMode_; }
    void setRelayMode(std::uint8_t code) { relayMode_ = code; }

    // Cyclic display, kept as the bytes written. Main-values mask: bit 0..3 tariffs 1..4, bit 4
    // the sum, 5 power, 6 time, 7 date. Display times: non-current tariff, current tariff,
    // power time and date, additional parameters, each a plain number 0..255. Additional
    // parameters: the mask (bit 0 schedule, 1 voltage and current, 2 and 3 maxima, 4 meter
    // running time, 5 battery running time, 6 power limit, 7 energy limit), then the update
    // delay in the low four bits. Battery flag: 0x55 = the display works on battery.
    std::uint8_t mainDisplayMask() const { return mainDisplayMask_; }
    void setMainDisplayMask(std::uint8_t mask) { mainDisplayMask_ = mask; }
    QByteArray displayTimeBytes() const;
    void setDisplayTimeBytes(const QByteArray& bytes); // RangeError unless 4 bytes
    QByteArray additionalDisplayBytes() const;
    void setAdditionalDisplayBytes(const QByteArray& bytes); // RangeError unless 2 bytes
    std::uint8_t batteryDisplayFlag() const { return batteryDisplayFlag_; }
    void setBatteryDisplayFlag(std::uint8_t flag) { batteryDisplayFlag_ = flag; }

    // Replaces the data of one command's reply with these bytes (any length, the CRC follows
    // them), so the program can be shown values the meter itself never produces.
    void setRawReply(std::uint8_t command, const QByteArray& data);
    void clearRawReplies() { rawReplies_.clear(); }

    // Every frame received, in order, as it came off the line.
    const std::vector<QByteArray>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    using In = std::span<const std::uint8_t>;
    using Out = std::span<std::uint8_t>;
    // A command's work: reads its request data, fills its reply data (sized by the command
    // table) and returns false to stay silent.
    using Handler = bool (VirtualMeter::*)(In data, Out reply);

private:
    bool writeNetworkAddress(In data, Out reply);
    bool writeGroupAddress(In data, Out reply);
    bool writeClock(In data, Out reply);
    bool writeSeason(In data, Out reply);
    bool writeCorrectionLimit(In data, Out reply);
    bool writeTimeout(In data, Out reply);
    bool writeHolidayBlock(In data, Out reply);
    bool writeScheduleDay(In data, Out reply);
    bool readGroupAddress(In data, Out reply);
    bool readClock(In data, Out reply);
    bool readSeason(In data, Out reply);
    bool readCorrectionLimit(In data, Out reply);
    bool readTimeout(In data, Out reply);
    bool readHolidayBlock(In data, Out reply);
    bool readScheduleDay(In data, Out reply);
    bool writeTariffCount(In data, Out reply);
    bool readTariffCount(In data, Out reply);
    bool readCurrentReadings(In data, Out reply);
    bool readMonthStartReadings(In data, Out reply);

    // Fills the readings of the tariffs in state and grows them month by month, so the demo shows
    // a meter in use.
    void setDefaultReadings();

    bool writePulseFunction(In data, Out reply);
    bool writePowerLimit(In data, Out reply);
    bool writeMonthlyLimit(In data, Out reply);
    bool writePowerLimitMode(In data, Out reply);
    bool writeTariffLimits(In data, Out reply);
    bool writeRelayMode(In data, Out reply);
    bool readPulseFunction(In data, Out reply);
    bool readPowerLimit(In data, Out reply);
    bool readMonthlyLimit(In data, Out reply);
    bool readPowerLimitMode(In data, Out reply);
    bool readTariffLimits(In data, Out reply);
    bool readRelayMode(In data, Out reply);

    bool writeMainDisplayMask(In data, Out reply);
    bool writeDisplayTimes(In data, Out reply);
    bool writeAdditionalDisplay(In data, Out reply);
    bool writeBatteryDisplayFlag(In data, Out reply);
    bool readMainDisplayMask(In data, Out reply);
    bool readDisplayTimes(In data, Out reply);
    bool readAdditionalDisplay(In data, Out reply);
    bool readBatteryDisplayFlag(In data, Out reply);

    // The holidays and the schedule a meter leaves the works with, so the demo shows real values.
    void setDefaultCalendar();

    bool isAddressedToMe(std::int32_t address) const;
    static bool isWriteCommand(std::uint8_t code);
    std::uint8_t* scheduleDay(int month, int dayType);

    // What the meter knows of each command: the data lengths it accepts and answers with, and who
    // does the work. A frame whose data length differs from requestData gets no answer.
    struct CommandEntry {
        std::uint8_t code;
        int requestData;
        int replyData;
        Handler handler;
    };
    static const CommandEntry Commands[];
    static const CommandEntry* findCommand(std::uint8_t code);
    const MeterDataGroup::Command* findGroupCommand(std::uint8_t code) const;

    const Clock& clock_;
    std::int32_t networkAddress_ = DefaultNetworkAddress;
    std::int32_t groupAddress_ = 0;
    std::uint8_t timeout_ = 0;
    std::uint8_t season_ = 0;
    std::uint8_t correctionLimit_ = 0;
    std::int64_t clockOffsetMs_ = 0;
    std::optional<QByteArray> clockRecordOverride_;
    std::array<std::uint8_t, Months * DayTypes * PointsPerDay * 2> schedule_{};
    std::array<std::uint8_t, HolidayPlaces * 2> holidays_{};
    std::uint8_t tariffCount_ = 2;
    std::array<std::uint32_t, Tariffs> currentReadings_{};
    std::array<std::array<std::uint32_t, Tariffs>, Months> monthStartReadings_{};

    // A meter as it leaves the works for the demo: 10000 pulses per kWh, 5 kW and 250 kWh a
    // month, threshold 10 with 3 display cycles subtracting, tariff 1 summing 1500 kWh, tariff 2
    // recording 800 kWh and exceeded, tariffs 3 and 4 off; the relay follows the limits.
    std::uint8_t pulseFunction_ = 0x01;
    std::array<std::uint8_t, 2> powerLimit_{0x05, 0x00};
    std::array<std::uint8_t, 2> monthlyLimit_{0x02, 0x50};
    std::array<std::uint8_t, 2> powerLimitMode_{10, 0x83};
    std::array<std::uint8_t, Tariffs * 4> tariffLimits_{0x00, 0x15, 0x00, 0xA5, 0x00, 0x08,
                                                        0x00, 0x5A, 0x00, 0x00, 0x00, 0x55,
                                                        0x00, 0x00, 0x00, 0x55};
    std::array<bool, Tariffs> tariffExceeded_{false, true, false, false};
    std::uint8_t relayMode_ = 0x55;

    // The display as the demo meter shows it: tariffs 1 and 2, the sum, time and date; times 5
    // for a tariff not in force, 10 for the current one, 8 for power, time and date, 30 for the
    // additional parameters, which are the schedule, voltage and current, the power limit and
    // bit 2 (which the program carries without showing it); update delay 3; shown on battery.
    std::uint8_t mainDisplayMask_ = 0xD3;
    std::array<std::uint8_t, 4> displayTimes_{5, 10, 8, 30};
    std::array<std::uint8_t, 2> additionalDisplay_{0x47, 0x03};
    std::uint8_t batteryDisplayFlag_ = 0x55;
    std::vector<std::unique_ptr<MeterDataGroup>> groups_;
    std::vector<MeterDataGroup::Command> groupCommands_;
    std::map<std::uint8_t, QByteArray> rawReplies_;
    std::vector<QByteArray> requests_;
};

} // namespace orvital
