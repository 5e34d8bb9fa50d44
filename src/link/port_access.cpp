#include "link/port_access.h"

#include <QFile>

#include <cerrno>
#include <climits>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#endif

namespace orvital {

QString devicePathOf(const QString& portName) {
#ifdef Q_OS_UNIX
    return portName.contains(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
#else
    return portName;
#endif
}

QString deviceGroup(const QString& devicePath) {
#ifdef Q_OS_UNIX
    struct stat info {};
    const QByteArray path = QFile::encodeName(devicePath);
    if (devicePath.isEmpty() || ::stat(path.constData(), &info) != 0)
        return {};
    if (const group* owner = ::getgrgid(info.st_gid))
        return QString::fromLocal8Bit(owner->gr_name);
#else
    Q_UNUSED(devicePath);
#endif
    return {};
}

bool isPermissionRefusal(int code) {
#ifdef Q_OS_UNIX
    return code == EACCES || code == EPERM;
#else
    Q_UNUSED(code);
    return false;
#endif
}

QString permissionAdvice(const QString& devicePath) {
#ifdef Q_OS_UNIX
    // Serial devices belong to a group ("dialout" on Debian, "uucp" elsewhere); membership is
    // read at login, so adding the user only helps after logging in again.
    QString group = deviceGroup(devicePath);
    // A device owned by root's own group gives no useful group to join.
    if (group.isEmpty() || group == QLatin1String("root"))
        group = QStringLiteral("dialout");
    return QStringLiteral("Нет прав на доступ к порту %1. Добавьте пользователя в группу «%2» "
                          "(sudo usermod -a -G %2 $USER) и войдите в систему заново.")
        .arg(devicePath, group);
#else
    Q_UNUSED(devicePath);
    return {};
#endif
}

namespace {

constexpr int AnyCode = INT_MIN;

struct TroubleRow {
    const char* text;
    int code; // errno, or Qt's QSerialPort::SerialPortError where the layer gives that
    PortTrouble trouble;
};

// The serial layer's errors by what the operator can check. The first row that fits counts.
constexpr TroubleRow Troubles[] = {
#ifdef Q_OS_UNIX
    {SerialText::Access, ENOENT, PortTrouble::Missing},
    {SerialText::Access, ENODEV, PortTrouble::Missing},
    {SerialText::Access, ENXIO, PortTrouble::Missing},
    // A standard port name without a UART behind it (/dev/ttyS1 on most PCs).
    {SerialText::Access, EIO, PortTrouble::Missing},
    {SerialText::Access, EBUSY, PortTrouble::Busy},
    {SerialText::Access, EAGAIN, PortTrouble::Busy},
    {SerialText::Access, EACCES, PortTrouble::NoRights},
    {SerialText::Access, EPERM, PortTrouble::NoRights},
#else
    {SerialText::Access, 2, PortTrouble::Missing}, // ERROR_FILE_NOT_FOUND
    {SerialText::Access, 5, PortTrouble::Busy},    // ERROR_ACCESS_DENIED: opened elsewhere
#endif
    {SerialText::Read, AnyCode, PortTrouble::Pulled},
    {SerialText::Write, AnyCode, PortTrouble::Pulled},
    {SerialText::NotOpen, AnyCode, PortTrouble::NotOpen},
    {SerialText::Handle, AnyCode, PortTrouble::NotSerial},
};

} // namespace

PortTrouble portTrouble(const SerialError& error) {
    // The message is "[<device>: ]<text> (Error: <code>) ".
    QString message = error.message();
    const QString suffix = QStringLiteral(" (Error: %1) ").arg(error.code());
    if (!message.endsWith(suffix))
        return PortTrouble::Unknown;
    message.chop(suffix.size());
    for (const TroubleRow& row : Troubles) {
        const QString text = QLatin1String(row.text);
        if ((message == text || message.endsWith(QStringLiteral(": ") + text)) &&
            (row.code == AnyCode || row.code == error.code()))
            return row.trouble;
    }
    return PortTrouble::Unknown;
}

QString portAdvice(PortTrouble trouble, const QString& devicePath) {
    switch (trouble) {
    case PortTrouble::Missing:
        return QStringLiteral("Порт %1 не найден: проверьте, что адаптер подключён, и выберите "
                              "на странице «Связь» порт из списка.")
            .arg(devicePath);
    case PortTrouble::Busy:
        return QStringLiteral("Порт %1 занят другой программой: закройте её или выберите на "
                              "странице «Связь» другой порт.")
            .arg(devicePath);
    case PortTrouble::NoRights:
        return permissionAdvice(devicePath);
    case PortTrouble::Pulled:
        return QStringLiteral("Связь через порт %1 прервана: проверьте, что адаптер подключён; "
                              "после повторного подключения порт откроется при следующем обмене.")
            .arg(devicePath);
    case PortTrouble::NotOpen:
        return QStringLiteral(
            "Порт не открыт: выберите на странице «Связь» порт, который открывается.");
    case PortTrouble::NotSerial:
        return QStringLiteral("%1 — не последовательный порт: выберите на странице «Связь» "
                              "порт из списка.")
            .arg(devicePath);
    case PortTrouble::Unknown:
        break;
    }
    return {};
}

} // namespace orvital
