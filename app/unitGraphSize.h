// The picture size window: asks for the pixel width and height of an exported or inserted graph.
#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;

// A small tool window with two edits and an OK button. The program keeps one instance; its
// texts stay between showings, and callers read them as integers after showing it modally.
class TformGraphSize : public QDialog {
    Q_OBJECT
public:
    explicit TformGraphSize(QWidget* parent = nullptr);
    ~TformGraphSize() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformGraphSize* Instance();

    // Shows the window modally and returns when OK or the close box ends it.
    virtual int ShowModal();

    // The integers in the two edits; a text that is not an integer throws qv::Exception
    // with the conversion error ("'abc' is not a valid integer value"), and a size of 0 or
    // below throws it with "Rozměr obrázku musí být větší než 0.".
    int GraphWidth() const;
    int GraphHeight() const;

    // OK: closes the window, unless an edit holds a size of 0 or below, which it refuses with
    // a message box, leaving the window open on that edit.
    void btnOKClick();

    QLineEdit* tbGraphWidth;
    QLineEdit* tbGraphHeight;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* btnOK;
};
