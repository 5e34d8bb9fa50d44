// The line files (schedule, holidays) and the models that take their lines: arbitrary file bytes
// must load, save and load again to the same lines (a new file in cp1251 to what cp1251 can
// carry of them), and the models must keep their shape whatever the lines and the typed cells
// hold.
//
// Input: the length of the file text (two bytes), the file bytes, then month, day type, sixteen
// cell texts and a holiday place with its text.
#include "fuzz_input.h"

#include "base/cp1251.h"
#include "base/error.h"
#include "base/file_check.h"
#include "base/line_file.h"
#include "base/text_encoding.h"
#include "protocol/holiday_list.h"
#include "protocol/schedule_model.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace orvital;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool holdsLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const QByteArray original = in.bytes(in.word());

    QTemporaryDir dir(fuzz::scratchFolderTemplate());
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("tarras.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(original) != original.size())
            return 0;
    }

    // The text check of a chosen file reads the file as loading does: a text it accepts has the
    // lines loading gives, and it refuses with the program's own error, never otherwise.
    try {
        const TextToCheck checked = readTextToCheck(path, QStringLiteral("файлом"));
        fuzz::check(checked.lines == loadLines(path), "the check read other lines than the load");
        fuzz::check(!original.isEmpty(), "the check accepted an empty file");
    } catch (const AppError&) {
    }

    // Load, save, load. Saved over its own file, a file keeps its encoding (UTF-8 after the mark
    // Notepad writes, UTF-8 without it when it is all UTF-8, else cp1251) and every line; a new
    // file is cp1251, which carries what it has characters for and "?" for the rest, unless its
    // cp1251 would read as UTF-8, when it is UTF-8. Either file is exactly its lines with CR LF.
    QStringList lines;
    try {
        lines = loadLines(path);
        fuzz::check(lines.size() == splitLines(withoutByteOrderMark(original)).size(),
                    "lines lost or added on load");
        const TextEncoding encoding = encodingOf(original);
        saveLines(path, lines);
        fuzz::check(loadLines(path) == lines, "lines saved over their file do not load back");
        QByteArray kept = byteOrderMark(encoding);
        for (const QString& line : lines)
            kept += encodeText(line, encoding) + "\r\n";
        fuzz::check(fileBytes(path) == kept, "a file saved over is not its lines with CR LF");
        if (encoding != TextEncoding::Utf8WithMark) {
            QByteArray lineBytes;
            for (const QByteArray& line : splitLines(original))
                lineBytes += line + "\r\n";
            fuzz::check(kept == lineBytes, "a file saved over changed the bytes of its lines");
        }

        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        saveLines(copy, lines);
        QStringList carried;
        QByteArray expected;
        for (const QString& line : lines) {
            carried << cp1251::decode(cp1251::encode(line));
            expected += cp1251::encode(line) + "\r\n";
        }
        if (encodingOf(expected) != TextEncoding::Cp1251) {
            carried = lines;
            expected.clear();
            for (const QString& line : lines)
                expected += line.toUtf8() + "\r\n";
        }
        fuzz::check(loadLines(copy) == carried, "saved lines do not load back");
        fuzz::check(fileBytes(copy) == expected, "the saved file is not the lines with CR LF");
    } catch (const AppError&) {
        return 0;
    }

    // The schedule model on those lines: reading a day's cells and storing cells typed into the
    // grid (any text, as a paste brings) keep 108 lines at most and no line break in any.
    ScheduleModel schedule;
    schedule.setLines(lines);
    const int month = in.byte() % ScheduleModel::Months;
    const int dayType = in.byte() % ScheduleModel::DayTypes;
    const DayCells read = schedule.dayCells(month, dayType);
    DayCells typed;
    for (PointCells& point : typed) {
        point.time = in.text(8);
        point.tariff = in.text(4);
    }
    try {
        // A line from another editor may hold points the grid cannot store back (a ragged slot),
        // and saving drops them; but a second save of what the first one left changes nothing.
        schedule.storeDayCells(month, dayType, read);
        const DayCells once = schedule.dayCells(month, dayType);
        const QString onceLine = schedule.dayLine(month, dayType);
        schedule.storeDayCells(month, dayType, once);
        fuzz::check(schedule.dayCells(month, dayType) == once &&
                        schedule.dayLine(month, dayType) == onceLine,
                    "storing the cells of a stored line changed it");
        schedule.storeDayCells(month, dayType, typed);
        for (const QString& line : schedule.lines())
            fuzz::check(!holdsLineBreak(line), "a schedule line holds a line break");
        fuzz::check(schedule.size() >= std::min<int>(int(lines.size()), ScheduleModel::ModelLines),
                    "the schedule lost lines");
        const DayCells stored = schedule.dayCells(month, dayType);
        encodeDayBlock(stored);
    } catch (const AppError&) {
    }

    // The holiday list on the same lines: always 16 places, none with a line break, and every
    // place either encodes or is refused.
    HolidayList holidays;
    holidays.setEntries(lines);
    fuzz::check(holidays.entries().size() == HolidayList::Places, "not 16 holiday places");
    const int place = 1 + in.byte() % HolidayList::Places;
    holidays.setEntry(place, in.text(16));
    for (const QString& entry : holidays.entries())
        fuzz::check(!holdsLineBreak(entry), "a holiday entry holds a line break");
    for (int block = 0; block < HolidayList::Blocks; ++block) {
        HolidayTexts texts;
        for (int i = 0; i < HolidayList::PlacesPerBlock; ++i)
            texts[std::size_t(i)] = holidays.entry(1 + block * HolidayList::PlacesPerBlock + i);
        try {
            if (const auto encoded = encodeHolidayBlock(texts, 2024))
                decodeHolidayBlock(*encoded);
        } catch (const AppError&) {
        }
    }
    return 0;
}
