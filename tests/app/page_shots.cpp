// Screenshots of every page of the window on the virtual meter, for looking at what the operator
// sees: for each meter type, each page as it starts and, where the page reads from the meter,
// after the page-wide read. Not a test; run it as `page_shots FOLDER`.
#include "base/cp1251.h"
#include "widgets/page_control.h"
#include "window_fixture.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

using namespace orvital;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: page_shots FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    for (int type : {513, 512}) {
        test::Window w;
        w.writeFile(QStringLiteral("Nastr.txt"),
                    cp1251::encode(
                        QStringLiteral("[Настройки программы]\r\nТип счётчика=%1\r\n").arg(type)));
        TMainForm& form = w.start();
        form.show();
        for (int page = 0; page < TMainForm::PageCount; ++page) {
            w.showPage(page);
            QApplication::processEvents();
            const QString name =
                QStringLiteral("%1/%2-%3").arg(out).arg(type).arg(page, 2, 10, QLatin1Char('0'));
            form.grab().save(name + QStringLiteral(".png"));
            if (form.BitBtn1->isEnabled()) {
                form.BitBtn1Click();
                QApplication::processEvents();
                form.grab().save(name + QStringLiteral("-read.png"));
            }
        }
        for (const QString& error : w.errors())
            std::fprintf(stderr, "%d: error box: %s\n", type, qPrintable(error));
    }
    return 0;
}
