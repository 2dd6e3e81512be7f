// Answers the next modal file dialog, the way a user would: it waits (bounded)
// until the dialog is up, notes what it shows, then picks a file or cancels.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

struct SeenDialog {
    bool shown = false;
    QString caption;
    QStringList filters;
    QString directory;
    bool saving = false;
    QStringList selected;  // what the dialog returns
};

// `choice` empty cancels the dialog.
inline std::shared_ptr<SeenDialog> answerNextFileDialog(const QString& choice, int limitMs = 30000)
{
    auto seen = std::make_shared<SeenDialog>();
    auto* poll = new QTimer;
    auto waited = std::make_shared<int>(0);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        // The dialog a static QFileDialog function ran last time may still be
        // on the modal stack for a moment: only a new, visible one counts.
        static QPointer<QFileDialog> answered;
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        *waited += poll->interval();
        if (!dialog || !dialog->isVisible() || dialog == answered) {
            if (*waited > limitMs)
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        answered = dialog;
        seen->shown = true;
        seen->caption = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        seen->directory = dialog->directory().absolutePath();
        seen->saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        if (choice.isEmpty()) {
            dialog->reject();
        } else {
            // Typed in full, the name does not depend on the dialog's file
            // model, which fills in the background.
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (edit)
                edit->setText(choice);
            seen->selected = dialog->selectedFiles();
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    poll->start();
    return seen;
}
