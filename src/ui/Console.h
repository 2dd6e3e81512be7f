// The log view: read-only, one paragraph appended per call, never trimmed.
#pragma once

#include <QTextEdit>

class Console : public QTextEdit {
public:
    explicit Console(QWidget* parent = nullptr);
    ~Console() override;

    void print_line(const QString& text);
    void print_separator();
};
