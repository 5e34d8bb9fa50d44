// Every number the pages take from a text, fed arbitrary text through the pages' real controls:
// the spin fields (typed or pasted, then Enter), the limit fields, the energy-limit grid, the
// schedule and holiday cells, the date picker of the profile and the address fields; then the
// page's write handler runs against a meter that takes every request. Whatever was typed, what
// goes on the line must be what the meter can read: packed BCD where the protocol has BCD,
// values within the field's range, a real date where a date is sent. A text that is plainly a
// number in range must go out as that number; a text the page refuses sends nothing and shows
// "DataError!" or "DateError!". The one error box allowed is the range error of a schedule tariff
// beyond a byte. Also the year of a command-journal date as text (dateYearNumber), against a
// plain reading of the digits.
//
// Input: a selector byte, then what the chosen field takes: texts (a length byte and UTF-8
// bytes) and choice bytes.
#include "page_env.h"

#include "params/access_page.h"
#include "params/connection_page.h"
#include "params/display_page.h"
#include "params/pulse_limits_page.h"
#include "widgets/spin_edit.h"

#include <QDateEdit>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <climits>
#include <optional>

namespace {

using namespace orvital;
using fuzz::check;

constexpr std::size_t MaxText = 24;

// True when both nibbles are 0..9: 0x59 passes and 0x5A fails. Every byte checked as BCD below
// goes through this before bcd() reads it.
bool validBcd(std::uint8_t b) {
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}

// Reads a packed BCD byte as two decimal digits, so 0x59 gives 5 * 10 + 9 = 59. It does not check
// the nibbles, so callers test validBcd() first.
int bcd(std::uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

// The pattern is anchored, so it must cover the whole text: "12a" fails "[0-9]+", and an empty
// text matches only a pattern that allows empty.
bool matches(const char* pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)))
        .match(text)
        .hasMatch();
}

// The first line of a text, as the cell editor stores it.
QString firstLine(const QString& text) {
    // Scans up to the first CR or LF, so "12\n34" gives "12"; a text without a break comes back
    // whole, and one that starts with a break gives an empty text.
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.left(end);
}

