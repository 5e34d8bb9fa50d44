#include "link/port_access.h"

#include <QFile>

#include <cerrno>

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

} // namespace orvital
