#pragma once

#include "link/meter_link.h"

#include <QString>
#include <QStringList>

namespace orvital {

// What a page-wide read or write did, group by group, in one line for the status bar: panel 0
// shows only the last text of the last exchange, which a later group overwrites at once, so a
// skipped or failed group would otherwise pass for success.
//
// A group is judged by what the link told while it ran: a failed exchange's verdict, or a
// message of the page ("DataError!"), makes it not done; a group that sent nothing and said
// nothing had nothing to send (a box not ticked, no item chosen).
class RunOutcome {
public:
    enum class Kind { Read, Write };

    // `planned`: the groups that are to run (for the meter type, with their boxes ticked);
    // `unticked`: those left out because their box is not ticked.
    RunOutcome(Kind kind, int planned, int unticked)
        : kind_(kind), planned_(planned), unticked_(unticked) {}

    void beginStep(const QString& caption) {
        caption_ = caption;
        exchanges_ = 0;
        failure_.clear();
        message_.clear();
        cancelledStep_ = false;
    }
    // What the link tells while the group runs: a request goes out, an exchange ended, the page
    // said something. An error of the serial layer stops the run with its box (stopped()).
    void sending() { ++exchanges_; }
    void exchanged(Verdict verdict) {
        if (verdict == Verdict::WrongLength || verdict == Verdict::BadCrc)
            failure_ = failure_.isEmpty() ? verdictText(verdict) : failure_;
        else if (verdict == Verdict::Cancelled)
            cancelledStep_ = true;
    }
    void message(const QString& text) { message_ = text; }
    void endStep() {
        if (cancelledStep_) {
            cancelled_ = true;
            return;
        }
        if (!message_.isEmpty() || !failure_.isEmpty()) {
            failed_ << caption_ + QStringLiteral(" (") +
                           (message_.isEmpty() ? failure_ : message_) + u')';
            return;
        }
        if (exchanges_ == 0) {
            ++skipped_;
            skippedCaptions_ << caption_;
            return;
        }
        ++done_;
    }
    // An error box stopped the group, and with it the run.
    void stopped() { stoppedAt_ = caption_; }

    QString text() const {
        const bool read = kind_ == Kind::Read;
        const int total = planned_ - skipped_;
        if (total == 0 && !cancelled_ && stoppedAt_.isEmpty()) {
            const QString nothing =
                read ? QStringLiteral("Нечего читать") : QStringLiteral("Нечего записывать");
            return planned_ + unticked_ == 0
                       ? nothing
                       : nothing + QStringLiteral(": не отмечено ни одного пункта");
        }
        QString out =
            (read ? QStringLiteral("Прочитано %1 из %2") : QStringLiteral("Записано %1 из %2"))
                .arg(done_)
                .arg(total);
        if (!failed_.isEmpty())
            out += (read ? QStringLiteral("; не прочитано: ") : QStringLiteral("; не записано: ")) +
                   failed_.join(QStringLiteral(", "));
        if (!stoppedAt_.isEmpty())
            out += QStringLiteral("; остановлено ошибкой: ") + stoppedAt_;
        if (cancelled_)
            out += QStringLiteral("; отменено");
        if (!skippedCaptions_.isEmpty())
            out += QStringLiteral("; пропущено: ") + skippedCaptions_.join(QStringLiteral(", "));
        return out;
    }

private:
    Kind kind_;
    int planned_;
    int unticked_;
    int done_ = 0;
    int skipped_ = 0;
    bool cancelled_ = false;
    QStringList failed_;
    QStringList skippedCaptions_;
    QString stoppedAt_;

    QString caption_;
    int exchanges_ = 0;
    QString failure_;
    QString message_;
    bool cancelledStep_ = false;
};

} // namespace orvital
