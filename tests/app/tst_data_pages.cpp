// The data pages in the whole window: what the header buttons send on each of them.
#include "params/maxima_page.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

using namespace orvital;
using test::Window;

namespace {

// Command bytes of the frames the meter received, in order, with the record byte where a
// command carries one.
QStringList commands(const Window& w) {
    QStringList out;
    for (const QString& frame : w.requests())
        out << frame.section(u' ', 4, 4);
    return out;
}

} // namespace

class TestDataPages : public QObject {
    Q_OBJECT

private slots:
    void pageWideRead_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("service") << 9 << QStringList{"28", "2f", "2c", "2b", "61", "62",
                                                     "81", "63", "66", "29", "69", "6b"};
        QTest::newRow("maxima") << 10 << QStringList{"33", "33", "33"};
        QStringList journals;
        for (const char* command : {"34", "35", "36"})
            journals << QStringList(64, QString::fromLatin1(command));
        QTest::newRow("journals") << 11 << journals;
        QTest::newRow("profile") << 12 << QStringList(6, QStringLiteral("37"));
    }
    void pageWideRead() {
        QFETCH(int, page);
        QFETCH(QStringList, sent);
        Window w;
        w.start();
        w.showPage(page);
        w.meter.clearRequests();
        w.form->BitBtn1Click();
        QCOMPARE(commands(w), sent);
        QCOMPARE(w.status(), QStringLiteral("Обмен состоялся"));
        QVERIFY(w.errors().isEmpty());
    }

    // The maxima page's write resets what is ticked, one exchange per box, nothing without one.
    void maximaResetIsThePageWrite() {
        Window w;
        w.start();
        w.showPage(10);
        QVERIFY(w.form->BitBtn2->isEnabled());
        auto* page = w.form->findChild<MaximaPage*>(QStringLiteral("TabSheet13"));
        for (QCheckBox* box : {page->CheckBox24, page->CheckBox25, page->CheckBox26})
            box->setChecked(false);
        w.meter.clearRequests();
        w.form->BitBtn2Click();
        QVERIFY(w.meter.requests().empty());
        page->CheckBox25->setChecked(true);
        w.form->BitBtn2Click();
        QCOMPARE(commands(w).size(), 1);
    }
};

QTEST_MAIN(TestDataPages)
#include "tst_data_pages.moc"
