// The tool's one window.
#pragma once

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);

    QFileDialog* OpenDialog = nullptr;  // the file dialog while it is open
    // Made from the form's table, in its order.
    QPlainTextEdit* Output = nullptr;
    QGroupBox* grpFile = nullptr;
    QLineEdit* Filename = nullptr;
    QPushButton* btnBrowse = nullptr;
    QGroupBox* grpPatch = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QPushButton* btnProcess = nullptr;
    QLineEdit* eCreatureID1 = nullptr;
    QLineEdit* eCreatureID2 = nullptr;

    void btnBrowseClick();
    void btnProcessClick();

private:
    QString lastChosen;  // the file last confirmed in the dialog
};
