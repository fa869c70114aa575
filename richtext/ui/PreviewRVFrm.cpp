// The print preview window.
#include "richtext/ui/PreviewRVFrm.h"

#include "platform/CharType.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/RVPP.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The percentages of the zoom box: texts of this window, the same in every language.
const char* const kZoomTexts[] = {"200%", "150%", "100%", "75%", "50%", "25%", "10%"};

// Each value picks one case in PreviewIcon, which has no default branch: a value added here
// without a case there gives a fully transparent icon.
enum PreviewImage { piFirst, piPrior, piNext, piLast, piPageWidth, piFullPage, piPrint, piPageSetup };

// The window's pictures (16 x 16), drawn once: arrows for the page moves, sheets for the zoom
// modes, a printer and a sheet with a ruler.
QIcon PreviewIcon(PreviewImage image)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it is cleared first; what the drawing below leaves
    // untouched stays see-through on the button.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    // Fills a triangle whose tip is at (tipX, 8) and whose base lies five pixels behind it;
    // direction 1 points right, -1 left. For piNext, arrow(11, 1) has its tip at x 11 and its base
    // at x 6, from y 3 to 13.
    auto arrow = [&p](int tipX, int direction) {
        p.drawPolygon(QPolygon({QPoint(tipX, 8), QPoint(tipX - 5 * direction, 3), QPoint(tipX - 5 * direction, 13)}));
    };
    // Puts the black brush back after the white fill, so that shapes drawn later are black unless
    // they choose a colour themselves.
    auto sheet = [&p](const QRect& r) {
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setBrush(Qt::black);
    };
    switch (image) {
    case piFirst:
        p.drawRect(3, 3, 1, 10);
        arrow(6, -1);
        break;
    case piPrior: arrow(5, -1); break;
    case piNext: arrow(11, 1); break;
    case piLast:
        arrow(10, 1);
        p.drawRect(11, 3, 1, 10);
        break;
    case piPageWidth:
        sheet(QRect(1, 3, 13, 12));
        p.drawLine(2, 6, 13, 6);
        p.drawLine(2, 9, 13, 9);
        break;
    case piFullPage:
        sheet(QRect(4, 1, 8, 13));
        p.drawLine(6, 4, 10, 4);
        p.drawLine(6, 7, 10, 7);
        break;
    // The order of drawing matters: the grey body goes over the lower edge of the top sheet, and
    // the last sheet, from y 11, goes over the body, so that the paper seems to come out of it.
    case piPrint:
        sheet(QRect(4, 1, 8, 6));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(1, 7, 14, 6);
        sheet(QRect(4, 11, 8, 4));
        break;
    case piPageSetup:
        sheet(QRect(2, 1, 10, 13));
        p.setBrush(QColor(255, 255, 0));
        p.drawRect(9, 9, 6, 3);
        break;
    }
    return QIcon(pixmap);
}

// The button takes its icon, tool tip and enabled state from the action and follows later changes,
// so UpdatePageControls enables and disables actions only and never these buttons.
QToolButton* StripButton(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setDefaultAction(action);
    return button;
}

// The shortcut works wherever the focus is in the window, but only once the action belongs to a
// widget there, which the constructor sees to with addAction. The hint is a first text; Localize
// replaces it.
QAction* MakeAction(QObject* parent, const char* name, PreviewImage image, const QKeySequence& shortcut,
    const char* hint)
{
    auto* action = new QAction(parent);
    action->setObjectName(name);
    action->setIcon(PreviewIcon(image));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(QString::fromLatin1(hint));
    return action;
}

// The short hint of a message: the part before "|".
QString ShortHint(const QString& hint) { return hint.section(QLatin1Char('|'), 0, 0); }

// The text without blanks and control characters at its ends.
QString TrimmedText(const QString& text)
{
    // The range from first up to, but not including, last shrinks from both ends. "  75% " ends
    // with first 2 and last 5, giving "75%"; a text of blanks only ends with first equal to last
    // and gives an empty string. Characters above 32, such as the no-break space, are kept.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

}

