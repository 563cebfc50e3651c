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
    QPlainTextEdit* Output;
    QGroupBox* grpFile;
    QLineEdit* Filename;
    QPushButton* btnBrowse;
    QGroupBox* grpPatch;
    QPushButton* btnProcess;
    QLineEdit* eCreatureID1;
    QLineEdit* eCreatureID2;
    QLabel* lbl1;
    QLabel* lbl2;

    void btnBrowseClick();
    void btnProcessClick();

private:
    QString lastChosen;  // the file last confirmed in the dialog
};

extern TfrmMain* frmMain;