// A text typed over the whole field, or pasted into it, then Enter.
void typeInto(QAbstractSpinBox* spin, const QString& text) {
    // The spin box's inner line edit takes the text with selectAll then insert, so the text
    // replaces the old one as typing over it or pasting would. Return then makes the spin box
    // interpret the text and settle its value.
    auto* edit = spin->findChild<QLineEdit*>();
    edit->selectAll();
    edit->insert(text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// No Enter here: the pages read a plain line edit's text only when their button handler runs.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->insert(text);
}

// One instance serves every input of the process. Each run starts from the pages as they were
// after start-up, drives one field and fails on any error box but the schedule's range error.
class Target {
public:
    // The selector taken modulo 11 picks one of the eleven cases of field(). An AppError from
    // field 8 whose message is "Range check error" is the only exception that passes; any other,
    // and any error box the guard recorded, fails the input.
    void run(fuzz::Input& in) {
        reset_.restore();
        const std::uint8_t selector = in.byte();
        try {
            field(selector % 11, in);
        } catch (const AppError& error) {
            if (!(selector % 11 == 8 && error.message() == QLatin1String("Range check error")))
                fuzz::fail(("an error box: " + error.message()).toUtf8().constData());
        }
        for (const QString& box : env_.errorBoxes())
            fuzz::fail(("an error box: " + box).toUtf8().constData());
        // What the input changed is put back before it ends, so the fuzzer's leak check meets
        // an input that frees what it takes.
        reset_.restore();
    }

private:
    // Declared before reset_, so every page is built and started up before reset_ takes its
    // snapshots in its constructor.
    fuzz::PageEnv env_;
    fuzz::PageReset reset_{env_};

    // Marks the page as touched so that restore() puts it back after this input. A name that is
    // not in the page table would dereference a null page.
    template <class Page> Page& page(const char* name) {
        Page& p = env_.page<Page>(name);
        reset_.touch(&p);
        return p;
    }

    // The requests of one command that went on the line.
    std::vector<QByteArray> sent(std::uint8_t command) const {
        // Keeps the order the frames were written in; a frame of four bytes or fewer has no
        // command byte at index 4 and is skipped.
        std::vector<QByteArray> frames;
        for (const QByteArray& frame : env_.line.requests)
            if (frame.size() > 4 && std::uint8_t(frame[4]) == command)
                frames.push_back(frame);
        return frames;
    }
    static std::uint8_t at(const QByteArray& frame, int index) {
        // The last two bytes of a frame are its CRC, so a data index must stay below size - 2 or
        // the check fails the input.
        check(index < frame.size() - 2, "a request shorter than its data");
        return std::uint8_t(frame[index]);
    }

    // Each case reads only the bytes it needs from the input, in the order it uses them.
    void field(int which, fuzz::Input& in) {
        switch (which) {
        case 0:
            yearOfDate(in.text(MaxText));
            break;
        case 1:
            fourDigitLimit(in);
            break;
        case 2:
            tariffLimits(in);
            break;
        case 3:
            clock(in);
            break;
        case 4:
            displayTimes(in);
            break;
        case 5:
            timeout(in);
            break;
        case 6:
            powerLimitMode(in);
            break;
        case 7:
            addresses(in);
            break;
        case 8:
            scheduleRow(in);
            break;
        case 9:
            holidays(in);
            break;
        case 10:
            profileDay(in);
            break;
        }
    }

    static void yearOfDate(const QString& text) {
        // Builds the plain reading of the text: an optional sign, then digits with leading zeros
        // stripped (one zero is kept). "-007" gives -7, while "+" alone or " 12" has no plain
        // reading.
        std::optional<long long> plain;
        if (matches("[+-]?[0-9]+", text)) {
            const bool negative = text.startsWith(u'-');
            QString digits = text.mid(text.startsWith(u'+') || negative ? 1 : 0);
            while (digits.size() > 1 && digits.startsWith(u'0'))
                digits.remove(0, 1);
            // At most ten digits can never overflow toLongLong. The int bounds then decide, so
            // "-2147483648" is read and "2147483648" is not.
            if (digits.size() <= 10) {
                const long long value = (negative ? -1 : 1) * digits.toLongLong();
                if (value >= INT_MIN && value <= INT_MAX)
                    plain = value;
            }
        }
        // dateYearNumber must give exactly the plain value, or throw a ConvertError with the
        // quoted message, and only for a text that has no plain reading.
        try {
            const int year = dateYearNumber(text);
            check(plain && *plain == year, "a year read from a text that is no such number");
        } catch (const ConvertError& error) {
            check(!plain, "a number refused as a year");
            check(error.message() == QStringLiteral("'%1' is not a valid integer value").arg(text),
                  "the conversion error's message is not the program's");
        }
    }

    void fourDigitLimit(fuzz::Input& in) {
        auto& limits = page<PulseLimitsPage>("TabSheet9");
        // Bit 0 of the byte picks the monthly field (Edit15, command 0x04) or the other one
        // (Edit14, command 0x03).
        const bool monthly = in.byte() & 1;
        QLineEdit* edit = monthly ? limits.Edit15 : limits.Edit14;
        typeInto(edit, in.text(MaxText));
        // The edit is read back after typing, since the field may keep something other than what
        // was inserted.
        const QString text = edit->text();
        if (monthly)
            limits.Button31Click();
        else
            limits.Button29Click();
        const auto frames = sent(monthly ? 0x04 : 0x03);
        check(frames.size() <= 1, "a limit sent more than once");
        if (frames.empty()) {
            check(env_.status == QLatin1String("DataError!"), "a limit refused without DataError!");
            // A refused text must be neither 1 to 4 digits nor empty nor "*", so an empty field
            // and "*" must also go out.
            check(!matches("[0-9]{1,4}|\\*?", text), "a limit of 0..9999 refused");
            return;
        }
        // The limit goes out as two BCD bytes, hundreds then units: "1234" gives 0x12, 0x34. Only
        // a text of plain digits is compared with its number.
        const std::uint8_t high = at(frames[0], 5);
        const std::uint8_t low = at(frames[0], 6);
        check(validBcd(high) && validBcd(low), "a limit sent that is not BCD");
        if (matches("[0-9]{1,4}", text))
            check(bcd(high) * 100 + bcd(low) == text.toInt(), "a limit sent as another number");
    }

    void tariffLimits(fuzz::Input& in) {
        auto& limits = page<PulseLimitsPage>("TabSheet9");
        StringGrid* grid = limits.StringGrid8;
        QAction* items[] = {limits.M31, limits.M32, limits.M33};
        // Selects one cell and runs the grid's click handler, which decides which of the three
        // menu items are visible. The item the choice byte picks is triggered only if it is
        // visible.
        auto menu = [&](int col, int row, std::uint8_t choice) {
            grid->setSelection({col, row, col, row});
            limits.StringGrid8Click();
            QAction* item = items[choice % 3];
            if (item->isVisible())
                item->trigger();
        };
        QStringList energies;
        for (int row = 1; row <= PulseLimitsPage::Tariffs; ++row) {
            grid->setCell(1, row, firstLine(in.text(MaxText)));
            // The energy kept for the check is what the grid holds after setCell, not the raw
            // input.
            energies << grid->cell(1, row);
            menu(2, row, in.byte());
        }
        menu(3, 1, in.byte());
        limits.Button68Click();
        const auto frames = sent(0x72);
        check(frames.size() <= 1, "the energy limits sent more than once");
        bool plain = true;
        for (const QString& energy : energies)
            plain = plain && matches("[0-9]{1,6}", energy);
        if (frames.empty()) {
            // The write may be held back only when some energy is not 1 to 6 digits, or when cell
            // (3,1) reads "Нет" after the menu choices.
            check(!plain || grid->cell(3, 1).trimmed() == QStringLiteral("Нет"),
                  "energy limits of 0..999999 refused");
            return;
        }
        for (int tariff = 1; tariff <= PulseLimitsPage::Tariffs; ++tariff) {
            // Each tariff takes four bytes starting at 4 * tariff + 1, of which the first three
            // are checked: tariff 1 at bytes 5..7, tariff 2 at 9..11. 0x12, 0x34, 0x56 read as
            // 123456.
            const int first = 4 * tariff + 1;
            int value = 0;
            for (int i = 0; i < 3; ++i) {
                const std::uint8_t b = at(frames[0], first + i);
                check(validBcd(b), "an energy limit sent that is not BCD");
                value = value * 100 + bcd(b);
            }
            if (plain)
                check(value == energies[tariff - 1].toInt(),
                      "an energy limit sent as another number");
        }
    }

    void clock(fuzz::Input& in) {
        auto& time = page<TimePage>("TabSheet8");
        for (SpinEdit* spin :
             {time.SpinEdit5, time.SpinEdit4, time.SpinEdit3, time.SpinEdit1, time.SpinEdit2})
            if (in.byte() & 1)
                typeInto(spin, in.text(MaxText));
        // A day picked on the calendar's page, or off it (a day of the month before or after).
        if (const int pick = in.byte(); pick & 0x80) {
            const QDate first(time.Calendar1->yearShown(), time.Calendar1->monthShown(), 1);
            time.Calendar1->setSelectedDate(first.addDays((pick & 0x7F) % 45 - 7));
        }
        time.Button8Click();
        const auto frames = sent(0x02);
        check(frames.size() == 1, "the clock not sent");
        // The seven bytes from index 5 are: day of week, hour, minute, second, day, month and
        // two-digit year.
        std::array<std::uint8_t, 7> b{};
        for (int i = 0; i < 7; ++i) {
            b[std::size_t(i)] = at(frames[0], 5 + i);
            check(validBcd(b[std::size_t(i)]), "a clock byte that is not BCD");
        }
        check(bcd(b[1]) <= 23 && bcd(b[2]) <= 59 && bcd(b[3]) <= 59, "a time of day out of range");
        check(bcd(b[1]) == time.SpinEdit5->value() && bcd(b[2]) == time.SpinEdit4->value() &&
                  bcd(b[3]) == time.SpinEdit3->value(),
              "the time sent is not the fields'");
        const QDate calendar = time.Calendar1->selectedDate();
        check(calendar.month() == time.SpinEdit1->value() &&
                  calendar.year() == time.SpinEdit2->value(),
              "the calendar does not show the month and year fields");
        const int year = time.SpinEdit2->value();
        check(year >= 1998 && year <= 2097, "a year outside the year field's range");
        // The century comes from the year field: with 2026 in SpinEdit2 and 0x26 sent, the date's
        // year is 2000 + 26.
        const QDate date(year - year % 100 + bcd(b[6]), bcd(b[5]), bcd(b[4]));
        check(date == calendar, "the date sent is not the calendar's");
        // Qt counts Monday as 1 and Sunday as 7, so % 7 maps Sunday to 0 and leaves the other days
        // as they are.
        check(bcd(b[0]) == date.dayOfWeek() % 7, "the day of week sent is not the date's");
    }

    void displayTimes(fuzz::Input& in) {
        auto& display = page<DisplayPage>("TabSheet11");
        const std::array<SpinEdit*, 4> times = {display.SpinEdit9, display.SpinEdit11,
                                                display.SpinEdit12, display.SpinEdit13};
        for (SpinEdit* spin : times)
            if (in.byte() & 1)
                typeInto(spin, in.text(MaxText));
        // The update delay field is always typed; the four display times are typed only when their
        // byte's bit 0 is set.
        typeInto(display.SpinEdit18, in.text(MaxText));
        display.Button50Click();
        display.Button63Click();
        const auto timeFrames = sent(0x0D);
        check(timeFrames.size() == 1, "the display times not sent");
        // The display times go out as raw bytes, not BCD, one per field from index 5.
        for (std::size_t i = 0; i < times.size(); ++i)
            check(at(timeFrames[0], 5 + int(i)) == times[i]->value(),
                  "a display time sent is not the field's");
        const auto additional = sent(0x70);
        check(additional.size() == 1, "the additional parameters not sent");
        check(at(additional[0], 6) <= 15 && at(additional[0], 6) == display.SpinEdit18->value(),
              "an update delay sent outside 0..15 or not the field's");
    }

    void timeout(fuzz::Input& in) {
        auto& connection = page<ConnectionPage>("TabSheet7");
        typeInto(connection.SpinEdit14, in.text(MaxText));
        connection.Button76Click();
        const auto frames = sent(0x75);
        // The timeout goes out as a raw byte equal to the field's value.
        check(frames.size() == 1 && at(frames[0], 5) == connection.SpinEdit14->value(),
              "the timeout sent is not the field's");
    }

    void powerLimitMode(fuzz::Input& in) {
        auto& limits = page<PulseLimitsPage>("TabSheet9");
        typeInto(limits.SpinEdit16, in.text(MaxText));
        typeInto(limits.SpinEdit17, in.text(MaxText));
        limits.Button58Click();
        const auto frames = sent(0x0F);
        check(frames.size() == 1, "the power-limit mode not sent");
        check(at(frames[0], 5) == limits.SpinEdit16->value(),
              "the threshold sent is not the field's");
        // Only the low nibble of byte 6 carries the cycles; the high nibble is not checked.
        check((at(frames[0], 6) & 0x0F) == limits.SpinEdit17->value() &&
                  limits.SpinEdit17->value() <= 15,
              "the cycles sent are not the field's");
    }

    void addresses(fuzz::Input& in) {
        auto& access = page<AccessPage>("ControlPanel");
        for (QLineEdit* edit : {access.Edit5, access.Edit7, access.Edit12}) {
            typeInto(edit, in.text(MaxText));
            const QString text = edit->text();
            // A code point of 32 or below at either end counts as a blank, so the fields must trim
            // spaces and control characters that were typed in.
            check(text.isEmpty() || (text.front().unicode() > 32 && text.back().unicode() > 32),
                  "an address field keeps a blank at an end");
        }
        access.Button6Click();
        access.Button25Click();
        const auto addressOf = [](const QString& text) -> std::optional<std::uint32_t> {
            // Only a plain text of up to nine digits, with an optional minus, is given an address;
            // it always fits an int. "-1" then gives 0xFFFFFFFF, as two's complement.
            if (!matches("-?[0-9]{1,9}", text))
                return std::nullopt;
            return std::uint32_t(std::int32_t(text.toInt()));
        };
        // Reads four bytes big-endian: 0x00, 0x00, 0x01, 0x02 gives 258.
        const auto bytesAt = [](const QByteArray& frame, int first) {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value = value << 8 | at(frame, first + i);
            return value;
        };
        for (const auto& [command, edit] : {std::pair{std::uint8_t(0x00), access.Edit7},
                                            std::pair{std::uint8_t(0x01), access.Edit12}}) {
            const auto frames = sent(command);
            check(frames.size() == 1, "an address write not sent");
            // Bytes 0..3 carry the meter's address taken from Edit5, and bytes 5..8 carry the
            // address being written, with the command at byte 4 between them.
            if (const auto meter = addressOf(access.Edit5->text()))
                check(bytesAt(frames[0], 0) == *meter, "a request to another meter than Edit5's");
            if (const auto written = addressOf(edit->text()))
                check(bytesAt(frames[0], 5) == *written, "an address sent as another number");
        }
    }

    void scheduleRow(fuzz::Input& in) {
        auto& schedule = page<SchedulePage>("TabSheet1");
        StringGrid* grid = schedule.StringGrid1;
        // Only this day type's row is filled, with up to eight characters in each cell. SaveTarRas
        // runs before the write, as it does ahead of the handler.
        const int row = 1 + in.byte() % SchedulePage::DayTypes;
        for (int col = 1; col < grid->colCount(); ++col)
            grid->setCell(col, row, firstLine(in.text(8)));
        schedule.SaveTarRas();
        const int dayType = row - 1;
        try {
            schedule.Button11Click();
        } catch (const RangeError&) {
            // A tariff beyond a byte stops the write before this row goes out.
            check(int(sent(0x11).size()) == dayType, "a row sent despite its range error");
            throw;
        }
        const auto frames = sent(0x11);
        check(int(frames.size()) == SchedulePage::DayTypes, "not every day type sent");
        for (int point = 0; point < SchedulePage::Points; ++point) {
            const std::uint8_t a = at(frames[std::size_t(dayType)], 5 + 2 * point);
            const std::uint8_t b = at(frames[std::size_t(dayType)], 6 + 2 * point);
            const bool inactive = a == 0xFF && b == 0xFF;
            // FF FF marks an inactive point. Otherwise the low six bits of the first byte are a
            // BCD hour of 0..23, the top two bits are the tariff minus one, and the second byte is
            // a BCD minute. "07:30" with tariff "3" gives 0x87, 0x30.
            check(inactive ||
                      (validBcd(a & 0x3F) && bcd(a & 0x3F) <= 23 && validBcd(b) && bcd(b) <= 59),
                  "a change point sent that is neither inactive nor a time of day");
            // Point p keeps its time in column 2p + 1 and its tariff in column 2p + 2.
            const QString time = grid->cell(2 * point + 1, row);
            const QString tariff = grid->cell(2 * point + 2, row);
            if (matches("([01][0-9]|2[0-3]):[0-5][0-9]", time) && matches("[1-4]", tariff))
                check(!inactive && bcd(a & 0x3F) == time.left(2).toInt() &&
                          bcd(b) == time.mid(3).toInt() && (a >> 6) + 1 == tariff.toInt(),
                      "a change point sent as another one");
        }
    }

    void holidays(fuzz::Input& in) {
        auto& holidays = page<HolidayPage>("TabSheet10");
        QStringList texts;
        for (StringGrid* grid : {holidays.StringGrid2, holidays.StringGrid5})
            for (int col = 1; col <= HolidayPage::PlacesPerBlock; ++col) {
                // Each grid fills the places of one block on row 1, with up to twelve characters
                // in a cell.
                grid->setCell(col, 1, firstLine(in.text(12)));
                texts << grid->cell(col, 1);
            }
        holidays.Button13Click();
        const auto frames = sent(0x10);
        for (std::size_t block = 0; block < frames.size(); ++block) {
            // Byte 21 must carry the block's number, so the frames must go out in block order
            // starting from 0.
            check(at(frames[block], 21) == block, "a holiday block sent under another number");
            for (int place = 0; place < HolidayPage::PlacesPerBlock; ++place) {
                const std::uint8_t day = at(frames[block], 5 + 2 * place);
                const std::uint8_t month = at(frames[block], 6 + 2 * place);
                const bool empty = day == 0xFF && month == 0xFF;
                // Any sent date is checked against the leap year 2000, so 29.02 passes.
                check(empty || (validBcd(day) && validBcd(month) &&
                                QDate::isValid(2000, bcd(month), bcd(day))),
                      "a holiday sent that is neither empty nor a date");
                const QString text = texts[int(block) * HolidayPage::PlacesPerBlock + place];
                // The plain pattern allows only days 01..28, which are valid in every month.
                if (matches("(0[1-9]|1[0-9]|2[0-8])\\.(0[1-9]|1[0-2])", text))
                    check(!empty && bcd(day) == text.left(2).toInt() &&
                              bcd(month) == text.mid(3).toInt(),
                          "a holiday sent as another date");
            }
        }
        if (frames.size() < 2)
            check(env_.status == QLatin1String("DateError!"), "a holiday block held back silently");
        // A block whose every place is a plain date or empty is sent.
        for (int block = 0; block < 2; ++block) {
            bool plain = true;
            for (int place = 0; place < HolidayPage::PlacesPerBlock; ++place)
                plain = plain && matches("(0[1-9]|1[0-9]|2[0-8])\\.(0[1-9]|1[0-2])|\\*?",
                                         texts[block * HolidayPage::PlacesPerBlock + place]);
            // A plain first block must always go out. A plain second block must go out only when
            // some block went out at all, since a refused first block may hold back the second.
            if (plain && (block == 0 || frames.size() >= 1))
                check(int(frames.size()) > block, "a block of plain dates held back");
        }
    }

    void profileDay(fuzz::Input& in) {
        auto& profile = page<ProfilePage>("TabSheet14");
        // The date the picker holds after the text and Enter is what the six requests must ask
        // for.
        typeInto(profile.DateTimePicker1, in.text(MaxText));
        const QDate day = profile.DateTimePicker1->date();
        profile.Button66Click();
        const auto frames = sent(0x37);
        check(frames.size() == 6, "not six profile blocks asked for");
        for (std::size_t block = 0; block < frames.size(); ++block) {
            // Byte 5 numbers the blocks 0..5. Bytes 6..8 give the day, the month and the two-digit
            // year in BCD: 2026-12-11 goes out as 0x11, 0x12, 0x26.
            check(at(frames[block], 5) == block, "a profile block asked for under another number");
            for (int i = 6; i <= 8; ++i)
                check(validBcd(at(frames[block], i)), "a profile date sent that is not BCD");
            check(bcd(at(frames[block], 6)) == day.day() &&
                      bcd(at(frames[block], 7)) == day.month() &&
                      bcd(at(frames[block], 8)) == day.year() % 100,
                  "the profile asked for another day than the picker's");
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and never deleted, since it owns the pages and the application they
    // live on. Each later input reuses it.
    static Target* target = new Target;
    fuzz::Input in(data, size);
    target->run(in);
    return 0;
}