// Builds the window in dependent steps: the actions come first because the strip buttons adopt
// them, then the controls, the connections and last the zoom items. From then on user input
// reaches the preview through the actions and eventFilter, and UpdatePageControls or
// rvppZoomChanged brings the strip back in line with the preview.
TfrmRVPreview::TfrmRVPreview(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVPreview");
    HelpContext = 91800;
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    actFirst = MakeAction(this, "actFirst", piFirst, QKeySequence(Qt::CTRL | Qt::Key_Home), "First Page");
    actPrior = MakeAction(this, "actPrior", piPrior, QKeySequence(Qt::Key_PageUp), "Prior Page");
    actNext = MakeAction(this, "actNext", piNext, QKeySequence(Qt::Key_PageDown), "Next Page");
    actLast = MakeAction(this, "actLast", piLast, QKeySequence(Qt::CTRL | Qt::Key_End), "Last Page");
    actPrint = MakeAction(this, "actPrint", piPrint, QKeySequence(Qt::CTRL | Qt::Key_P), "Print...");
    rvActionPageSetup1 = new TrvActionPageSetup(this);
    rvActionPageSetup1->setObjectName("rvActionPageSetup1");
    rvActionPageSetup1->setIcon(PreviewIcon(piPageSetup));
    rvActionPageSetup1->SetCaption(QStringLiteral("rvActionPageSetup1"));
    rvActionPageSetup1->OnChange = [this](TrvActionPageSetup&) { rvActionPageSetup1Change(); };
    for (QAction* action : {actFirst, actPrior, actNext, actLast, actPrint})
        addAction(action);
    addAction(rvActionPageSetup1);

    // The tool strip: controls at fixed places, as the page controls move by pixels.
    Panel1 = Named(new QFrame(this), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(38);
    sbPrint = StripButton(Panel1, "sbPrint", actPrint);
    sbPrint->setGeometry(4, 4, 30, 30);
    sbPageSetup = StripButton(Panel1, "sbPageSetup", rvActionPageSetup1);
    sbPageSetup->setGeometry(36, 4, 30, 30);
    cmb1 = Named(new QComboBox(Panel1), "cmb1");
    cmb1->setEditable(true);
    // A typed percentage does not join the list.
    cmb1->setInsertPolicy(QComboBox::NoInsert);
    cmb1->setMaxVisibleItems(10);
    cmb1->setGeometry(74, 8, 110, 22);
    Label1 = Named(new QLabel(Panel1), "Label1");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(190, 10, 60, 18);
    SpeedButton1 = StripButton(Panel1, "SpeedButton1", actFirst);
    SpeedButton1->setGeometry(254, 7, 24, 24);
    SpeedButton2 = StripButton(Panel1, "SpeedButton2", actPrior);
    SpeedButton2->setGeometry(280, 7, 24, 24);
    txtPageNo = Named(new QLineEdit(Panel1), "txtPageNo");
    // Five characters keep any typed number well inside the range of int; ApplyPageNumber does the
    // limiting to real pages.
    txtPageNo->setMaxLength(5);
    txtPageNo->setText(QStringLiteral("0"));
    txtPageNo->setGeometry(308, 8, 40, 22);
    Label2 = Named(new QLabel(Panel1), "Label2");
    Label2->move(352, 10);
    SpeedButton3 = StripButton(Panel1, "SpeedButton3", actNext);
    SpeedButton3->setGeometry(400, 7, 24, 24);
    SpeedButton4 = StripButton(Panel1, "SpeedButton4", actLast);
    SpeedButton4->setGeometry(426, 7, 24, 24);
    Button1 = Named(new QPushButton(Panel1), "Button1");
    // Close ends the dialog with mrCancel, whereas actPrintExecute ends it with mrOk; the result
    // tells the two apart.
    SetModalResult(Button1, qv::mrCancel);

    rvpp = Named(new TRVPrintPreview(this), "rvpp");
    rvpp->SetZoomOutCursor(crRVZoomOut);
    rvpp->SetMarginsPen(qv::TPen{qv::clBtnShadow, qv::psDot, 1, qv::pmCopy});

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Panel1);
    main->addWidget(rvpp, 1);
    setMinimumSize(600, 200);
    resize(600, 354);

    connect(actFirst, &QAction::triggered, this, [this] { RunGuarded([this] { actFirstExecute(); }); });
    connect(actPrior, &QAction::triggered, this, [this] { RunGuarded([this] { actPriorExecute(); }); });
    connect(actNext, &QAction::triggered, this, [this] { RunGuarded([this] { actNextExecute(); }); });
    connect(actLast, &QAction::triggered, this, [this] { RunGuarded([this] { actLastExecute(); }); });
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    // The activated signal comes only from a choice by the user, so the text that rvppZoomChanged
    // writes into the box does not set the zoom again.
    connect(cmb1, &QComboBox::activated, this, [this] { RunGuarded([this] { cmb1Exit(); }); });
    cmb1->installEventFilter(this);
    if (cmb1->lineEdit())
        cmb1->lineEdit()->installEventFilter(this);
    txtPageNo->installEventFilter(this);
    rvpp->OnZoomChanged = [this](TCustomRVPrintPreview&) { RunGuarded([this] { rvppZoomChanged(); }); };

    FormCreate();
    // The zoom box's items; the two modes with their pictures.
    for (const char* text : kZoomTexts)
        cmb1->addItem(QString::fromLatin1(text));
    cmb1->addItem(PreviewIcon(piPageWidth), RVText(555));
    cmb1->addItem(PreviewIcon(piFullPage), RVText(556));
    // Adding the first item to an empty combo box selects it; this clears the selection, so that
    // the box does not claim a zoom of 200%.
    cmb1->setCurrentIndex(-1);
    // The window's own action goes through the same method as one passed in later, so the picture
    // and the change connection are set up in one place.
    SetPageSetupAction(rvActionPageSetup1);
    rvpp->Color = qv::clBtnShadow;
}

