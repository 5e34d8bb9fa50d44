#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/.

Each seed is a small, meaningful input in the layout its target reads, built from known-good
frames, files and texts; the fuzzer mutates from there. Run it again after changing a layout.
"""
import datetime
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(body):
    c = crc16(body)
    return bytes(body) + bytes([c & 0xFF, c >> 8])


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def exchange_seed(command, flags, request_data, reply):
    return bytes([command, flags, len(request_data)]) + bytes(request_data) + bytes(reply)


def exchange():
    address = [0, 0, 0, 1]
    # Replies of the right length with a right CRC, for commands of several reply lengths.
    replies = {
        0x21: [0x03, 0x14, 0x05, 0x09, 0x07, 0x03, 0x01],  # the clock
        0x00: [],  # a bare acknowledgement
        0x22: [0x01, 0x50],
        0x28: [0x01, 0x05, 0x15, 0x03, 0x06, 0x00] + [0] * 2,
        0x30: [0x01, 0x01, 0x08, 0x03] + [0xFF] * 12,
        0x31: [0x07, 0x00, 0x62, 0x00] + [0xFF] * 12,
        0x34: [0x00, 0x08, 0x30, 0x00, 0x15, 0x06, 0x07],
        0x37: [0x10, 0x00, 0x00] * 8,
        0x6E: [0x00, 0x12, 0x34, 0x01] * 4,
        0x81: [0] * 10,
        0x82: [0x01],
    }
    for command, data in replies.items():
        good = frame(address + [command] + data)
        write("exchange", "ok_%02x" % command, exchange_seed(command, 0x00, [], good))
        write("exchange", "split1_%02x" % command, exchange_seed(command, 0x10, [], good))
        write("exchange", "echo_%02x" % command, exchange_seed(command, 0x05, [], good))
        write("exchange", "short_%02x" % command, exchange_seed(command, 0x00, [], good[:-1]))
        write("exchange", "half_%02x" % command,
              exchange_seed(command, 0x30, [], good[: len(good) // 2]))
        write("exchange", "long_%02x" % command, exchange_seed(command, 0x00, [], good + b"\x00"))
        bad = bytearray(good)
        bad[-1] ^= 0x01
        write("exchange", "crc_%02x" % command, exchange_seed(command, 0x02, [], bad))
    # A new address as request data, and the line appending the CRC itself.
    write("exchange", "address_00", exchange_seed(0x00, 0x08, [0, 0, 0x30, 0x39],
                                                   address + [0x00]))
    write("exchange", "empty", exchange_seed(0x21, 0x00, [], []))
    write("exchange", "flood", exchange_seed(0x21, 0x00, [], [0x55] * 300))


def ini_seed(text, section, key, value, batch):
    data = text.encode("cp1251") if isinstance(text, str) else text
    out = bytes([len(data) >> 8, len(data) & 0xFF]) + data

    def pick(s):
        alphabet = "aAbBzZ0123456789 \tжЖяЯ._-"
        return bytes([len(s)] + [alphabet.index(c) if c in alphabet else 0 for c in s])

    out += pick(section) + pick(key) + pick(value)
    out += bytes([len(batch) - 1])
    for same, s, k, v in batch:
        out += bytes([1 if same else 0]) + (b"" if same else pick(s)) + pick(k) + pick(v)
    return out


def ini():
    settings = ("[Связь]\r\nПорт=COM1\r\nСкорость=9600\r\nЭхо=0\r\n\r\n"
                "[Доступ]\r\nАдрес=12345\r\nТайм-аут=$1A\r\n; comment\r\n"
                "[Жя]\r\nab=1\r\n_-=2\r\n\r\n[z]\r\n")
    cases = [
        ("settings", settings, "Жя", "ab", "a2"),
        ("settings_case", settings, "жЯ", "AB", "a"),
        ("settings_newkey", settings, "Жя", "zz", "9"),
        ("settings_last", settings, "z", "b", "0"),
        ("settings_newsection", settings, "Zz", "k", "b"),
        ("empty", "", "a", "b", "0"),
        ("lf_only", "[a]\nb=1\nc=2\n", "a", "c", "z z"),
        ("cr_only", "[a]\rb=1\r", "a", "b", ""),
        ("no_final_end", "[a]\r\nb=1", "A", "b", "  9 "),
        ("twice", "[a]\r\nb=1\r\n[a]\r\nb=2\r\n", "a", "b", "7"),
        ("quoted", "[a]\r\nb=\"x\"\r\nc='y'\r\n", "a", "b", "q"),
        ("hex", "[a]\r\nb=$FFFFFFFF\r\nc=0x10\r\nd=-5\r\ne=99999999999\r\n", "a", "e", "1"),
        ("garbage", "x\r\n]y[\r\n[\r\n[]\r\n=v\r\n", "a", "b", "c"),
        ("blanks", "  [ a ]  \r\n\t b \t= 1 \r\n", "a", "b", "2"),
        ("comment_end", "[a]\r\nb=1\r\n\r\n; end\r\n[c]\r\n", "a", "z", "3"),
    ]
    for name, text, s, k, v in cases:
        write("ini", name, ini_seed(text, s, k, v, [(True, None, k, v + "0"), (False, "b", "a", "1")]))
    write("ini", "binary", ini_seed(bytes(range(256)), "a", "b", "c", [(True, None, "a", "b")]))
    write("ini", "nul", ini_seed(b"[a]\r\nb=\x00\x01\r\n", "a", "b", "c", [(True, None, "b", "")]))
    # A settings file saved by Notepad in UTF-8, with its mark.
    write("ini", "utf8_mark", ini_seed(b"\xef\xbb\xbf" + settings.encode("utf-8"), "Жя", "ab", "я",
                                       [(True, None, "zz", "Ж"), (False, "Zz", "k", "1")]))
    # Found by the fuzzer: a file of nothing but the mark, and a key written into it.
    write("ini", "finding_mark_only", bytes.fromhex("3a3aefbbbf"))
    # A settings file from an editor that writes UTF-8 without the mark.
    write("ini", "utf8_no_mark", ini_seed(settings.encode("utf-8"), "Жя", "ab", "я",
                                          [(True, None, "zz", "Ж"), (False, "Zz", "k", "1")]))
    # A cp1251 file whose one byte that is no UTF-8 goes with the key written: the rest would
    # read as UTF-8 after the write.
    write("ini", "cp1251_turns_utf8", ini_seed(b"[a]\r\nx=\xd0\xbb\r\nb=\xff\r\n", "a", "b", "1",
                                               [(True, None, "b", "2")]))


def line_files_seed(text, month, day_type, cells, place, holiday):
    data = text.encode("cp1251") if isinstance(text, str) else text
    out = bytes([len(data) >> 8, len(data) & 0xFF]) + data + bytes([month, day_type])
    for c in cells:
        b = c.encode("utf-8")
        out += bytes([len(b)]) + b
    hb = holiday.encode("utf-8")
    return out + bytes([place, len(hb)]) + hb


def line_files():
    days = ["Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Пр"]
    months = ["Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль", "Август",
              "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"]
    schedule = "".join(m + "\r\n" + "".join(d + " 07:00 1 22:00 2\r\n" for d in days)
                       for m in months)
    cells = ["07:00", "1", "22:00", "2"] + ["", ""] * 6
    holidays = "01.01\r\n02.01\r\n23.02\r\n08.03\r\n01.05\r\n02.05\r\n09.05\r\n12.06\r\n" \
               "05.10\r\n07.11\r\n12.12\r\n\r\n\r\n\r\n\r\n\r\n"
    write("line_files", "schedule", line_files_seed(schedule, 2, 1, cells, 1, "08.03"))
    write("line_files", "schedule_star", line_files_seed(schedule, 0, 7, ["*", "", "25:00", "5"] +
                                                         [""] * 12, 16, "*"))
    write("line_files", "schedule_short", line_files_seed("Январь\r\nВс 07:00 1\r\n", 11, 7,
                                                          cells, 3, "29.02"))
    write("line_files", "schedule_ragged", line_files_seed("Январь\nВс 07:00 1 22:0\rПн\r\n", 0,
                                                           0, ["7:00", "12"] + [""] * 14, 2,
                                                           "31.12.2024"))
    write("line_files", "holidays", line_files_seed(holidays, 0, 0, [""] * 16, 9, "01.01"))
    write("line_files", "holidays_bad", line_files_seed("32.01\r\n01.13\r\nab\r\n1.1\r\n", 0, 0,
                                                        [""] * 16, 1, "00.00"))
    write("line_files", "empty", line_files_seed("", 0, 0, [""] * 16, 0, ""))
    write("line_files", "binary", line_files_seed(bytes(range(256)), 5, 5, ["\r\n"] * 16, 5,
                                                  "a\nb"))
    write("line_files", "long_lines", line_files_seed("x" * 500 + "\r\n" * 120, 11, 7,
                                                      ["23:59", "4"] * 8, 16, "31.12"))
    # A file Notepad saved in UTF-8, with its mark, a byte that is no UTF-8 and a character
    # cp1251 lacks.
    utf8 = b"\xef\xbb\xbf" + "Январь\r\nВс 07:00 1 22:00 2\r\n€ 😀\r\n".encode("utf-8") + b"\xff\r\n"
    write("line_files", "utf8_mark", line_files_seed(utf8, 0, 0, cells, 1, "01.01"))
    # The same schedule from an editor that writes UTF-8 without the mark, and a holiday file
    # whose cp1251 text is UTF-8 too.
    write("line_files", "utf8_no_mark", line_files_seed(schedule.encode("utf-8"), 0, 0, cells, 1,
                                                        "01.01"))
    write("line_files", "cp1251_is_utf8", line_files_seed(b"01.01\r\n\xd0\xbb\r\n", 0, 0,
                                                          [""] * 16, 2, "08.03"))
    # Found by the fuzzer: a cp1251 schedule behind a UTF-8 mark, saved into a new file.
    write("line_files", "finding_utf8_new_file", bytes.fromhex(
        "0014efbbbfdfede2e0f0fc0d0ac2f12030373a3030207e310d0a0b070530373a30300131053232"
        "3a3030013200000000000000000000000003052f392e3032"))


def text(s):
    b = s.encode("utf-8")
    return bytes([len(b)]) + b


def decoders():
    for i, t in enumerate(["12345", "-2", "+7", "007", "", "9223372036854775808", "1 2", " 5", "٣"]):
        write("decoders", "typed_%d" % i, bytes([0]) + text(t))
    for i, t in enumerate(["0150", "9999", "10000", "*", "", "-1", "0"]):
        write("decoders", "four_%d" % i, bytes([1]) + text(t) + b"\x01\x50")
    write("decoders", "tariff_dec", bytes([2, 0x00, 0x12, 0x34, 0x01]))
    write("decoders", "tariff_dec_bad", bytes([2, 0xFF, 0xFA, 0x9F, 0x07]))
    for e, m in [("1234", "Вкл."), ("999999", "Выкл."), ("1000000", ""), ("0", "x")]:
        write("decoders", "tariff_enc_" + e, bytes([3]) + text(e) + text(m))
    write("decoders", "profile", bytes([4]) + bytes([0x10, 0x00, 0x00] * 8))
    write("decoders", "profile_flags", bytes([4]) + bytes([0xFF, 0xFF, 0x01] * 8))
    write("decoders", "masks", bytes([5, 0x00, 0x03, 0x01, 0x80, 0x04]))
    write("decoders", "masks_all", bytes([5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]))
    addresses = ["12345", "-2", "$1A", "$FFFFFFFF", "$100000000", "4294967296", "  7", "$", "-",
                 "$g"]
    for i, t in enumerate(addresses):
        write("decoders", "address_%d" % i, bytes([6]) + text(t))
    write("decoders", "hex_99", bytes([7, 0x99]))
    write("decoders", "hex_ff", bytes([7, 0xFF]))
    write("decoders", "cp1251_all", bytes([8]) + bytes(range(256)))
    write("decoders", "cp1251_enc", bytes([9]) + "Эхо € 😀 \u0098".encode("utf-8"))
    write("decoders", "schedule_point", bytes([10]) + text("07:00") + text("1") + b"\x07\x00")
    write("decoders", "schedule_point_bad", bytes([10]) + text("24:60") + text("256") + b"\xFF\xFF")
    write("decoders", "holiday", bytes([11]) + text("29.02") + b"\x18\x01\x01" + text("07.03.06")
          + b"\x01" + bytes([0x00, 0x08, 0x30, 0x00, 0x15, 0x06]))
    write("decoders", "holiday_bad", bytes([11]) + text("31.04.2023") + b"\x17\x32\x13" +
          text("FF.FF.FF") + b"\x02" + bytes([0xFF] * 6))


# The reply length (CRC included) the exchange waits for after each command the pages send.
REPLY_LENGTHS = {
    0x20: 11, 0x21: 14, 0x22: 9, 0x23: 9, 0x24: 8, 0x25: 8, 0x27: 23, 0x28: 13, 0x29: 9, 0x2A: 8, 0x2B: 14,
    0x2C: 14, 0x2D: 8, 0x2E: 8, 0x2F: 11, 0x30: 23, 0x31: 23, 0x32: 23, 0x33: 23, 0x34: 14,
    0x35: 14, 0x36: 15, 0x37: 31, 0x61: 14, 0x62: 14, 0x63: 14, 0x66: 10, 0x67: 11, 0x68: 9,
    0x69: 13, 0x6A: 9, 0x6B: 14, 0x6D: 8, 0x6E: 23, 0x6F: 8, 0x81: 17, 0x82: 8,
}


def reply(command, data, spoiled=False):
    """One reply as the pages target reads it: a control byte, then the data bytes."""
    # The writes (0x00..0x1A, 0x70..0x75) are answered by a bare acknowledgement.
    acknowledged = command <= 0x1A or 0x70 <= command <= 0x75
    size = (7 if acknowledged else REPLY_LENGTHS[command]) - 7
    body = (bytes(data) + bytes(size))[:size]
    return bytes([0xF0 if spoiled else 0x00]) + body


def pages_seed(row, what, flags, params, replies):
    return bytes([row, what, flags]) + (bytes(params) + bytes(5))[:5] + b"".join(replies)


def pages():
    # Rows of the page table and, per page, its read handlers in readSteps() order.
    clock = [
        ("clock_weekday", [0x00, 0x23, 0x59, 0x58, 0x31, 0x12, 0x99]),
        ("clock_no_date", [0x04, 0x08, 0x30, 0x00, 0x29, 0x02, 0x01]),
        ("clock_ok", [0x03, 0x14, 0x05, 0x09, 0x07, 0x03, 0x01]),
        ("clock_hour_25", [0x03, 0x25, 0x61, 0x99, 0x00, 0x13, 0xFF]),
    ]
    write("pages", "timeout", pages_seed(0, 0, 0, [], [reply(0x82, [0x0F])]))
    write("pages", "timeout_rw", pages_seed(0, 2, 0, [], [reply(0x82, [0xFF]), reply(0x75, [])]))
    write("pages", "group_address", pages_seed(1, 0, 0, [], [reply(0x20, [0xFF, 0xFF, 0xFF, 0xFE])]))
    for name, data in clock:
        write("pages", name, pages_seed(2, 0, 0, [], [reply(0x21, data)]))
    write("pages", "time_page", pages_seed(2, 3, 0, [], [reply(0x21, clock[2][1]),
                                                         reply(0x25, [0x1E]), reply(0x24, [0x02])]))
    write("pages", "time_rw", pages_seed(2, 4, 0, [], [reply(0x21, clock[0][1]),
                                                       reply(0x25, [0xFF]), reply(0x24, [0x00]),
                                                       reply(0x02, []), reply(0x06, []),
                                                       reply(0x05, [])]))
    readings = [0x00, 0x12, 0x34, 0x56, 0x00, 0x00, 0x00, 0x00, 0x99, 0x99, 0x99, 0x99] + [0xFF] * 4
    write("pages", "readings", pages_seed(3, 2, 0, [], [reply(0x27, readings)] +
                                          [reply(0x32, readings)] * 5 +
                                          [reply(0x32, readings, spoiled=True)]))
    day = [0x07, 0x00, 0x62, 0x00] + [0xFF] * 12
    odd = [0xE3, 0x59, 0x24, 0x00, 0x23, 0x60, 0x3F, 0x00, 0xFF, 0x00] + [0x12] * 6
    write("pages", "schedule", pages_seed(4, 0, 0, [2], [reply(0x31, day)] * 8))
    write("pages", "schedule_rw", pages_seed(4, 2, 0, [11], [reply(0x31, odd)] * 8 +
                                             [reply(0x11, [])] * 8))
    holidays = [0x01, 0x01, 0x02, 0x01, 0x23, 0x02, 0x08, 0x03, 0x01, 0x05, 0x02, 0x05, 0x09,
                0x05, 0x12, 0x06]
    odd_holidays = [0x00, 0x00, 0x31, 0x02, 0x32, 0x01, 0x01, 0x13, 0xFF, 0xFF, 0x29, 0x02, 0x99,
                    0x99, 0x0A, 0x0A]
    write("pages", "holidays", pages_seed(5, 0, 0, [], [reply(0x30, holidays)] * 2))
    write("pages", "holidays_rw", pages_seed(5, 2, 0, [], [reply(0x30, holidays),
                                                           reply(0x30, odd_holidays),
                                                           reply(0x10, []), reply(0x10, [])]))
    limits = [reply(0x2D, [0x03]), reply(0x22, [0x01, 0x50]), reply(0x23, [0x1A, 0xFF]),
              reply(0x68, [0x00, 0x3F]),
              reply(0x6E, [0x00, 0x12, 0x34, 0x55, 0x99, 0x99, 0x99, 0xAA, 0xFF, 0xFF, 0xFF, 0x00,
                           0x00, 0x00, 0x00, 0xA5]),
              reply(0x6D, [0x55])]
    for i, r in enumerate(limits):
        write("pages", "limits_%d" % i, pages_seed(6, i, 1 if i == 2 else 0, [], [r]))
    write("pages", "limits_page_513", pages_seed(6, 6, 0, [], [limits[0], limits[1], limits[3],
                                                              limits[4], limits[5]]))
    write("pages", "limits_rw_512", pages_seed(6, 7, 1, [], [limits[0], limits[1], limits[2],
                                                            reply(0x68, [0xFF, 0xC0])] +
                                               [reply(0x07, [])] * 4))
    display = [reply(0x2A, [0xF1]), reply(0x67, [0x10, 0x00, 0xFF, 0x0A]),
               reply(0x6A, [0x04, 0x37]), reply(0x6F, [0x55])]
    write("pages", "display", pages_seed(7, 4, 0, [], display))
    write("pages", "display_rw", pages_seed(7, 5, 0, [], display + [reply(0x09, [])] * 4))
    for count in (0x00, 0x03, 0x09):
        write("pages", "tariffs_%d" % count, pages_seed(8, 0, 0, [], [reply(0x2E, [count])]))
    service = [reply(0x28, [0x02, 0x15, 0x20, 0x06, 0x03, 0x07]),
               reply(0x2F, [0xFF, 0xFF, 0xFF, 0xFF])]
    service += [reply(c, [0x03, 0x14, 0x05, 0x09, 0x07, 0x03, 0x06]) for c in (0x2C, 0x2B, 0x61,
                                                                             0x62)]
    service += [reply(0x81, [0x50, 0x00, 0x01]),
                reply(0x63, [0x22, 0x05, 0x05, 0x12, 0x00, 0x12, 0x34]),
                reply(0x66, [0x07, 0x03, 0x06]), reply(0x29, [0x03, 0x60]),
                reply(0x69, [0x00, 0x12, 0x34, 0x99, 0x99, 0x99]),
                reply(0x6B, [0x03, 0x14, 0x05, 0x09, 0x07, 0x03, 0x06])]
    write("pages", "service", pages_seed(9, 7, 0, [], service))
    write("pages", "service_hex", pages_seed(9, 7, 0, [], [reply(c, [0xFA] * 16) for c in (
        0x28, 0x2F, 0x2C, 0x2B, 0x61, 0x62, 0x81, 0x63, 0x66, 0x29, 0x69, 0x6B)]))
    maxima = [0x23, 0x45, 0x14, 0x05, 0x09, 0x07, 0x03, 0x06, 0x0A, 0x00, 0x23, 0x59, 0x59, 0x31,
              0x12, 0x99]
    write("pages", "maxima", pages_seed(10, 0, 0, [], [reply(0x33, maxima)] * 3))
    write("pages", "maxima_one_fails", pages_seed(10, 1, 0, [], [reply(0x33, maxima),
                                                                 reply(0x33, maxima, True),
                                                                 reply(0x33, [0xFF] * 16)]))
    stamp = [0x14, 0x05, 0x09, 0x07, 0x03, 0x06]
    write("pages", "power_journal", pages_seed(11, 0, 0, [], [reply(0x34, [n % 2] + stamp)
                                                              for n in range(64)]))
    write("pages", "cover_journal", pages_seed(11, 1, 0, [], [reply(0x35, [n % 6] + stamp)
                                                              for n in range(10)]))
    commands = [reply(0x36, [0x00, 0x03, 0x01, 0x80, 0x04, 0x07, 0x03, 0x06]),
                reply(0x36, [0xFF] * 8), reply(0x36, [0x00] * 5 + [0x01, 0x01, 0x05])]
    write("pages", "command_journal", pages_seed(11, 2, 0, [], commands))
    write("pages", "journal_click", pages_seed(11, 5, 0, [0, 0], commands))
    write("pages", "journal_click_ff", pages_seed(11, 5, 0, [0, 1], commands))
    write("pages", "journal_page", pages_seed(11, 3, 0, [], [reply(0x34, [1] + stamp)] * 3 +
                                              [reply(0x34, [], True)] + [reply(0x35, [3] + stamp)]
                                              + [reply(0x35, [], True)] + commands))
    profile = [0x10, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x00, 0x02, 0x00, 0x00, 0x01] * 2
    write("pages", "profile", pages_seed(12, 0, 0, [0x1A, 0x2B], [reply(0x37, profile)] * 6))
    write("pages", "profile_painted", pages_seed(12, 0, 4, [0x1A, 0x2B],
                                                 [reply(0x37, profile)] * 6))
    write("pages", "profile_chart", pages_seed(12, 3, 0, [0x1A, 0x2B, 0b11011101],
                                               [reply(0x37, profile)] * 6))
    write("pages", "profile_cut", pages_seed(12, 0, 0, [0x00, 0x00], [reply(0x37, profile)] * 3))
    # A day far above the chart's last scale: the axis took the new range while still in the
    # old steps (0..30000 in steps of 0.2) and the window froze for minutes.
    write("pages", "finding_axis_steps", pages_seed(12, 0, 0, [0x1A, 0x2B],
                                                    [reply(0x37, [0xFF, 0xFF, 0x00] * 8)] * 6))
    # The report: every group ticked, the replies of one pass started over until it ends.
    everything = [0xFF, 0xFF, 0xFF, 0x0F]
    write("pages", "report_all", pages_seed(13, 0, 2, everything,
                                            [reply(0x20, [0, 0, 0, 1]), reply(0x69, [0] * 6),
                                             reply(0x21, clock[2][1]), reply(0x36, [0] * 8)]))
    write("pages", "report_service", pages_seed(13, 0, 0, [0x00, 0x00, 0xFC, 0x0F],
                                                [reply(0x69, [0x00, 0x12, 0x34, 0x99, 0x99, 0x99])]
                                                + service))
    write("pages", "report_silent", pages_seed(13, 0, 0, everything, []))
    # The meter's settings: pulse output, limits, limit mode (boxes 15..17), tariff count,
    # display, relay (25..27).
    write("pages", "report_settings", pages_seed(13, 0, 0, [0x00, 0x80, 0x03, 0x0E],
                                                 [reply(0x69, [0] * 6), limits[0], limits[1],
                                                  limits[4], limits[3], limits[5], display[0],
                                                  display[2], display[1],
                                                  reply(0x2E, [0x03])]))
    # The export on 1 January 2007 and on 31 March 2024 (its days count from 1 February 2000),
    # and unticked.
    for name, date, params in (("export_new_year", datetime.date(2007, 1, 1), [14, 5, 8]),
                               ("export_leap", datetime.date(2024, 3, 31), [23, 59, 58])):
        days = (date - datetime.date(2000, 2, 1)).days
        write("pages", name, pages_seed(14, 0, 2, [days >> 8, days & 0xFF] + params,
                                        [reply(0x2F, [0x00, 0x00, 0x30, 0x39]),
                                         reply(0x37, profile)]))
    write("pages", "export_cut", pages_seed(14, 0, 0, [0x20, 0x00, 0, 0, 0],
                                            [reply(0x2F, [0xFF] * 4)] + [reply(0x37, profile)] * 7))
    write("pages", "export_unticked", pages_seed(14, 0, 0, [0x20, 0x00, 0, 0, 1], []))


GRID_KINDS = ["select", "open", "type", "ctrl_v", "shift_insert", "menu_paste", "set_text",
              "drop", "input_method", "key", "edit_mode", "month", "copy_paste"]


def op(kind, grid, *rest):
    """One operation of the grid_paste target: grid 0 schedule, 1 and 2 the holiday grids."""
    out = bytes([GRID_KINDS.index(kind) * 3 + grid])
    for part in rest:
        out += text(part) if isinstance(part, str) else bytes(part)
    return out


def grid_paste():
    seeds = {
        "holiday_ctrl_v_crlf": [op("select", 1, [2, 0, 0, 0]), op("open", 1, [0]),
                                op("ctrl_v", 1, "23.02\r\n")],
        "holiday_shift_insert_lf": [op("open", 2, [0]), op("shift_insert", 2, "ab\ncd")],
        "holiday_menu_cr": [op("open", 1, [0]), op("menu_paste", 1, "12:00\rjunk")],
        "holiday_middle": [op("open", 1, [0]), op("type", 1, "XY"), op("key", 1, [9]),
                           op("ctrl_v", 1, "ab\ncd")],
        "holiday_set_text": [op("open", 2, [0]), op("set_text", 2, "a\r\nb\nc"),
                             op("key", 2, [0])],
        "holiday_drop": [op("open", 1, [0]), op("drop", 1, "08.03\n09.03", [0])],
        "holiday_drop_grid": [op("drop", 2, "01.05\r\n", [4, 0, 0, 0, 0])],
        "holiday_input_method": [op("open", 1, [3]), op("input_method", 1, "", "07.11\n", [1, 2])],
        "holiday_typed": [op("type", 1, "1\n2"), op("key", 1, [0])],
        "holiday_undo": [op("open", 1, [0]), op("ctrl_v", 1, "x\ry"), op("key", 1, [3]),
                         op("key", 1, [15])],
        "schedule_edit_paste": [op("edit_mode", 0), op("select", 0, [0, 1, 0, 0]),
                                op("open", 0, [0]), op("shift_insert", 0, "07:00\r\n1")],
        "schedule_typed": [op("edit_mode", 0), op("type", 0, "2\n2:30"), op("key", 0, [0])],
        "schedule_program_paste": [op("select", 0, [0, 0, 3, 2]), op("copy_paste", 0, [1]),
                                   op("select", 0, [4, 3, 3, 2]), op("ctrl_v", 0, "junk\n")],
        "schedule_size_mismatch": [op("select", 0, [0, 0, 1, 1]), op("copy_paste", 0, [0])],
        "schedule_month": [op("edit_mode", 0), op("open", 0, [0]),
                           op("set_text", 0, "23:59\n"), op("month", 0, [5]),
                           op("month", 0, [0])],
        "schedule_menu_editor_ctrl_v": [op("edit_mode", 0), op("open", 0, [0]),
                                        op("ctrl_v", 0, "\r\n")],
        "schedule_input_method": [op("edit_mode", 0), op("open", 0, [0]),
                                  op("input_method", 0, "x", "1\r", [0, 0])],
        "mixed": [op("open", 1, [0]), op("ctrl_v", 1, "\u0425\u2028\n"), op("key", 1, [2]),
                  op("key", 2, [12]), op("drop", 2, "\r", [0]), op("key", 2, [1])],
    }
    for name, ops in seeds.items():
        write("grid_paste", name, b"".join(ops))


def numbers():
    def seed(selector, *parts):
        out = bytes([selector])
        for part in parts:
            out += text(part) if isinstance(part, str) else bytes(part)
        return out

    for i, t in enumerate(["07", "-0", "+2147483647", "2147483648", "-2147483648", "FF", "",
                           "0000000000007", "1 "]):
        write("numbers", "year_%d" % i, seed(0, t))
    for i, (monthly, t) in enumerate([(0, "*"), (0, ""), (0, "7"), (1, "12a"), (1, "0150"),
                                      (0, "9999"), (1, "10000"), (0, "-1"), (0, " 5")]):
        write("numbers", "limit_%d" % i, seed(1, [monthly], t))
    write("numbers", "energy_on", seed(2, "1234", [0], "999999", [1], "0", [2], "", [0], [0]))
    write("numbers", "energy_plain", seed(2, "1", [0], "22", [1], "333", [0], "4444", [1], [0]))
    write("numbers", "energy_bad", seed(2, "1000000", [0], "-5", [0], "x", [0], "7", [0], [0]))
    write("numbers", "energy_off", seed(2, "1", [0], "2", [0], "3", [0], "4", [0], [1]))
    write("numbers", "clock", seed(3, [1], "14", [1], "05", [1], "09", [1], "3", [1], "2001",
                                   [0x87]))
    write("numbers", "clock_clamped", seed(3, [1], "25", [1], "-1", [1], "99", [1], "13", [1],
                                           "1997", [0x80]))
    write("numbers", "clock_leap", seed(3, [0], [0], [0], [1], "2", [1], "2000", [0xFF]))
    write("numbers", "clock_typed_only", seed(3, [0], [0], [0], [1], "2", [1], "2024", [0x00]))
    write("numbers", "display", seed(4, [1], "300", [1], "0", [1], "abc", [1], "255", "16"))
    for i, t in enumerate(["15", "0x0F", "256", "", "-5"]):
        write("numbers", "timeout_%d" % i, seed(5, t))
    write("numbers", "power_mode", seed(6, "200", "5"))
    write("numbers", "power_mode_over", seed(6, "999", "-3"))
    write("numbers", "addresses", seed(7, "0", "12345", "-2"))
    write("numbers", "addresses_blank", seed(7, " 7 ", "$1A", "\t4294967295\n"))
    write("numbers", "schedule", seed(8, [0], "07:00", "1", "22:00", "2", "24:00", "5", "7:30",
                                      "", "", "", "", "", "", "", "", ""))
    write("numbers", "schedule_range", seed(8, [3], "07:00", "256", "", "", "", "", "", "", "",
                                            "", "", "", "", "", "", ""))
    write("numbers", "schedule_stars", seed(8, [7], "*", "*", "23:59:59", "04", " 1:05 ", "+1",
                                            "12:00", "-0", "", "", "", "", "", "", "", ""))
    write("numbers", "holidays", seed(9, "01.01", "02.01", "23.02", "08.03", "01.05", "02.05",
                                      "09.05", "12.06", "05.10", "07.11", "12.12", "", "*", "",
                                      "", ""))
    write("numbers", "holidays_bad", seed(9, "29.02", "31.12.1999", "1.1", "", "", "", "", "",
                                          "00.00", "31.02", "", "", "", "", "", ""))
    for i, t in enumerate(["01.03.2024", "31.02.2024", "xx", "29.02.2100", "", "1.1.1"]):
        write("numbers", "profile_day_%d" % i, seed(10, t))


if __name__ == "__main__":
    exchange()
    ini()
    line_files()
    decoders()
    pages()
    grid_paste()
    numbers()
