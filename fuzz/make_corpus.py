#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/.

Each seed is a small, meaningful input in the layout its target reads, built from known-good
frames, files and texts; the fuzzer mutates from there. Run it again after changing a layout.
"""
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


if __name__ == "__main__":
    exchange()
    ini()
    line_files()
    decoders()