TfrmRVPreview::~TfrmRVPreview() = default;

void TfrmRVPreview::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(554));
    Button1->setText(RVText(210));
    Label1->setText(RVText(557));
    QToolButton* moves[] = {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4};
    QAction* moveActions[] = {actFirst, actPrior, actNext, actLast};
    // Messages 560 to 563 follow the order of both arrays: first, prior, next, last. Reordering
    // one array alone would mix up the hints.
    for (int i = 0; i < 4; ++i) {
        moveActions[i]->setToolTip(ShortHint(RVText(std::uint16_t(560 + i))));
        moves[i]->setToolTip(moveActions[i]->toolTip());
    }
    actPrint->setToolTip(ShortHint(RVText(31)));
    // The part after the first "|" is the long hint; the tool tip above has the part before it.
    actPrint->setStatusTip(RVText(31).section(QLatin1Char('|'), 1));
    // The editor actions the window owns take their captions and hints from the message table.
    ApplyCaptionsToActions(this);
    // The button copies the text of its action whenever that changes, so it is cleared after the
    // captions are applied.
    sbPageSetup->setText(QString());
}

void TfrmRVPreview::SetPageSetupAction(TrvActionPageSetup* action)
{
    // A null action leaves the present one in place.
    if (!action)
        return;
    // Without this the button would go on reacting to changes of the previous action. On the first
    // call there is no connection yet and this does nothing.
    disconnect(m_pageSetupChanged);
    sbPageSetup->setDefaultAction(action);
    sbPageSetup->setToolButtonStyle(Qt::ToolButtonIconOnly);
    sbPageSetup->setText(QString());
    ShowPageSetupPicture();
    // Every change of the action (enabled, hint) gives the button the action's picture again,
    // after the button has taken the action's state.
    m_pageSetupChanged = connect(action, &QAction::changed, this, [this] { ShowPageSetupPicture(); });
}

