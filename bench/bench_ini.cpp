// The cost of writing many INI keys key by key (each write reads and replaces the whole file)
// against one batch (one read, one replace): a new meter-settings file of 17 keys, and 300 keys
// in ten sections as a report writes them. Each figure is the median of several runs, each run
// on a fresh file in a temporary folder. Both ways must leave the same bytes, or the figures
// would compare different work; the program fails if they do not.
// The last line reads "ini 300 keys: per-key X ms, batch Y ms".
#include "base/ini_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvital;

namespace {

struct Key {
    QString section;
    QString key;
    QString value;
};

// The keys and values of a new meter-settings file, in the order they are created.
std::vector<Key> settingsFileKeys() {
    const QString program = QStringLiteral("Настройки программы");
    const QString pulse = QStringLiteral("Импульсный выход и лимиты");
    const QString display = QStringLiteral("Циклическая индикация параметры");
    const QString times = QStringLiteral("Циклическая индикация время индикации");
    const QString tariffs = QStringLiteral("Управление тарифами");
    return {
        {program, QStringLiteral("Тип счётчика"), QStringLiteral("513")},
        {pulse, QStringLiteral("Функция выхода"), QStringLiteral("0")},
        {pulse, QStringLiteral("Лимит мощности"), QStringLiteral("0000")},
        {pulse, QStringLiteral("Лимит энергии за месяц"), QStringLiteral("0000")},
        {display, QStringLiteral("Тариф 1"), QStringLiteral("1")},
        {display, QStringLiteral("Тариф 2"), QStringLiteral("0")},
        {display, QStringLiteral("Тариф 3"), QStringLiteral("0")},
        {display, QStringLiteral("Тариф 4"), QStringLiteral("0")},
        {display, QStringLiteral("Сумма"), QStringLiteral("1")},
        {display, QStringLiteral("Мощность"), QStringLiteral("1")},
        {display, QStringLiteral("Время"), QStringLiteral("1")},
        {display, QStringLiteral("Дата"), QStringLiteral("1")},
        {times, QStringLiteral("Нетекущий тариф"), QStringLiteral("10")},
        {times, QStringLiteral("Текущий тариф"), QStringLiteral("10")},
        {times, QStringLiteral("Мощность время и дата"), QStringLiteral("10")},
        {times, QStringLiteral("После нажатия кнопки"), QStringLiteral("10")},
        {tariffs, QStringLiteral("Количество тарифов"), QStringLiteral("1")},
    };
}

// 300 keys in ten sections of thirty, with values of a report's length.
std::vector<Key> reportKeys() {
    std::vector<Key> keys;
    for (int section = 1; section <= 10; ++section)
        for (int key = 1; key <= 30; ++key)
            keys.push_back(
                {QStringLiteral("Группа %1").arg(section), QStringLiteral("Параметр %1").arg(key),
                 QStringLiteral("%1.%2 кВт*ч").arg(section * 1000 + key).arg(key % 100)});
    return keys;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Result {
    double ms = 0;
    QByteArray bytes;
};

// One run on a fresh file.
Result perKeyRun(const QString& path, const std::vector<Key>& keys) {
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    for (const Key& k : keys)
        ini.writeString(k.section, k.key, k.value);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return {ms, fileBytes(path)};
}

Result batchRun(const QString& path, const std::vector<Key>& keys) {
    QFile::remove(path);
    QElapsedTimer timer;
    timer.start();
    IniFile::Batch batch = IniFile(path).batch();
    for (const Key& k : keys)
        batch.writeString(k.section, k.key, k.value);
    batch.commit();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return {ms, fileBytes(path)};
}

// Median times of both ways; false when they left different files.
bool measure(const QString& path, const std::vector<Key>& keys, int runs, double& perKeyMs,
             double& batchMs) {
    std::vector<double> perKey;
    std::vector<double> batch;
    bool same = true;
    for (int run = 0; run < runs; ++run) {
        const Result a = perKeyRun(path, keys);
        const Result b = batchRun(path, keys);
        same = same && !a.bytes.isEmpty() && a.bytes == b.bytes;
        perKey.push_back(a.ms);
        batch.push_back(b.ms);
    }
    perKeyMs = median(perKey);
    batchMs = median(batch);
    return same;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int Runs = 9;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("bench.ini"));

    double settingsPerKey = 0;
    double settingsBatch = 0;
    double reportPerKey = 0;
    double reportBatch = 0;
    const bool settingsSame =
        measure(path, settingsFileKeys(), Runs, settingsPerKey, settingsBatch);
    const bool reportSame = measure(path, reportKeys(), Runs, reportPerKey, reportBatch);
    if (!settingsSame || !reportSame) {
        std::fprintf(stderr, "per-key writes and the batch left different files\n");
        return 1;
    }
    std::printf("runs %d, median of each\n", Runs);
    std::printf("ini 17 keys (new settings file): per-key %.3f ms, batch %.3f ms\n", settingsPerKey,
                settingsBatch);
    std::printf("ini 300 keys: per-key %.3f ms, batch %.3f ms\n", reportPerKey, reportBatch);
    return 0;
}
