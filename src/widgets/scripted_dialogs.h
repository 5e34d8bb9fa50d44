#pragma once

#include "widgets/dialogs.h"

#include <deque>
#include <functional>
#include <vector>

namespace orvital {

// Dialogs for tests: records every box, every question and every file request, and answers the
// file dialogs and the questions from queues. An empty file queue answers as an operator who
// cancels; an empty question queue answers yes, so a test that writes needs no script for it.
class ScriptedDialogs final : public Dialogs {
public:
    enum class BoxKind { Error, Warning, Message };
    struct Box {
        BoxKind kind;
        QString text;
    };
    enum class FileKind { Open, Save };
    struct FileCall {
        FileKind kind;
        FileRequest request;
    };

    void showError(const QString& message) override { boxes.push_back({BoxKind::Error, message}); }
    void showWarning(const QString& message) override {
        boxes.push_back({BoxKind::Warning, message});
    }
    void showMessage(const QString& message) override {
        boxes.push_back({BoxKind::Message, message});
    }
    std::optional<QString> openFile(const FileRequest& request) override {
        return answer(FileKind::Open, request);
    }
    std::optional<QString> saveFile(const FileRequest& request) override {
        return answer(FileKind::Save, request);
    }

    bool confirm(const QString& question) override {
        questions.push_back(question);
        if (confirmAnswers.empty())
            return true;
        const bool yes = confirmAnswers.front();
        confirmAnswers.pop_front();
        return yes;
    }

    // Every progress box shown, with each update it got.
    struct ProgressUpdate {
        QString text;
        int done;
        int total;
    };
    struct ProgressLog {
        QString title;
        std::vector<ProgressUpdate> updates;
        bool open = true;
    };
    std::unique_ptr<ProgressBox> showProgress(const QString& title) override {
        progressLogs.push_back({title, {}, true});
        return std::make_unique<Progress>(*this, progressLogs.size() - 1);
    }

    // The next file dialog chooses this path; std::nullopt makes it cancel.
    void queueFileAnswer(std::optional<QString> answer) {
        fileAnswers.push_back(std::move(answer));
    }

    // The next question is answered so: true for "Да", false for "Нет".
    void queueConfirmAnswer(bool yes) { confirmAnswers.push_back(yes); }

    std::vector<Box> boxes;
    std::vector<QString> questions;
    std::deque<bool> confirmAnswers;
    std::vector<FileCall> fileCalls;
    std::deque<std::optional<QString>> fileAnswers;
    std::vector<ProgressLog> progressLogs;
    // The operator presses "Отмена" once a progress box has had this many updates (counted
    // over all boxes); 0: never.
    int cancelAtUpdate = 0;
    // Runs at every update, with the count of updates so far: what the operator does while a
    // progress box is up.
    std::function<void(int)> onProgressUpdate;

private:
    class Progress final : public ProgressBox {
    public:
        Progress(ScriptedDialogs& owner, std::size_t log) : owner_(owner), log_(log) {}
        ~Progress() override { owner_.progressLogs[log_].open = false; }
        void update(const QString& text, int done, int total) override {
            owner_.progressLogs[log_].updates.push_back({text, done, total});
            ++owner_.updates_;
            if (owner_.onProgressUpdate)
                owner_.onProgressUpdate(owner_.updates_);
        }
        bool cancelRequested() override {
            return owner_.cancelAtUpdate > 0 && owner_.updates_ >= owner_.cancelAtUpdate;
        }

    private:
        ScriptedDialogs& owner_;
        std::size_t log_;
    };
    int updates_ = 0;

    std::optional<QString> answer(FileKind kind, const FileRequest& request) {
        fileCalls.push_back({kind, request});
        if (fileAnswers.empty())
            return std::nullopt;
        std::optional<QString> next = std::move(fileAnswers.front());
        fileAnswers.pop_front();
        return next;
    }
};

} // namespace orvital