void TfrmRVPreview::ShowPageSetupPicture()
{
    // An opener's action without a picture of its own (one its tool bars do not show) would
    // leave the button blank.
    const QAction* action = sbPageSetup->defaultAction();
    // The picture is set on the button and not on the action: changing the action's icon would
    // emit changed, which leads back here, and would alter an action that may belong to the
    // opener.
    if (action && action->icon().isNull())
        sbPageSetup->setIcon(PreviewIcon(piPageSetup));
}

// Gives 0 when the preview has no print object. Callers must allow for that: ApplyPageNumber and
// rvActionPageSetup1Change apply the upper limit only from a count of 1.
int TfrmRVPreview::PageCount() const
{
    TCustomRVPrint* print = rvpp->GetRVPrint();
    return print ? print->GetPagesCount() : 0;
}

// Tries the two mode names first, then a whole number with an optional percent sign. "75%" loses
// its sign and sets 75; "abc" becomes 0, falls outside the limits and brings the warning, with the
// zoom unchanged.
void TfrmRVPreview::ApplyZoomText()
{
    QString text = TrimmedText(cmb1->currentText());
    if (text == RVText(555)) {
        rvpp->SetZoomMode(rvzmPageWidth);
        return;
    }
    if (text == RVText(556)) {
        rvpp->SetZoomMode(rvzmFullPage);
        return;
    }
    if (!text.isEmpty() && text.endsWith(QLatin1Char('%')))
        text.chop(1);
    bool ok = false;
    int percent = text.toInt(&ok, 10);
    if (!ok)
        percent = 0;
    // Both ends are allowed: 10 and 500 are accepted, 9 and 501 are not.
    if (percent < 10 || percent > 500) {
        ShowMessageBox(558, 554, qv::MsgDlgType::Warning);
        return;
    }
    rvpp->SetCustomZoom(percent);
}

void TfrmRVPreview::cmb1Exit() { ApplyZoomText(); }

// Shows the percentage actually in use, so a mode name chosen in the box gives way to a number
// once the preview reports its zoom.
void TfrmRVPreview::rvppZoomChanged()
{
    cmb1->setEditText(QString::number(rvpp->GetZoomPercent()) + QLatin1Char('%'));
}

// Must follow every change of the page or the page count, as the strip does not watch the preview
// itself. Page numbers start at 1, so on page 1 of 1 all four moves are disabled.
void TfrmRVPreview::UpdatePageControls()
{
    const int pageNo = rvpp->GetPageNo();
    const int count = PageCount();
    actFirst->setEnabled(pageNo > 1);
    actPrior->setEnabled(pageNo > 1);
    actNext->setEnabled(pageNo < count);
    actLast->setEnabled(pageNo < count);
    SetEditText(Label2, RVText(559).replace(QLatin1String("%d"), QString::number(count)));
    // The label has to take its new width before the shift below is computed from it.
    Label2->adjustSize();
    SetEditText(txtPageNo, QString::number(pageNo));
    // Moves the last two buttons so that the next-page button starts five pixels after the label.
    // With the label at 352 and 50 wide, and the button at 400, d is 7: the buttons go to 407 and
    // 433, their distance kept. Repeating the call with the same text gives 0, so nothing drifts.
    const int d = Label2->x() + Label2->width() - SpeedButton3->x() + 5;
    SpeedButton3->move(SpeedButton3->x() + d, SpeedButton3->y());
    SpeedButton4->move(SpeedButton4->x() + d, SpeedButton4->y());
}

