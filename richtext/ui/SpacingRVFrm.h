// The Cell Spacing dialog: the four sides of the Four Sides dialog as a table's spacing between
// cells (top: horizontal, bottom: vertical) and between its border and the cells (left:
// horizontal, right: vertical), each from -1 to 30.
#pragma once

#include "richtext/ui/FourSidesRVFrm.h"

class QFrame;

class TfrmRVSpacing : public TfrmRVFourSides {
    Q_OBJECT
public:
    explicit TfrmRVSpacing(QWidget* parent = nullptr);

    QLabel* Label5;
    QLabel* Label6;
    QFrame* Bevel1;

    void Localize() override;
};