// Text that is no number stands for the current page; a number is brought into range. With 12
// pages, 0 becomes 1 and 40 becomes 12. The closing update writes the accepted number back over
// what was typed.
void TfrmRVPreview::ApplyPageNumber()
{
    bool ok = false;
    int pageNo = GetEditText(txtPageNo).trimmed().toInt(&ok, 10);
    if (!ok)
        pageNo = rvpp->GetPageNo();
    pageNo = std::max(pageNo, 1);
    const int count = PageCount();
    if (count >= 1)
        pageNo = std::min(pageNo, count);
    rvpp->SetPageNo(pageNo);
    UpdatePageControls();
}

// This and the three moves below let the preview change the page and then refresh the strip, which
// would otherwise keep the old number and button states.
void TfrmRVPreview::actFirstExecute()
{
    rvpp->GoToFirstPage();
    UpdatePageControls();
}

void TfrmRVPreview::actPriorExecute()
{
    rvpp->GoToPriorPage();
    UpdatePageControls();
}

void TfrmRVPreview::actNextExecute()
{
    rvpp->GoToNextPage();
    UpdatePageControls();
}

void TfrmRVPreview::actLastExecute()
{
    rvpp->GoToLastPage();
    UpdatePageControls();
}

// Prints nothing itself; it closes the window with mrOk and leaves the rest to the code that
// opened it.
void TfrmRVPreview::actPrintExecute() { done(qv::mrOk); }

// The pages are formatted anew first, since the zoom refresh and the page count below depend on
// the result.
void TfrmRVPreview::rvActionPageSetup1Change()
{
    if (TCustomRVPrint* print = rvpp->GetRVPrint())
        print->FormatPages();
    rvpp->RefreshZoom();
    // The page shown stays within the new page count, and the page controls say so.
    const int count = PageCount();
    // If page 9 was shown and only 6 pages remain, page 6 is shown. With a count of 0 there is no
    // page to move to, so the number is left alone.
    if (count >= 1 && rvpp->GetPageNo() > count)
        rvpp->SetPageNo(count);
    UpdatePageControls();
}

// Applies typed values on Enter and when the focus leaves. Enter is consumed, because a dialog
// would otherwise take it as a press of its default button; focus events go on to the base class,
// as the controls need them too.
bool TfrmRVPreview::eventFilter(QObject* watched, QEvent* event)
{
    const bool zoomBox = watched == cmb1 || (cmb1 && watched == cmb1->lineEdit());
    if (zoomBox) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                RunGuarded([this] { ApplyZoomText(); });
                // The key is consumed even when the text was refused with a warning, so the window
                // stays open for a correction.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && watched == cmb1
            && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
            // Only the focus loss of the box itself counts, not that of its line edit, so the zoom
            // is not applied twice. Opening the drop-down list also takes the focus, and the
            // reason check keeps that from applying a half-typed text.
            RunGuarded([this] { cmb1Exit(); });
        }
    } else if (watched == txtPageNo) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                RunGuarded([this] { ApplyPageNumber(); });
                return true;
            }
            const QString text = key->text();
            // Keys without text, such as the arrows, and control characters, such as Backspace,
            // pass through; "7" passes too, while "a" beeps and is dropped. Pasted text does not
            // come this way as characters, so ApplyPageNumber still has to cope with anything.
            if (!text.isEmpty() && !qv::IsControlChar(text.at(0).unicode())
                && !(text.at(0) >= '0' && text.at(0) <= '9')) {
                qv::Beep();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            RunGuarded([this] { ApplyPageNumber(); });
        }
    }
    return TfrmRVBase::eventFilter(watched, event);
}

void TfrmRVPreview::resizeEvent(QResizeEvent* event)
{
    TfrmRVBase::resizeEvent(event);
    // The Close button keeps to the strip's top right corner.
    const QSize size = Button1->sizeHint();
    // The place is worked out from the right edge on each resize: in a strip 600 wide, a button 80
    // wide starts at 512, leaving 8 pixels free. The width comes from the size hint, so a longer
    // translated caption still fits.
    Button1->setGeometry(Panel1->width() - size.width() - 8, 6, size.width(), 26);
}
